/*
 * Tests dispatch_command and setup_app with the engine's runs replaced by FakeWorkers. Each fake
 * run records "kind:dir", can wait until released, then clears CANCEL_REQUESTED and emits one
 * event the way a run does. CommandsTest sends each call through dispatch_command with a FakeApp,
 * and UserEnv supplies a private settings location. The cases cover exact command names, reading
 * and saving settings, one run at a time with queued starts and cancels, and folder checks. They
 * also launch a fake Nolt.exe and drive one real install run against a stalling server.
 */
#include "main/commands.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/run.hpp"
#include "fake_host.hpp"
#include "main/settings.hpp"
#include "os/error.hpp"
#include "tests/engine/run_harness.hpp"
#include "tests/engine/test_files.hpp"
#include "tests/support/child_process.hpp"
#include "user_env.hpp"

namespace shell {
namespace {

using nlohmann::json;
using shell_test::FakeApp;
using shell_test::FakeCall;
using shell_test::file_text;
using test_support::eventually;

// Stands in for the engine's thread bodies: records each run and can hold it until released.
class FakeWorkers {
 public:
  Worker worker(const std::string& kind) {
    // Records the run before holding, so wait_for_runs sees a run that is still held.
    return [this, kind](engine::EventSink sink, engine::InstallRequest request) {
      std::unique_lock lock(mutex_);
      runs_.push_back(kind + ":" + request.dir);
      changed_.notify_all();
      // Blocks while hold_ is set; release() wakes it.
      changed_.wait(lock, [&] { return !hold_; });
      lock.unlock();
      // Like a run: clear the flag first thing, then the first event.
      engine::CANCEL_REQUESTED.exchange(false);
      sink("boot:event", R"({"type":"status"})");
      lock.lock();
      // Read after the flag was cleared and the event sent. A true value means the shell raised
      // the cancel again for this run.
      cancel_seen_ = engine::CANCEL_REQUESTED.load();
      ++finished_;
      changed_.notify_all();
    };
  }
  // Both kinds share this object's state, so runs() lists install and check runs in start order.
  Workers workers() { return Workers{.install = worker("install"), .check = worker("check")}; }

  void hold() {
    std::lock_guard lock(mutex_);
    hold_ = true;
  }
  void release() {
    std::lock_guard lock(mutex_);
    hold_ = false;
    changed_.notify_all();
  }
  // Gives up after 5 s without failing; callers assert on runs() afterwards.
  void wait_for_runs(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(5), [&] { return runs_.size() >= count; });
  }
  void wait_finished(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(5), [&] { return finished_ >= count; });
  }
  std::vector<std::string> runs() {
    std::lock_guard lock(mutex_);
    return runs_;
  }
  bool cancel_seen() {
    std::lock_guard lock(mutex_);
    return cancel_seen_;
  }

 private:
  // One mutex guards every field below, and changed_ is notified on each change.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> runs_;
  bool hold_ = false;
  bool cancel_seen_ = false;
  int finished_ = 0;
};

class CommandsTest : public ::testing::Test {
 protected:
  // CANCEL_REQUESTED is a global, so it is cleared before each test to keep one test's cancel from
  // reaching another.
  void SetUp() override { engine::CANCEL_REQUESTED.store(false); }

  FakeCall call(const std::string& name, json args = json::object()) {
    FakeCall made(name, std::move(args), app);
    // handled keeps the dispatcher's verdict for the latest call.
    handled = dispatch_command(made, shell);
    return made;
  }
  // A start_install whose run has ended, under_way included.
  FakeCall start_and_finish(const json& args) {
    const std::size_t before = workers.runs().size();
    FakeCall made = call("start_install", args);
    if (!made.rejected) {
      workers.wait_for_runs(before + 1);
      EXPECT_TRUE(eventually([&] { return !shell.runs->under_way.load(); }));
    }
    return made;
  }
  std::string default_folder() const { return (user.roaming() / "Nolt").string(); }

  shell_test::UserEnv user;
  std::shared_ptr<FakeApp> app = std::make_shared<FakeApp>();
  FakeWorkers workers;
  // check is false, so setup_app starts no check run unless a test turns it on.
  Shell shell{.check = false, .workers = workers.workers()};
  bool handled = false;
};

TEST_F(CommandsTest, OnlyTheExactNamesAreHandled) {
  // Names compare as whole strings; the last case is "quit_app" plus a trailing NUL, 9 characters.
  const std::pair<std::string, bool> cases[] = {
      {"get_config", true},
      {"quit_app", true},
      {"cancel_install", true},
      {"launch_nolt", true},
      {"holds_install", true},
      {"Holds_install", false},
      {"Get_config", false},
      {"GET_CONFIG", false},
      {"get_config ", false},
      {" get_config", false},
      {"get_conf", false},
      {"quit_app2", false},
      {"start-install", false},
      {"", false},
      {std::string("quit_app\0", 9), false},
  };
  for (const auto& [name, expected] : cases) {
    const FakeCall made = call(name);
    EXPECT_EQ(handled, expected) << name;
    // A handled command answers exactly once, and an unhandled one not at all.
    EXPECT_EQ(made.answers, expected ? 1 : 0) << name;
  }
}

TEST_F(CommandsTest, GetConfigAnswersTheDocumentUnchanged) {
  // Without a settings file the answer is the default document naming the default folder.
  EXPECT_EQ(call("get_config").answer, json({{"installDir", default_folder()}}));
  user.write_settings("[1, 2]");
  // A stored document comes back as stored, even an array or a non-string installDir.
  EXPECT_EQ(call("get_config").answer, json::parse("[1,2]"));
  user.write_settings(R"({"installDir":4,"x":"y"})");
  const FakeCall made = call("get_config");
  EXPECT_FALSE(made.rejected);
  EXPECT_EQ(made.answer, json::parse(R"({"installDir":4,"x":"y"})"));
}

TEST_F(CommandsTest, QuitAppAsksForExitCodeZero) {
  const FakeCall made = call("quit_app", {{"ignored", 1}});
  // The "ignored" argument changes nothing; the exit code is 0.
  EXPECT_EQ(app->exit_code(), 0);
  EXPECT_EQ(made.answers, 1);
  EXPECT_TRUE(made.answer.is_null());
}

TEST_F(CommandsTest, StartInstallChoosesSavesAndStartsOneRun) {
  struct Case {
    const char* name;
    std::optional<std::string> settings;
    std::string dir;
    std::string folder;
  };
  // The dir is trimmed of white space at both ends, inner spaces kept: " \n D:\\Oyun lar \t\r\n"
  // becomes "D:\\Oyun lar". A blank dir takes the stored installDir string untouched. Otherwise it
  // takes "Nolt", or the full default folder when there is no settings file at all.
  const Case cases[] = {
      {"trimmed", std::nullopt, " \n D:\\Oyun lar \t\r\n", "D:\\Oyun lar"},
      {"Unicode white space", std::nullopt,
       "\xE3\x80\x80\xC2\xA0\xE2\x80\xA8x\xE2\x80\xAF\xC2\x85\xE1\x9A\x80", "x"},
      {"zero-width space is no white space", std::nullopt, "\xE2\x80\x8B", "\xE2\x80\x8B"},
      {"blank takes the stored string as stored", R"({"installDir":"  E:\\N  ","k":1})", "  ",
       "  E:\\N  "},
      {"blank without a stored string", R"({"k":1})", "", "Nolt"},
      {"blank with a number stored", R"({"installDir":3})", "\t", "Nolt"},
      {"blank with an empty string stored", R"({"installDir":""})", "", ""},
      {"blank without a settings file", std::nullopt, "", (user.roaming() / "Nolt").string()},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(user.settings_file());
    if (c.settings) user.write_settings(*c.settings);
    // The extra "other" argument is ignored.
    const FakeCall made = start_and_finish({{"dir", c.dir}, {"other", 5}});
    EXPECT_TRUE(handled) << c.name;
    EXPECT_FALSE(made.rejected) << c.name;
    EXPECT_TRUE(made.answer.is_null()) << c.name;
    EXPECT_EQ(workers.runs().back(), "install:" + c.folder) << c.name;
    EXPECT_EQ(load_config()["installDir"], c.folder) << c.name;
  }
  // One run per case, never more.
  EXPECT_EQ(workers.runs().size(), std::size(cases));
}

TEST_F(CommandsTest, RunEventsReachTheCallingApplication) {
  start_and_finish({{"dir", "x"}});
  workers.wait_finished(1);
  ASSERT_EQ(app->events().size(), 1u);
  EXPECT_EQ(app->events()[0].event, "boot:event");
  EXPECT_EQ(app->events()[0].payload, R"({"type":"status"})");
}

// A picked folder is used as it is only when Nolt already lives in it: its program or the
// installed copy as a file; anything else there, or a folder that is not there, says no.
TEST_F(CommandsTest, HoldsInstallLooksForNoltsFilesInTheFolder) {
  namespace fs = std::filesystem;
  const fs::path games = user.root() / "Oyunlar";
  fs::create_directories(games / "Ba\xC5\x9Fka Oyun");
  std::ofstream(games / "Ba\xC5\x9Fka Oyun" / "save.dat") << "x";
  const auto asked = [&](const std::string& dir) {
    const FakeCall made = call("holds_install", {{"dir", dir}});
    EXPECT_TRUE(handled);
    EXPECT_FALSE(made.rejected) << made.answer;
    return made.answer;
  };
  EXPECT_EQ(asked(games.string()), false);
  // A folder named Nolt.exe does not count; only a file does.
  fs::create_directory(games / "Nolt.exe");
  EXPECT_EQ(asked(games.string()), false) << "a folder named Nolt.exe";
  fs::remove(games / "Nolt.exe");
  std::ofstream(games / "nolt.exe") << "x";
  EXPECT_EQ(asked(games.string()), false) << "names are exact here";
  EXPECT_EQ(asked((games / "missing").string()), false);

  for (const char* name : {"Nolt.exe", "Nolt Bootstrapper.exe"}) {
    const fs::path folder = user.root() / name / "kurulu";
    fs::create_directories(folder);
    std::ofstream(folder / name) << "x";
    // Either program name as a file counts, with or without a trailing slash.
    EXPECT_EQ(asked(folder.string()), true) << name;
    EXPECT_EQ(asked(folder.string() + "/"), true) << name;
  }
  EXPECT_FALSE(fs::exists(user.settings_file())) << "the check saves nothing";

  // A missing or non-string dir is rejected with a text naming both the argument and the command.
  for (const json& args : {json::object(), json({{"dir", 5}})}) {
    const FakeCall made = call("holds_install", args);
    EXPECT_TRUE(made.rejected);
    EXPECT_EQ(made.answer, "invalid args `dir` for command `holds_install`");
  }
}

TEST_F(CommandsTest, StartInstallWithoutAStringDirIsRefusedAndDoesNothing) {
  for (const json& args : {json::object(), json({{"dir", 5}}), json({{"dir", nullptr}})}) {
    const FakeCall made = call("start_install", args);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(made.rejected);
    EXPECT_EQ(made.answer, "invalid args `dir` for command `start_install`");
  }
  // The refusals save no settings and start no run.
  EXPECT_FALSE(std::filesystem::exists(user.settings_file()));
  EXPECT_TRUE(workers.runs().empty());
}

TEST_F(CommandsTest, StartInstallDuringARunStartsNothingAndSavesNothing) {
  workers.hold();
  FakeCall first = call("start_install", {{"dir", "first"}});
  workers.wait_for_runs(1);
  FakeCall second = call("start_install", {{"dir", "second"}});
  // A start during a run is answered once with null, not rejected, and neither saves nor starts
  // anything.
  EXPECT_EQ(second.answers, 1);
  EXPECT_FALSE(second.rejected);
  EXPECT_TRUE(second.answer.is_null());
  EXPECT_EQ(load_config()["installDir"], "first");

  workers.release();
  workers.wait_finished(1);
  ASSERT_TRUE(eventually([&] { return !shell.runs->under_way.load(); }));
  EXPECT_EQ(workers.runs(), std::vector<std::string>{"install:first"});
  // Once the run is over, the next call starts one again.
  start_and_finish({{"dir", "third"}});
  EXPECT_EQ(workers.runs().back(), "install:third");
}

TEST_F(CommandsTest, CheckRunKeepsStartInstallFromStartingASecond) {
  shell.check = true;
  user.write_settings(R"({"installDir":"C:\\Kept"})");
  workers.hold();
  // With the flag, setup_app starts a check run that takes the single run slot.
  EXPECT_TRUE(setup_app(app, shell));
  workers.wait_for_runs(1);
  const FakeCall made = call("start_install", {{"dir", "other"}});
  EXPECT_TRUE(made.answer.is_null());
  workers.release();
  workers.wait_finished(1);
  EXPECT_EQ(workers.runs(), std::vector<std::string>{"check:C:\\Kept"});
  // The refused start saved nothing, and the check run wrote nothing either.
  EXPECT_EQ(load_config()["installDir"], "C:\\Kept");  // the check run saves nothing
}

TEST_F(CommandsTest, SetupAppStartsACheckRunOnlyWithTheFlag) {
  user.write_settings(R"({"installDir":7})");
  // Without the flag, setup_app starts nothing.
  EXPECT_TRUE(setup_app(app, shell));
  shell.check = true;
  EXPECT_TRUE(setup_app(app, shell));
  workers.wait_finished(1);
  // The stored installDir 7 is not a string, so the check run gets an empty folder with no
  // fallback.
  EXPECT_EQ(workers.runs(), std::vector<std::string>{"check:"});
  // No temporary file is left beside the settings file.
  EXPECT_FALSE(std::filesystem::exists(user.settings_file().string() + ".tmp"));
}

TEST_F(CommandsTest, CancelBeforeTheRunClearsTheFlagStillStopsIt) {
  workers.hold();
  call("start_install", {{"dir", "x"}});
  workers.wait_for_runs(1);
  const FakeCall made = call("cancel_install");
  EXPECT_TRUE(made.answer.is_null());
  // The cancel is raised while the run is held, before the worker clears the flag.
  EXPECT_TRUE(engine::CANCEL_REQUESTED.load());
  workers.release();
  workers.wait_finished(1);
  // The worker clears the flag first, yet sees it set again, so the cancel still reached this run.
  EXPECT_TRUE(workers.cancel_seen());
}

TEST_F(CommandsTest, StartDuringACancelledRunFollowsItAndTakesLaterCancels) {
  workers.hold();
  call("start_install", {{"dir", "first"}});
  workers.wait_for_runs(1);
  call("cancel_install");
  const FakeCall queued = call("start_install", {{"dir", "second"}});
  EXPECT_TRUE(queued.answer.is_null());
  // The queued start saves its folder at once, while the first run is still held.
  EXPECT_EQ(load_config()["installDir"], "second");
  EXPECT_EQ(workers.runs(), std::vector<std::string>{"install:first"}) << "never two at once";
  // The page follows the queued run now; the ending run's events are no longer its business.
  const std::size_t before = app->events().size();
  workers.release();
  workers.wait_finished(1);
  workers.wait_for_runs(2);
  workers.wait_finished(2);
  EXPECT_EQ(workers.runs(), (std::vector<std::string>{"install:first", "install:second"}));
  EXPECT_FALSE(workers.cancel_seen()) << "the first run's cancel is not the second's";
  // Exactly one new event: the cancelled first run's event never reaches the page.
  EXPECT_EQ(app->events().size(), before + 1) << "only the second run's event";
  ASSERT_TRUE(eventually([&] { return !shell.runs->under_way.load(); }));

  // A cancel for the queued run reaches it when it begins.
  workers.hold();
  call("start_install", {{"dir", "third"}});
  workers.wait_for_runs(3);
  call("cancel_install");
  call("start_install", {{"dir", "fourth"}});
  call("cancel_install");
  workers.release();
  workers.wait_finished(4);
  EXPECT_EQ(workers.runs().back(), "install:fourth");
  EXPECT_TRUE(workers.cancel_seen());
}

// The real run behind the real command handler, against a file whose transfer stalls.
TEST_F(CommandsTest, StalledRunIsCancelledAndTheNextStartInstalls) {
  struct Case {
    const char* name;
    bool hold_handshake;  // else the body stops after 70,000 bytes
    bool retry_at_once;   // start again before the cancelled run has confirmed its end
  };
  for (const Case c : {Case{"body stops, retry after the confirmation", false, false},
                       Case{"handshake never answered, retry at once", true, true}}) {
    SCOPED_TRACE(c.name);
    engine_test::RunHarness h;
    // 150,000 test bytes; the first server answer sends 70,000 of them and then stalls.
    const std::string a = engine_test::test_bytes(150'000, 8);
    h.serve_manifest({{"a.bin", a.size()}});
    h.serve_file("a.bin", test_support::stall("HTTP/1.1 200 OK\r\nContent-Length: 150000\r\n\r\n" +
                                              a.substr(0, 70'000)));
    // The old contents must survive the cancelled run untouched.
    engine_test::write_bytes(std::filesystem::path(h.dir) / "a.bin", "old a");
    auto page = std::make_shared<FakeApp>();
    std::atomic<bool> holding = c.hold_handshake;
    // On a "file-start" event, handshakes are held while holding is true, so in that case the
    // connection is never answered.
    page->on_emit = [&](std::string_view payload) {
      if (payload.find("file-start") != std::string_view::npos) h.server.hold_handshakes(holding);
    };
    app = page;
    // The real install run replaces the fake worker for this test only.
    shell.workers.install = [&h](engine::EventSink sink, engine::InstallRequest request) {
      engine::report_run_result(sink, engine::run_install_with(sink, request, h.settings()));
    };

    EXPECT_TRUE(call("start_install", {{"dir", h.dir}}).answer.is_null());
    ASSERT_TRUE(eventually([&] {
      return c.hold_handshake ? h.server.handshakes_held() == 1
                              : page->emitted("\"received\":70000");
    }));
    // Lets the stall persist for a second before the cancel is sent.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // From here on the server answers; the stalled connection stays as it is.
    holding = false;
    h.server.hold_handshakes(false);
    // Later requests get a full 200 answer with the real bytes.
    h.serve_file("a.bin", test_support::text(200, a));
    const auto cancelled_at = std::chrono::steady_clock::now();
    call("cancel_install");
    if (c.retry_at_once) {
      // This start comes while the cancelled run may still be ending, so it is queued behind it.
      EXPECT_TRUE(call("start_install", {{"dir", h.dir}}).answer.is_null());
    } else {
      // Ends within a poll slice (0.1 s); the bound leaves room for a loaded machine.
      ASSERT_TRUE(eventually([&] { return page->emitted("İptal edildi"); }, 10'000));
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - cancelled_at;
      EXPECT_LT(took.count(), 10.0);
      // After the cancel, the old file is intact and no partial file remains.
      EXPECT_EQ(engine_test::read_bytes(std::filesystem::path(h.dir) / "a.bin"), "old a");
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(h.dir) / "a.part"));
      EXPECT_TRUE(call("start_install", {{"dir", h.dir}}).answer.is_null());
    }
    // The next run completes and replaces the file with the served bytes.
    ASSERT_TRUE(eventually([&] { return page->emitted("\"type\":\"ready\""); }, 10'000));
    EXPECT_EQ(engine_test::read_bytes(std::filesystem::path(h.dir) / "a.bin"), a);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(h.dir) / "a.part"));
    ASSERT_TRUE(eventually([&] { return !shell.runs->under_way.load(); }));
  }
}

TEST_F(CommandsTest, CancelWithNoRunDoesNotStopTheNextRun) {
  call("cancel_install");
  // With no run under way the flag is still set, yet the next run must not take it as its own
  // cancel.
  EXPECT_TRUE(engine::CANCEL_REQUESTED.load());
  start_and_finish({{"dir", "x"}});
  workers.wait_finished(1);
  EXPECT_FALSE(workers.cancel_seen());
}

class LaunchTest : public CommandsTest {
 protected:
  // A "Nolt.exe" that writes its arguments and working folder to a file.
  std::filesystem::path fake_nolt(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const auto program = folder / "Nolt.exe";
    std::ofstream(program) << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << report.string()
                           << ".part'\npwd >> '" << report.string() << ".part'\nmv '"
                           << report.string() << ".part' '" << report.string() << "'\n";
    // owner_all makes the script executable for the owner.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    return program;
  }
  // Waits for the renamed report, then reads it whole.
  std::string wait_report() {
    eventually([&] { return std::filesystem::exists(report); });
    return file_text(report);
  }
  std::filesystem::path report = user.root() / "nolt-ran";
};

TEST_F(LaunchTest, StartsNoltInTheStoredFolderWithTheOneArgument) {
  const auto folder = user.root() / "Oyun lar";
  fake_nolt(folder);
  user.write_settings(json({{"installDir", folder.string()}}).dump());
  const FakeCall made = call("launch_nolt");
  EXPECT_FALSE(made.rejected) << made.answer;
  EXPECT_TRUE(made.answer.is_null());
  // Exactly one argument, and the working folder is the install folder.
  EXPECT_EQ(wait_report(), "--from-bootstrap|" + folder.string() + "\n");
}

TEST_F(LaunchTest, WithoutAStoredStringLooksInTheCurrentFolder) {
  const auto cwd = user.root() / "cwd";
  std::filesystem::create_directories(cwd);
  const auto old_cwd = std::filesystem::current_path();
  // The process-wide working folder is changed for this test and set back at its end.
  std::filesystem::current_path(cwd);

  user.write_settings(R"({"installDir":5})");
  // A non-string installDir means the current folder, which holds no Nolt.exe yet.
  FakeCall missing = call("launch_nolt");
  EXPECT_TRUE(missing.rejected);
  EXPECT_EQ(missing.answer, "Nolt.exe bulunamad\xC4\xB1");

  fake_nolt(cwd);
  // An empty string also means the current folder.
  user.write_settings(R"({"installDir":""})");
  FakeCall started = call("launch_nolt");
  EXPECT_FALSE(started.rejected) << started.answer;
  EXPECT_EQ(wait_report(), "--from-bootstrap|" + cwd.string() + "\n");
  std::filesystem::current_path(old_cwd);
}

TEST_F(LaunchTest, MissingProgramAndFolderNamedNoltExe) {
  const auto folder = user.root() / "install";
  std::filesystem::create_directories(folder);
  user.write_settings(json({{"installDir", folder.string()}}).dump());
  EXPECT_EQ(call("launch_nolt").answer, "Nolt.exe bulunamad\xC4\xB1");
  // A folder passes the existence test and then fails to start with the system's error.
  std::filesystem::create_directory(folder / "Nolt.exe");
  const FakeCall made = call("launch_nolt");
  EXPECT_TRUE(made.rejected);
  // The directory passes the existence check, and starting it fails with the system's text for
  // EACCES.
  EXPECT_EQ(made.answer, os::system_error_text(EACCES));
}

TEST_F(LaunchTest, DefaultDocumentIsNoFallbackHere) {
  // No settings file: the default document names the default folder, which has no Nolt.exe.
  EXPECT_EQ(call("launch_nolt").answer, "Nolt.exe bulunamad\xC4\xB1");
  fake_nolt(user.roaming() / "Nolt");
  // With the program placed in the default folder, the same call now starts it.
  EXPECT_TRUE(call("launch_nolt").answer.is_null());
  EXPECT_EQ(wait_report(), "--from-bootstrap|" + (user.roaming() / "Nolt").string() + "\n");
}

}  // namespace
}  // namespace shell
