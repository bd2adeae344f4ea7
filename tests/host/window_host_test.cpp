/*
 * Drives the real GTK host end to end. Each test builds a context whose only asset is a
 * brotli-compressed test page, and installs a command handler. The handler gives the page its
 * scenario name and a temporary folder, and records what it sees into an Outcome when the page
 * calls "report". It also starts event-emitting threads, holds the web view's drawing, answers
 * file choosers and drags the pointer with xdotool. A watchdog thread started from the setup hook
 * ends a stuck run with 99. run_scenario removes timers and joins threads after run returns,
 * before its locals go away.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "host/host.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_folder.hpp"

// The real GTK host showing a small page that runs one scenario and reports back through the
// program's command handler.
namespace {

using nlohmann::json;

// Streams the whole file into a string, bytes unchanged; a file that cannot be opened, such as a
// /proc entry that vanished, yields an empty string.
std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// NOLT_SOURCE_DIR is a compile-time path, so the page and bridge scripts are read as they stand in
// the source tree rather than from the built program.
std::string read_source_file(const std::string& relative) {
  return read_text(std::filesystem::path(NOLT_SOURCE_DIR) / relative);
}

std::vector<unsigned char> brotli(const std::string& text) {
  // Sized for the worst case first; the encoder writes the real length back through size, and the
  // vector is shrunk to it below.
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()));
  size_t size = out.size();
  const bool ok =
      BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, 22, BROTLI_MODE_GENERIC, text.size(),
                            reinterpret_cast<const uint8_t*>(text.data()), &size, out.data());
  // A failed compression marks the test failed but still returns, so the host then sees a short or
  // empty page rather than the program aborting.
  EXPECT_TRUE(ok);
  out.resize(size);
  return out;
}

// The page in a one-slot table: every request is answered with it.
struct TestAssets {
  // Members are built in declaration order: page must exist before slot refers to it, and slot
  // before table spans it, so these lines cannot be reordered.
  std::vector<unsigned char> page =
      brotli(read_source_file("tests/host/fixtures/host_test_page.html"));
  host::StoredAsset slot{"/index.html", page};
  // The span covers only slot, so the table points into this object, which has to outlive every
  // host given &table.
  host::EmbeddedAssets table{std::span(&slot, 1), 0, {}};
  std::string core = read_source_file("src/host/bridge/core.js");
  std::string dialog = read_source_file("src/host/bridge/dialog.js");
};

// Built once on first use and kept for the whole test program, so the asset pointer and scripts
// copied into each context stay valid across all runs.
const TestAssets& test_assets() {
  static const TestAssets assets;
  return assets;
}

// The title doubles as the key by which main_window, visible_windows_titled and xwininfo find the
// window, so changing it breaks those helpers.
host::AppContext test_context() {
  host::AppContext context;
  context.product_name = "Nolt Bootstrapper";
  context.identifier = "dev.nolt.windowtests";
  host::WindowConfig window;
  window.label = "main";
  window.title = "Nolt Bootstrapper";
  window.url = "index.html";
  window.width = 420;
  window.height = 520;
  window.center = true;
  window.resizable = false;
  window.decorations = false;
  window.background_color = host::Color{11, 14, 17, 255};
  context.windows = {window};
  context.assets = &test_assets().table;
  context.bridge_scripts = {test_assets().core, test_assets().dialog};
  // Each listed command is granted to the "main" window only. window:minimize is absent, so the
  // refusals scenario gets a not-granted rejection. window:cursor_position is granted, yet the
  // refusals test expects it back as not found.
  for (const char* key :
       {"event:listen", "event:unlisten", "dialog:open", "window:start_dragging",
        "window:internal_toggle_maximize", "window:close", "window:title", "window:inner_size",
        "window:is_resizable", "window:is_decorated", "window:cursor_position"}) {
    context.permissions.granted.push_back({key, true, {"main"}});
  }
  return context;
}

// Finds the file chooser the host opened and answers it as the user would.
void answer_dialog_later(bool accept, std::string* seen_title) {
  // Allocated per call and freed by the destroy notify when the source is removed, so it lives
  // exactly as long as the polling timer.
  struct Answer {
    bool accept;
    std::string* seen_title;
  };
  // Polls every 50 ms on the main loop, since the chooser appears only after the page's dialog
  // call is handled.
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, 50,
      [](gpointer data) -> gboolean {
        auto* answer = static_cast<Answer*>(data);
        GList* windows = gtk_window_list_toplevels();
        GtkWidget* chooser = nullptr;
        for (GList* item = windows; item != nullptr; item = item->next) {
          if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) &&
              gtk_widget_get_visible(GTK_WIDGET(item->data))) {
            chooser = GTK_WIDGET(item->data);
          }
        }
        g_list_free(windows);
        // No visible chooser yet: keep the source and look again on the next tick.
        if (chooser == nullptr) return G_SOURCE_CONTINUE;
        *answer->seen_title = gtk_window_get_title(GTK_WINDOW(chooser));
        // Answering after reading the title matters; the dialog may be gone once it has its
        // response.
        gtk_dialog_response(GTK_DIALOG(chooser),
                            answer->accept ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
        return G_SOURCE_REMOVE;
      },
      new Answer{accept, seen_title}, [](gpointer data) { delete static_cast<Answer*>(data); });
}

// Returns the last toplevel with the window's title, or null when there is none.
GtkWindow* main_window() {
  GtkWindow* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    const char* shown = gtk_window_get_title(GTK_WINDOW(item->data));
    if (shown != nullptr && std::string_view(shown) == "Nolt Bootstrapper")
      found = GTK_WINDOW(item->data);
  }
  g_list_free(windows);
  return found;
}

// Taken before each pointer drag and at the report, so the drag test can subtract positions.
std::pair<int, int> main_window_position() {
  int x = 0;
  int y = 0;
  gtk_window_get_position(main_window(), &x, &y);
  return {x, y};
}

// Counts only visible toplevels with exactly this title, which lets the navigation test see that a
// page-opened window never appeared.
int visible_windows_titled(const char* title) {
  int count = 0;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    const char* shown = gtk_window_get_title(GTK_WINDOW(item->data));
    if (gtk_widget_get_visible(GTK_WIDGET(item->data)) && shown != nullptr &&
        std::string_view(shown) == title) {
      ++count;
    }
  }
  g_list_free(windows);
  return count;
}

// The main window's size as the X server has it, in device pixels.
std::pair<int, int> x_window_size() {
  // xwininfo reports the size the X server holds, in device pixels, which is what the scale tests
  // compare against.
  const std::string command = "xwininfo -name 'Nolt Bootstrapper'";
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    pclose(pipe);
  }
  // Reads the integer after the key. For "Width: 840" this gives 840; a missing key gives -1.
  const auto read = [&](const std::string& key) {
    const auto at = text.find(key);
    return at == std::string::npos ? -1 : std::stoi(text.substr(at + key.size()));
  };
  return {read("Width: "), read("Height: ")};
}

// Monotonic microseconds, so the report time and draw release time compare without wall-clock
// jumps.
gint64 now_us() { return g_get_monotonic_time(); }

// The thread names of every web content process that this test program started, from /proc.
std::vector<std::string> web_process_threads() {
  namespace fs = std::filesystem;
  // Both maps are filled from every numeric /proc entry so that ancestry can be walked afterwards.
  std::map<int, int> parent_of;
  std::map<int, std::string> name_of;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    // Skips entries such as "self" whose names are not all digits.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const std::string stat = read_text(entry.path() / "stat");
    // The name lies between the first '(' and the last ')'. For "12 (Web (x)) S 40 ..." the name
    // is "Web (x)", the state is S and the parent is 40.
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    int parent = 0;
    rest >> state >> parent;
    const int pid = std::stoi(name);
    parent_of[pid] = parent;
    name_of[pid] = stat.substr(open + 1, close - open - 1);
  }
  // Climbs parents until pid 1 or below. An unknown pid reads as 0 through operator[], which also
  // ends the climb. The result is true when this test process is an ancestor.
  const auto started_here = [&](int pid) {
    for (int up = parent_of[pid]; up > 1; up = parent_of[up]) {
      if (up == getpid()) return true;
    }
    return false;
  };
  std::vector<std::string> threads;
  for (const auto& [pid, name] : name_of) {
    // The kernel keeps at most 15 characters of a command name, hence the truncated prefix.
    if (!name.starts_with("WebKitWebProces") || !started_here(pid)) continue;
    const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
    for (const auto& task : fs::directory_iterator(tasks, error)) {
      // comm ends in a newline, which is dropped so names compare by prefix.
      std::string thread = read_text(task.path() / "comm");
      if (!thread.empty() && thread.back() == '\n') thread.pop_back();
      threads.push_back(thread);
    }
  }
  return threads;
}

// Filled by the handler, hooks and timers during one run_scenario and returned by value.
struct Outcome {
  int exit_code = -1;
  json report;
  // Counted by the setup hook; the setup test expects exactly 1.
  int setup_runs = 0;
  int windows_at_setup = 0;
  bool exit_hook_ran = false;
  // Copied from exit_hook_ran as soon as run returns, showing the hook ran inside run.
  bool exit_hook_before_return = false;
  int windows_at_report = 0;
  // A deque keeps earlier elements at fixed addresses when more are appended, so each timer's
  // pointer to its title slot stays valid.
  std::deque<std::string> dialog_titles;
  std::vector<std::pair<int, int>> window_positions;  // before each pointer drag, and at the end //
                                                      // stable addresses for the answering timers
  std::pair<int, int> window_size_at_report;
  // Both times come from now_us; the on-screen test requires the report to come no earlier than
  // the release.
  gint64 reported_at = 0;
  gint64 draws_released_at = 0;
  std::vector<std::string> web_process_threads;  // at the report
};

class WindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Puts the web view's data under the temporary folder, where the round-trip test looks for the
    // identifier's folder.
    env_.set("XDG_DATA_HOME", (data_ / "share").string());
    env_.set("GSETTINGS_BACKEND", "memory");  // the file chooser saves its settings
  }

  // Runs the host until the page reports or ends the application; a page that never reports
  // ends the run with 99 after 30 s.
  Outcome run_scenario(const std::string& name) {
    Outcome outcome;
    // A fresh host per run, so hooks and handler captures never leak between scenarios.
    auto host = host::make_host();
    std::mutex watchdog_mutex;
    std::condition_variable watchdog_wake;
    // Guarded by watchdog_mutex and set only after run returns.
    bool finished = false;
    std::thread watchdog;
    std::thread ticker;
    // Read by the flooding worker; it stays true until run has returned, so events keep flowing
    // while the application ends.
    std::atomic<bool> flooding = true;
    guint draw_hold = 0;  // a hold still pending when the run ends must not outlive outcome

    host->register_folder_dialog();
    // Returns false for any other name; the refusals scenario expects such calls rejected as not
    // found.
    host->set_command_handler([&](host::Call& call) {
      const std::string command(call.name());
      if (command == "scenario") {
        // The page's first call; the folder is the one the dialog scenario expects back when it
        // accepts.
        call.resolve({{"name", name}, {"folder", data_.path().string()}});
      } else if (command == "report") {
        auto result = call.string_arg("result");
        // A non-string "result" stores the argument error text instead; invalid JSON becomes a
        // discarded value without throwing.
        outcome.report = result ? json::parse(*result, nullptr, false) : json(result.error());
        // Window facts are sampled now, while the page is still shown, before the exit request
        // below.
        outcome.windows_at_report = visible_windows_titled("Nolt Bootstrapper");
        outcome.window_positions.push_back(main_window_position());
        outcome.window_size_at_report = x_window_size();
        outcome.reported_at = now_us();
        outcome.web_process_threads = web_process_threads();
        call.resolve(nullptr);
        call.app()->request_exit(0);
      } else if (command == "echo") {
        auto text = call.string_arg("text");
        if (text) {
          call.resolve({{"echo", *text}});
        } else {
          call.reject(text.error());
        }
      } else if (command == "silent") {
      } else if (command == "throws") {
        // "silent" above never answers its call; this branch throws so the page receives the
        // "handler failed" rejection.
        throw std::runtime_error("handler failed");
      } else if (command == "start_ticks") {
        // 10000 ticks numbered 0 to 9999 from off the main thread, plus "unheard" every 1000
        // ticks; the events test checks order, completeness and that nobody heard "unheard".
        ticker = std::thread([app = call.app()] {
          for (int i = 0; i < 10000; ++i) {
            app->emit("tick", std::to_string(i));
            if (i % 1000 == 0) app->emit("unheard", "null");
          }
        });
        call.resolve(nullptr);
      } else if (command == "hold_draws") {
        // The web view draws nothing for a while, as on a busy machine.
        struct Hold {
          GtkWidget* web_view;
          gulong handler;
          gint64* released_at;
          guint* source;
        };
        // The window's only child is the web view; the extra reference keeps it alive until the
        // destroy notify drops it.
        GtkWidget* web_view = GTK_WIDGET(g_object_ref(gtk_bin_get_child(GTK_BIN(main_window()))));
        auto* hold =
            new Hold{web_view,
                     g_signal_connect(
                         web_view, "draw",
                         G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer) { return TRUE; }), nullptr),
                     &outcome.draws_released_at, &draw_hold};
        // A draw handler returning TRUE swallows every draw until the timer disconnects it after
        // "ms" milliseconds (0 when absent) and queues a redraw.
        draw_hold = g_timeout_add_full(
            G_PRIORITY_DEFAULT, std::stoi(call.string_arg("ms").value_or("0")),
            [](gpointer data) -> gboolean {
              auto* held = static_cast<Hold*>(data);
              g_signal_handler_disconnect(held->web_view, held->handler);
              gtk_widget_queue_draw(held->web_view);
              *held->released_at = now_us();
              *held->source = 0;
              // The firing callback zeroes draw_hold so run_scenario does not remove an
              // already-removed source.
              return G_SOURCE_REMOVE;
            },
            hold,
            [](gpointer data) {
              auto* held = static_cast<Hold*>(data);
              g_object_unref(held->web_view);
              delete held;
            });
        call.resolve(nullptr);
      } else if (command == "answer_dialog") {
        // An empty title slot whose address the timer fills in once it finds the chooser.
        outcome.dialog_titles.emplace_back();
        answer_dialog_later(call.string_arg("response").value_or("") == "accept",
                            &outcome.dialog_titles.back());
        call.resolve(nullptr);
      } else if (command == "drag_with_pointer") {
        // Press at a point of the page, move the pointer by (100, 80), let go.
        const auto [left, top] = main_window_position();
        // Position before the drag; the drag test expects three entries: before the region drag,
        // before the button drag, and at the report.
        outcome.window_positions.emplace_back(left, top);
        // Page-relative coordinates plus the window's screen position give the screen point
        // xdotool needs.
        const int x = left + std::stoi(call.string_arg("x").value_or("0"));
        const int y = top + std::stoi(call.string_arg("y").value_or("0"));
        const std::string script = "xdotool mousemove " + std::to_string(x) + " " +
                                   std::to_string(y) + " mousedown 1 sleep 1 mousemove " +
                                   std::to_string(x + 100) + " " + std::to_string(y + 80) +
                                   " sleep 0.5 mouseup 1 sleep 0.3";
        // A previous worker must be joined before the variable is reused; assigning over a
        // joinable std::thread calls std::terminate.
        if (ticker.joinable()) ticker.join();
        // xdotool runs on a worker so the main loop stays free to handle the pointer events it
        // produces; the page learns the exit status from "pointer-done".
        ticker = std::thread([app = call.app(), script] {
          const int status = std::system(script.c_str());
          app->emit("pointer-done", std::to_string(status));
        });
        call.resolve(nullptr);
      } else if (command == "exit_while_flooding") {
        // A run still sending events when the application ends: it ends all the same.
        ticker = std::thread([app = call.app(), &flooding] {
          while (flooding.load()) app->emit("tick", "1");
        });
        // The worker is still flooding and flooding is only cleared after run returns, so the loop
        // has to end with 5 under a busy event stream.
        call.app()->request_exit(5);
        call.resolve(nullptr);
      } else if (command == "exit_with") {
        // A missing "code" gives -1; the exit test sends 7.
        call.app()->request_exit(std::stoi(call.string_arg("code").value_or("-1")));
        call.resolve(nullptr);
      } else {
        return false;
      }
      return true;
    });
    host->set_setup_hook([&](std::shared_ptr<host::App> app) -> std::expected<void, std::string> {
      ++outcome.setup_runs;
      outcome.windows_at_setup = visible_windows_titled("Nolt Bootstrapper");
      // The watchdog captures locals by reference, which is why run_scenario joins it before
      // returning.
      watchdog = std::thread([&, app] {
        std::unique_lock lock(watchdog_mutex);
        // wait_for with a predicate returns false only when 30 s pass with finished still false,
        // and only then asks for exit 99.
        if (!watchdog_wake.wait_for(lock, std::chrono::seconds(30), [&] { return finished; })) {
          app->request_exit(99);
        }
      });
      return {};
    });
    host->set_exit_hook([&] { outcome.exit_hook_ran = true; });

    auto built = host->build(test_context());
    EXPECT_TRUE(built.has_value()) << (built ? "" : built.error());
    // On a failed build, exit_code stays -1 and no threads or timers exist yet.
    if (!built) return outcome;
    outcome.exit_code = host->run({"host-test"});
    // A hold still pending is removed now, which runs its destroy notify while outcome is still
    // alive.
    if (draw_hold != 0) g_source_remove(draw_hold);
    flooding = false;
    outcome.exit_hook_before_return = outcome.exit_hook_ran;
    {
      // Setting finished under the lock before notifying means the watchdog cannot miss the
      // wake-up and sleep out its 30 s.
      std::lock_guard lock(watchdog_mutex);
      finished = true;
    }
    watchdog_wake.notify_all();
    if (watchdog.joinable()) watchdog.join();
    if (ticker.joinable()) ticker.join();
    return outcome;
  }

  test_support::TempFolder data_;
  test_support::ScopedEnv env_;
};

TEST_F(WindowHostTest, CommandsRoundTripThroughThePageBridge) {
  const Outcome outcome = run_scenario("round_trip");
  ASSERT_EQ(outcome.exit_code, 0) << outcome.report.dump();
  const json& report = outcome.report;
  EXPECT_EQ(report["shape"], json({{"invoke", "function"},
                                   {"listen", "function"},
                                   {"closeWindow", "function"},
                                   {"onScreen", "function"},
                                   {"dialogOpen", "function"}}));
  // Non-ASCII text must come back through the bridge byte for byte.
  EXPECT_EQ(report["echo"], json({{"value", {{"echo", "héllo İ ’"}}}}));
  EXPECT_EQ(report["title"], json({{"value", "Nolt Bootstrapper"}}));
  EXPECT_EQ(report["innerSize"], json({{"value", {{"width", 420}, {"height", 520}}}}));
  EXPECT_EQ(report["resizable"], json({{"value", false}}));
  EXPECT_EQ(report["decorated"], json({{"value", false}}));
  // The web view keeps its data in a folder named after the identifier.
  EXPECT_TRUE(std::filesystem::is_directory(data_ / "share" / "dev.nolt.windowtests"));
}

// Each label's error must hold every listed fragment. For example, "argument_not_text" must name
// echo, "text" in quotes and "not a string".
TEST_F(WindowHostTest, RefusedCallsRejectWithTextsNamingTheCommand) {
  const Outcome outcome = run_scenario("refusals");
  ASSERT_EQ(outcome.exit_code, 0) << outcome.report.dump();
  const json& report = outcome.report;
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"not_granted", {"window:minimize"}},
      {"unknown_native", {"no_such_command", "not found"}},
      {"case_differs", {"Echo", "not found"}},
      {"granted_not_implemented", {"window:cursor_position", "not found"}},
      {"missing_argument", {"echo", "\"text\""}},
      {"argument_not_text", {"echo", "\"text\"", "not a string"}},
      {"unanswered", {"silent"}},
      {"handler_throws", {"handler failed"}},
  };
  for (const auto& [label, fragments] : expected) {
    SCOPED_TRACE(label);
    ASSERT_TRUE(report[label].contains("error")) << report[label].dump();
    ASSERT_TRUE(report[label]["error"].is_string());
    const std::string error = report[label]["error"];
    for (const auto& fragment : fragments)
      EXPECT_NE(error.find(fragment), std::string::npos) << error;
  }
}

TEST_F(WindowHostTest, EventsFromAWorkerThreadArriveCompleteAndInOrder) {
  const Outcome outcome = run_scenario("events");
  ASSERT_EQ(outcome.exit_code, 0) << outcome.report.dump().substr(0, 300);
  const json& ticks = outcome.report["ticks"];
  ASSERT_EQ(ticks.size(), 10000u);
  // Tick i must carry payload i, so a lost, doubled or reordered event fails at its index.
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(ticks[i], i) << "at " << i;
  EXPECT_EQ(outcome.report["unlistenedHeard"], 0);
}

TEST_F(WindowHostTest, OnScreenSettlesOnlyAfterTheWindowHasDrawnThePage) {
  const Outcome outcome = run_scenario("on_screen");
  ASSERT_EQ(outcome.exit_code, 0) << outcome.report.dump();
  EXPECT_EQ(outcome.report["settled"], 3);
  EXPECT_EQ(outcome.report["unknown"], json({{"ok", false}, {"error", "malformed command call"}}));
  // draws_released_at > 0 shows the hold fired. Reporting no earlier than that shows onScreen
  // waited for real drawing.
  ASSERT_GT(outcome.draws_released_at, 0);
  EXPECT_GE(outcome.reported_at, outcome.draws_released_at);
}

// device_size is 420 x 520 times GDK_SCALE times the text scale. For example, "both" gives 420 * 2
// * 1.25 = 1050 by 520 * 2 * 1.25 = 1300.
struct DisplayScale {
  const char* name;
  const char* gdk_scale;
  const char* text_scale;
  std::pair<int, int> device_size;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const DisplayScale& scale, std::ostream* out) { *out << scale.name; }

class WindowScaleTest : public WindowHostTest,
                        public ::testing::WithParamInterface<DisplayScale> {};

// The window grows with the integer scale and with the text scale (by which the web view zooms the
// page), so that the page always has its 420 x 520 CSS pixels.
TEST_P(WindowScaleTest, ThePageGetsItsFullSizeInCssPixels) {
  env_.set("GDK_SCALE", GetParam().gdk_scale);
  env_.set("GDK_DPI_SCALE", GetParam().text_scale);
  const Outcome outcome = run_scenario("page_size");
  ASSERT_EQ(outcome.exit_code, 0) << outcome.report.dump();
  EXPECT_EQ(outcome.window_size_at_report, GetParam().device_size);
  EXPECT_EQ(outcome.report["width"], 420) << outcome.report.dump();
  EXPECT_EQ(outcome.report["height"], 520) << outcome.report.dump();
  EXPECT_EQ(outcome.report["unseen"], "0");
  EXPECT_EQ(outcome.report["seen"], "1");
}

// The last argument names each instantiation after its DisplayScale name.
INSTANTIATE_TEST_SUITE_P(Scales, WindowScaleTest,
                         ::testing::Values(DisplayScale{"one", "1", "1", {420, 520}},
                                           DisplayScale{"text_1_25", "1", "1.25", {525, 650}},
                                           DisplayScale{"integer_2", "2", "1", {840, 1040}},
                                           DisplayScale{"both", "2", "1.25", {1050, 1300}}),
                         [](const auto& scale) { return std::string(scale.param.name); });

// Once the page is on screen, the web process has painted it with Skia's CPU painting threads and
// none of its GPU painting threads.
TEST_F(WindowHostTest, TheWebProcessPaintsThePageOnTheCpu) {
  // The thread names are read at the report, after the page is on screen.
  const Outcome outcome = run_scenario("page_size");
  ASSERT_EQ(outcome.exit_code, 0) << outcome.report.dump();
  const auto& threads = outcome.web_process_threads;
  ASSERT_FALSE(threads.empty()) << "no web process found";
  const auto named = [&](std::string_view prefix) {
    return std::ranges::count_if(threads,
                                 [&](const std::string& t) { return t.starts_with(prefix); });
  };
  EXPECT_EQ(named("SkiaGPUWorker"), 0);
  EXPECT_GT(named("SkiaCPUWorker"), 0);
}

TEST_F(WindowHostTest, SetupHookRunsOnceAfterTheWindowExists) {
  const Outcome outcome = run_scenario("round_trip");
  EXPECT_EQ(outcome.setup_runs, 1);
  // One visible window at setup shows the hook runs after the window exists.
  EXPECT_EQ(outcome.windows_at_setup, 1);
}

TEST_F(WindowHostTest, ExitRequestEndsTheLoopWithItsCodeAfterTheExitHook) {
  const Outcome outcome = run_scenario("exit_code");
  EXPECT_EQ(outcome.exit_code, 7);
  EXPECT_TRUE(outcome.exit_hook_before_return);
}

TEST_F(WindowHostTest, ExitRequestEndsTheLoopWhileAWorkerKeepsSendingEvents) {
  const Outcome outcome = run_scenario("exit_while_flooding");
  EXPECT_EQ(outcome.exit_code, 5);
  EXPECT_TRUE(outcome.exit_hook_before_return);
}

TEST_F(WindowHostTest, ClosingTheWindowFromThePageEndsWithZero) {
  const Outcome outcome = run_scenario("close_window");
  EXPECT_EQ(outcome.exit_code, 0);
  // The page closes the window without reporting, so the report stays the default null.
  EXPECT_TRUE(outcome.report.is_null());
  EXPECT_TRUE(outcome.exit_hook_before_return);
}

TEST_F(WindowHostTest, NavigationAwayAndNewWindowsAreRefused) {
  const Outcome outcome = run_scenario("navigation");
  ASSERT_EQ(outcome.exit_code, 0) << outcome.report.dump();
  EXPECT_EQ(outcome.report["after"], outcome.report["before"]);
  EXPECT_EQ(outcome.report["before"], "nolt://localhost/index.html");
  EXPECT_EQ(outcome.report["opened"], true);
  // One visible main window after the page tried to open another shows new windows are refused.
  EXPECT_EQ(outcome.windows_at_report, 1);
}

TEST_F(WindowHostTest, DragHandlingTakesOnlyPressesOnMarkedElementsThemselves) {
  const Outcome outcome = run_scenario("drag");
  ASSERT_EQ(outcome.exit_code, 0) << outcome.report.dump();
  EXPECT_EQ(outcome.report["single"], json({{"bar", true},
                                            {"spacer", true},
                                            {"close", false},
                                            {"close-icon", false},
                                            {"box", true},
                                            {"icon", false},
                                            {"field", false},
                                            {"plain", false},
                                            {"label", true}}));
  EXPECT_EQ(outcome.report["double"], true);
  EXPECT_EQ(outcome.report["triple"], false);
  EXPECT_EQ(outcome.report["right"], false);
}

TEST_F(WindowHostTest, PressOnTheDragRegionMovesTheWindowAndOnAButtonDoesNot) {
  const Outcome outcome = run_scenario("pointer_drag");
  ASSERT_EQ(outcome.exit_code, 0) << outcome.report.dump();
  ASSERT_EQ(outcome.window_positions.size(), 3u);
  const auto [start_x, start_y] = outcome.window_positions[0];
  const auto [dragged_x, dragged_y] = outcome.window_positions[1];
  EXPECT_EQ(dragged_x - start_x, 100);
  EXPECT_EQ(dragged_y - start_y, 80);
  // The second drag presses on a button; the window must not move between then and the report.
  EXPECT_EQ(outcome.window_positions[2], outcome.window_positions[1]);
}

TEST_F(WindowHostTest, FolderDialogAnswersTheFolderOrNullWhenClosed) {
  const Outcome outcome = run_scenario("dialog");
  ASSERT_EQ(outcome.exit_code, 0) << outcome.report.dump();
  EXPECT_EQ(outcome.report["accepted"], json({{"value", data_.path().string()}}));
  EXPECT_EQ(outcome.report["closed"], json({{"value", nullptr}}));
  // One title per answer_dialog call, both read from the chooser the host opened.
  EXPECT_EQ(outcome.dialog_titles, (std::deque<std::string>{"Kurulum klasörü", "Kurulum klasörü"}));
}

}  // namespace
