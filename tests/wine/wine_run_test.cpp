// The Windows run-probe under Wine and the Linux one, against the same server and fixtures: the
// same event lines, apart from the install folder's text, and the same files on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.hpp"
#include "tests/support/https_server.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/wine/probe_process.hpp"
#include "tests/wine/wine_setup.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::HttpsServer;

struct Listed {
  std::string path;
  std::string content;  // what the server sends, when it serves the file
  bool served = true;
};

// One install folder per platform, each filled only by its own probe.
class WineRunTest : public ::testing::Test {
 protected:
  WineRunTest() : server(test_support::Certificate::valid, wine_test::built_in_test_ca()) {
    fs::create_directories(temp / "linux");
    fs::create_directories(temp / "windows");
  }

  void serve(const std::vector<Listed>& files, const std::string& version = "3.1.0") {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& file : files) {
      list.push_back({{"path", file.path}, {"size", file.content.size()}});
      std::string url_path = "/files/" + file.path;
      for (char& c : url_path) c = c == '\\' ? '/' : c;
      if (file.served) server.on(url_path, test_support::text(200, file.content));
    }
    const nlohmann::json manifest = {
        {"version", version}, {"baseUrl", server.url("/files/")}, {"files", list}};
    server.on("/version.json", test_support::text(200, manifest.dump()));
  }

  // Sees each event line as it comes; true sends the probe its cancel (once).
  using CancelWhen = std::function<bool(const std::string& line)>;

  static CancelWhen cancel_on(const std::string& part) {
    return [part](const std::string& line) { return line.find(part) != std::string::npos; };
  }

  // Runs one probe for its install folder; the folder's text in the events becomes "<dir>".
  std::vector<std::string> run(const std::string& program, const std::string& dir,
                               const CancelWhen& cancel_when) {
    wine_test::ProbeProcess probe({program, dir, server.url("")});
    bool cancelled = false;
    std::vector<std::string> lines;
    const auto output = probe.run([&](const std::string& line) {
      lines.push_back(line);
      if (cancel_when && !cancelled && cancel_when(line)) {
        cancelled = true;
        probe.send("cancel\n");
      }
    });
    EXPECT_EQ(output.exit_code, 0) << output.text;
    std::string escaped = nlohmann::json(dir).dump();
    escaped = escaped.substr(1, escaped.size() - 2);
    for (auto& line : lines) {
      for (std::size_t at; (at = line.find(escaped)) != std::string::npos;) {
        line.replace(at, escaped.size(), "<dir>");
      }
    }
    return lines;
  }

  // Both probes for the same fixtures; their lines must agree.
  std::vector<std::string> run_both(const CancelWhen& cancel_when = {}) {
    const auto on_linux = run(NOLT_LINUX_RUN_PROBE, (temp / "linux").string(), cancel_when);
    const auto on_windows = run(wine_test::windows_program("run-probe"),
                                wine_test::windows_path((temp / "windows").string()), cancel_when);
    EXPECT_EQ(on_windows, on_linux);
    return on_windows;
  }

  // The file's content in both install folders, when both agree; "<differs>" otherwise.
  std::string installed(const std::string& path) const {
    auto read = [&](const fs::path& file) -> std::string {
      if (!fs::exists(file)) return "<missing>";
      std::ifstream in(file, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      return text.str();
    };
    const std::string on_linux = read(temp.path() / "linux" / path);
    const std::string on_windows = read(temp.path() / "windows" / path);
    return on_linux == on_windows ? on_linux : "<differs>";
  }

  // The files of both install folders, when both hold the same; the Windows probe's own copy
  // ("Nolt Bootstrapper.exe", made since its name ends in "exe") is left out.
  std::vector<std::string> listing() const {
    auto list = [&](const fs::path& root) {
      std::vector<std::string> names;
      for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).generic_string();
        if (entry.is_regular_file() && name != "Nolt Bootstrapper.exe") names.push_back(name);
      }
      std::sort(names.begin(), names.end());
      return names;
    };
    const auto on_linux = list(temp.path() / "linux");
    const auto on_windows = list(temp.path() / "windows");
    EXPECT_EQ(on_windows, on_linux);
    return on_linux;
  }

  test_support::TempFolder temp;
  HttpsServer server;
};

TEST_F(WineRunTest, InstallsThenFetchesOnlyTheFileWhoseSizeChanged) {
  serve({{"bin/app.exe", "app v1"}, {"data\\pages\\index.txt", "index"}, {"readme.txt", "read"}});
  const auto first = run_both();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.back(), R"({"dir":"<dir>","type":"ready"})");
  EXPECT_EQ(installed("bin/app.exe"), "app v1");
  EXPECT_EQ(installed("data/pages/index.txt"), "index");
  EXPECT_EQ(installed("readme.txt"), "read");
  EXPECT_EQ(listing(),
            (std::vector<std::string>{"bin/app.exe", "data/pages/index.txt", "readme.txt"}));

  serve({{"bin/app.exe", "app v2 longer"},
         {"data\\pages\\index.txt", "index"},
         {"readme.txt", "read"}},
        "3.2.0");
  const auto second = run_both();
  EXPECT_NE(
      std::find(second.begin(), second.end(), R"({"total":1,"type":"plan","version":"3.2.0"})"),
      second.end());
  EXPECT_EQ(installed("bin/app.exe"), "app v2 longer");
  EXPECT_EQ(listing().size(), 3u);
}

TEST_F(WineRunTest, FailureOnTheThirdOfFiveFiles) {
  serve({{"a.bin", "aaaa"},
         {"b.bin", "bbbb"},
         {"sub/c.bin", "cccc", false},
         {"d.bin", "dddd"},
         {"e.bin", "eeee"}});
  const auto lines = run_both();
  const std::string url = server.url("/files/sub/c.bin");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(),
            R"({"message":")" + url + ": " + url + R"(: status code 404","type":"error"})");
  EXPECT_EQ(installed("b.bin"), "bbbb");
  EXPECT_EQ(listing(), (std::vector<std::string>{"a.bin", "b.bin"}));
}

TEST_F(WineRunTest, CancelDuringAStalledDownload) {
  serve({{"a.bin", "aaaa"}, {"b.bin", std::string(100, 'b'), false}});
  // Ten bytes of b.bin, then nothing: the cancel has to end a waiting read.
  server.on("/files/b.bin", test_support::stall("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" +
                                                std::string(10, 'b')));
  const auto lines = run_both(cancel_on(R"("file":"b.bin","received":10)"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), R"({"text":"İptal edildi","type":"status"})");
  EXPECT_EQ(installed("a.bin"), "aaaa");
  EXPECT_EQ(listing(), std::vector<std::string>{"a.bin"}) << "the cancelled part file is removed";
}

// C: of the Wine prefix the probes run in.
fs::path wine_drive_c() {
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix && *prefix) return fs::path(prefix) / "drive_c";
  return fs::path(std::getenv("HOME")) / ".wine" / "drive_c";
}

// The last event line a probe printed, parsed; a discarded value when it is not JSON.
nlohmann::json last_event(const std::string& text) {
  std::string last = text.substr(0, text.find_last_not_of('\n') + 1);
  last = last.substr(last.find_last_of('\n') + 1);
  return nlohmann::json::parse(last, nullptr, /*allow_exceptions=*/false);
}

// The Windows run-probe has no UTF-8 manifest, so its narrow argument list is in the ANSI code
// page, where the quotes and Turkish letters have no form; it must take the folder as Windows
// gives it and install exactly there.
TEST_F(WineRunTest, InstallsIntoAFolderOutsideTheCodePage) {
  serve({{"a.bin", "aaaa"}});
  const std::string user = "G\u00f6khan \u015ei\u015fli";
  const std::string folder = "C:\\Users\\" + user + "\\Oyunlar\\Nolt \u2018beta\u2019";
  const fs::path user_folder = wine_drive_c() / "users" / user;
  fs::remove_all(user_folder);
  wine_test::ProbeProcess probe({wine_test::windows_program("run-probe"), folder, server.url("")});
  const auto output = probe.run();
  EXPECT_EQ(output.exit_code, 0) << output.text;
  EXPECT_EQ(last_event(output.text), (nlohmann::json{{"dir", folder}, {"type", "ready"}}))
      << output.text;
  std::ifstream in(user_folder / "Oyunlar" / "Nolt \u2018beta\u2019" / "a.bin", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "aaaa");
  in.close();
  fs::remove_all(user_folder);
}

// Names that Windows takes for one file, or cannot make, end the run before any download, in an
// error that names them, and leave no install folder, so no part file. Linux tells the first
// pair apart and installs both.
TEST_F(WineRunTest, ListedNamesWindowsCannotHoldApartFailBeforeAnyDownload) {
  const std::string n253(253, 'n');
  const std::vector<std::vector<std::string>> cases = {
      {"App.dll", "app.dll"}, {"x.", "x"},       {"a ", "a"},      {"COM1"}, {"nul.txt"},
      {"lpt9.dat"},           {"ok.dll", "a<b"}, {"ok.dll", n253},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].back());
    std::vector<Listed> files;
    for (const auto& path : cases[i]) files.push_back({path, "data"});
    serve(files);
    const std::size_t asked = server.requests().size();
    const fs::path folder = temp.path() / "windows" / ("case " + std::to_string(i));
    wine_test::ProbeProcess probe({wine_test::windows_program("run-probe"),
                                   wine_test::windows_path(folder.string()), server.url("")});
    const auto output = probe.run();
    EXPECT_EQ(output.exit_code, 0) << output.text;
    const auto event = last_event(output.text);
    ASSERT_TRUE(event.is_object()) << output.text;
    EXPECT_EQ(event.value("type", ""), "error") << output.text;
    const std::string message = event.value("message", "");
    EXPECT_TRUE(message.starts_with("version.json parse: ")) << message;
    for (const auto& path : cases[i]) {
      if (path == "ok.dll") continue;
      EXPECT_NE(message.find("\"" + path + "\""), std::string::npos) << message;
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), asked + 1) << "only version.json";
    EXPECT_EQ(requests.back().target, "/version.json");
    EXPECT_FALSE(fs::exists(folder)) << "no install folder, so no part file";
  }

  serve({{"App.dll", "data"}, {"app.dll", "more data"}});
  const auto on_linux = run(NOLT_LINUX_RUN_PROBE, (temp / "linux").string(), {});
  ASSERT_FALSE(on_linux.empty());
  EXPECT_EQ(on_linux.back(), R"({"dir":"<dir>","type":"ready"})");
  EXPECT_EQ(fs::file_size(temp.path() / "linux" / "App.dll"), 4u);
  EXPECT_EQ(fs::file_size(temp.path() / "linux" / "app.dll"), 9u);
}

// Wine's and Windows' rd reach no path past 259 characters: an install there could never be
// removed again, so it is refused before the install folder is made. Linux has no such limit.
TEST_F(WineRunTest, AFolderTooDeepForTheRemovalFailsBeforeAnythingIsWritten) {
  serve({{"data.bin", "data"}});
  fs::path deep = "deep";
  for (char letter : {'a', 'b', 'c', 'd', 'e'}) deep /= std::string(50, letter);
  const fs::path folder = temp.path() / "windows" / deep;
  const std::string windows_folder = wine_test::windows_path(folder.string());
  ASSERT_GT(windows_folder.size() + std::string("\\data.bin").size(), 259u);
  const std::size_t asked = server.requests().size();
  wine_test::ProbeProcess probe(
      {wine_test::windows_program("run-probe"), windows_folder, server.url("")});
  const auto output = probe.run();
  EXPECT_EQ(output.exit_code, 0) << output.text;
  const auto event = last_event(output.text);
  ASSERT_TRUE(event.is_object()) << output.text;
  EXPECT_EQ(event.value("type", ""), "error") << output.text;
  EXPECT_NE(event.value("message", "").find("the install folder is too deep"), std::string::npos)
      << output.text;
  EXPECT_EQ(server.requests().size(), asked + 1) << "only version.json";
  EXPECT_FALSE(fs::exists(temp.path() / "windows" / "deep")) << "nothing is made";

  const auto on_linux = run(NOLT_LINUX_RUN_PROBE, (temp.path() / "linux" / deep).string(), {});
  ASSERT_FALSE(on_linux.empty());
  EXPECT_EQ(on_linux.back(), R"({"dir":"<dir>","type":"ready"})");
}

}  // namespace

TEST_F(WineRunTest, CancelDuringAHandshakeThatNeverComes) {
  // The files come from a second server that gives no connection its handshake.
  HttpsServer silent(test_support::Certificate::valid, wine_test::built_in_test_ca());
  silent.hold_handshakes(true);
  const nlohmann::json manifest = {{"version", "3.1.0"},
                                   {"baseUrl", silent.url("/files")},
                                   {"files", {{{"path", "a.bin"}, {"size", 4}}}}};
  server.on("/version.json", test_support::text(200, manifest.dump()));
  std::size_t held = 0;
  const auto lines = run_both([&](const std::string& line) {
    if (line.find(R"("file":"a.bin","type":"file-start")") == std::string::npos) return false;
    ++held;
    EXPECT_TRUE(test_support::eventually([&] { return silent.handshakes_held() == held; }, 60'000));
    return true;
  });
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), R"({"text":"İptal edildi","type":"status"})");
  EXPECT_EQ(listing(), std::vector<std::string>{});
}
