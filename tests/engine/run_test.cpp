/*
 * Tests run_install_with end to end. Each case builds a RunHarness, serves a manifest and files
 * from the local HTTPS server, and seeds the install folder before running. It then checks the
 * event summary, the bytes on disk, the request count and the recorded tool calls.
 * CANCEL_REQUESTED is one process-wide flag, so every case clears it, and cancel tests set it from
 * the recorder's on_event hook as a chosen event is sent. expect_lines compares summaries, using a
 * trailing "*" where a value varies.
 */
#include "engine/run.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "tests/engine/run_harness.hpp"
#include "tests/engine/test_files.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/https_server.hpp"

namespace engine {
namespace {

using engine_test::Listed;
using engine_test::read_bytes;
using engine_test::RunHarness;
using engine_test::test_bytes;
using engine_test::write_bytes;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// a is taken by value, so calls can be nested without naming temporaries.
Lines concat(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A line ending in "*" matches any line with that beginning.
void expect_lines(const Lines& actual, const Lines& expected) {
  // Lengths must match first. On a mismatch the whole actual summary is printed, one indented line
  // each, since the expected lines are visible in the test.
  bool same = actual.size() == expected.size();
  for (std::size_t i = 0; same && i < actual.size(); ++i) {
    const auto& e = expected[i];
    same = e.ends_with("*") ? actual[i].starts_with(e.substr(0, e.size() - 1)) : actual[i] == e;
  }
  if (same) return;
  std::string text;
  for (const auto& line : actual) text += "  " + line + "\n";
  ADD_FAILURE() << "events were:\n" << text;
}

// Where a listed file stands before the run: its bytes, or a folder.
struct Present {
  std::string path;
  std::optional<std::string> bytes;  // nullopt: a folder
};
// A reply registered for one listed path.
struct Served {
  std::string path;
  test_support::Reply reply;
};
// The bytes a path must hold after the run.
struct Kept {
  std::string path;
  std::string bytes;
};

// RunTest is also a harness, so single-run tests use server, dir and run() directly. The flag is
// global and a run leaves it set, so every test starts with it cleared.
class RunTest : public ::testing::Test, protected RunHarness {
 protected:
  void SetUp() override { CANCEL_REQUESTED.store(false); }
};

TEST_F(RunTest, CompleteRunsSendEveryEventInOrder) {
  const std::string exe = test_bytes(100'000, 1), dll = test_bytes(70'000, 2),
                    pak = test_bytes(3'000, 3), text(300'000, 'x');
  const std::string gz = test_support::gzip(text);
  struct Case {
    const char* name;
    std::vector<Listed> listed;
    std::vector<Present> present;
    std::vector<Served> served;
    Lines after_plan;  // the events between "plan" and "ready"
    std::vector<Kept> after;
  };
  // A listed size of 0 accepts whatever file or folder already stands there and fetches only what
  // is missing. Any other size counts a file as in place only when its length matches. With gzip,
  // total is the compressed length while received counts decoded bytes; without a Content-Length,
  // total is 0; an empty body sends no progress event.
  const std::vector<Case> cases = {
      {"empty manifest", {}, {}, {}, {}, {}},
      {"everything in place",
       {{"a.txt", 3}, {"b.txt", 0}},
       {{"a.txt", "abc"}, {"b.txt", "anything"}},
       {},
       {},
       {{"a.txt", "abc"}, {"b.txt", "anything"}}},
      {"three files with sub-folders",
       {{"Nolt.exe", exe.size()}, {"bin/app.dll", dll.size()}, {"res\\data\\x.pak", pak.size()}},
       {},
       {{"Nolt.exe", test_support::text(200, exe)},
        {"bin/app.dll", test_support::text(200, dll)},
        {"res\\data\\x.pak", test_support::text(200, pak)}},
       {"file-start Nolt.exe", "progress Nolt.exe total=100000 received=100000",
        "file-done Nolt.exe 1/3", "file-start bin/app.dll",
        "progress bin/app.dll total=70000 received=70000", "file-done bin/app.dll 2/3",
        "file-start res\\data\\x.pak", "progress res\\data\\x.pak total=3000 received=3000",
        "file-done res\\data\\x.pak 3/3"},
       {{"Nolt.exe", exe}, {"bin/app.dll", dll}, {"res/data/x.pak", pak}}},
      {"size 0 keeps what stands there and fetches what is missing",
       {{"keep.ini", 0}, {"folder", 0}, {"new.ini", 0}},
       {{"keep.ini", "local settings"}, {"folder", std::nullopt}},
       {{"new.ini", test_support::text(200, "fresh")}},
       {"file-start new.ini", "progress new.ini total=5 received=5", "file-done new.ini 1/1"},
       {{"keep.ini", "local settings"}, {"new.ini", "fresh"}}},
      {"larger and smaller files are fetched again",
       {{"big.bin", 100}, {"small.bin", 100}, {"right.bin", 100}},
       {{"big.bin", std::string(200, 'b')},
        {"small.bin", std::string(50, 's')},
        {"right.bin", std::string(100, 'r')}},
       {{"big.bin", test_support::text(200, std::string(100, 'B'))},
        {"small.bin", test_support::text(200, std::string(100, 'S'))}},
       {"file-start big.bin", "progress big.bin total=100 received=100", "file-done big.bin 1/2",
        "file-start small.bin", "progress small.bin total=100 received=100",
        "file-done small.bin 2/2"},
       {{"big.bin", std::string(100, 'B')},
        {"small.bin", std::string(100, 'S')},
        {"right.bin", std::string(100, 'r')}}},
      {"gzip: received passes total",
       {{"notes.txt", text.size()}},
       {},
       {{"notes.txt", test_support::gzipped(text)}},
       {"file-start notes.txt",
        "progress notes.txt total=" + std::to_string(gz.size()) + " received=300000",
        "file-done notes.txt 1/1"},
       {{"notes.txt", text}}},
      {"no Content-Length gives total 0",
       {{"chunked.bin", dll.size()}},
       {},
       {{"chunked.bin", test_support::chunked({dll.substr(0, 30'000), dll.substr(30'000)})}},
       {"file-start chunked.bin", "progress chunked.bin total=0 received=70000",
        "file-done chunked.bin 1/1"},
       {{"chunked.bin", dll}}},
      {"empty body listed with size 0",
       {{"empty.log", 0}},
       {},
       {{"empty.log", test_support::text(200, "")}},
       {"file-start empty.log", "file-done empty.log 1/1"},
       {{"empty.log", ""}}},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunHarness h;
    // Each case has its own harness, but the flag is the one shared with the fixture.
    CANCEL_REQUESTED.store(false);
    h.serve_manifest(c.listed);
    for (const auto& s : c.served) h.serve_file(s.path, s.reply);
    for (const auto& p : c.present) {
      if (p.bytes) {
        write_bytes(fs::path(h.dir) / p.path, *p.bytes);
      } else {
        fs::create_directories(fs::path(h.dir) / p.path);
      }
    }

    ASSERT_TRUE(h.run());

    // Every case serves exactly the files the run must fetch, so the planned count is the number
    // served.
    const std::size_t planned = c.served.size();
    expect_lines(h.events.summary(),
                 concat(concat(h.head(planned), c.after_plan), {"ready " + h.dir}));
    for (const auto& k : c.after)
      EXPECT_EQ(read_bytes(fs::path(h.dir) / k.path), k.bytes) << k.path;
    EXPECT_TRUE(fs::is_directory(h.dir));
    // One request for the version file plus one per planned file: files already in place are never
    // requested.
    EXPECT_EQ(h.server.requests().size(), 1 + planned) << "version.json and the planned files";
    // A finished run makes exactly one tool call, the tasklist check, with its arguments joined by
    // "|".
    EXPECT_EQ(h.tools.calls(), (Lines{"tasklist|/FI|IMAGENAME eq Nolt.exe|/NH"}));
    // A run with no earlier copy in the folder does not write one.
    EXPECT_FALSE(fs::exists(fs::path(h.dir) / "Nolt Bootstrapper.exe"));
  }
}

TEST_F(RunTest, FailureOnTheThirdOfFiveKeepsTheFirstTwoAndFinishesNothing) {
  std::vector<Listed> listed;
  // f3 alone is not served, so its request gets a 404 while the others succeed.
  for (int i = 1; i <= 5; ++i) {
    const std::string path = "f" + std::to_string(i) + ".bin";
    listed.push_back({path, 1000});
    if (i != 3) serve_file(path, test_support::text(200, test_bytes(1000, i)));
  }
  serve_manifest(listed);
  // An installed copy from an earlier run: a finished run would renew shortcut and entry.
  write_bytes(fs::path(dir) / "Nolt Bootstrapper.exe", "earlier copy");

  const auto result = run();

  ASSERT_FALSE(result);
  const std::string url = file_url("f3.bin");
  // The run puts the file's URL before a request error whose text names the URL again.
  EXPECT_EQ(result.error().text, url + ": " + url + ": status code 404");
  Lines after_plan;
  for (const char* f : {"f1.bin", "f2.bin"}) {
    after_plan.push_back(std::string("file-start ") + f);
    after_plan.push_back(std::string("progress ") + f + " total=1000 received=1000");
    // f[1] is the file's digit, which is also its place among the five.
    after_plan.push_back(std::string("file-done ") + f + (f[1] == '1' ? " 1/5" : " 2/5"));
  }
  after_plan.push_back("file-start f3.bin");
  after_plan.push_back("error " + result.error().text);
  expect_lines(events.summary(), concat(head(5), after_plan));
  EXPECT_EQ(read_bytes(fs::path(dir) / "f1.bin"), test_bytes(1000, 1));
  EXPECT_EQ(read_bytes(fs::path(dir) / "f2.bin"), test_bytes(1000, 2));
  // Files after the failure are not fetched, and no part file is left for the failed one.
  for (const char* absent : {"f3.bin", "f3.part", "f4.bin", "f5.bin"}) {
    EXPECT_FALSE(fs::exists(fs::path(dir) / absent)) << absent;
  }
  // Neither powershell nor reg is called, and the earlier copy keeps its bytes: a failed run
  // finishes nothing.
  EXPECT_TRUE(tools.calls("powershell").empty());
  EXPECT_TRUE(tools.calls("reg").empty());
  EXPECT_EQ(read_bytes(fs::path(dir) / "Nolt Bootstrapper.exe"), "earlier copy");
}

TEST_F(RunTest, PathLeavingTheInstallFolderFailsBeforeAnythingIsCreated) {
  // The fixture's dir is set only to be copied into each case's harness.
  dir = (temp / "not/yet/there").string();
  for (const char* bad :
       {"../outside.dll", "/etc/x", "C:\\Windows\\x.dll", "bin/../../x", "..\\x", "\\x"}) {
    SCOPED_TRACE(bad);
    RunHarness h;
    h.dir = dir;
    h.serve_manifest({{"fine.dll", 4}, {bad, 4}});
    h.serve_file("fine.dll", test_support::text(200, "data"));

    const auto result = h.run();

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, std::string("version.json parse: the path \"") + bad +
                                       "\" leaves the install folder");
    // The run stops right after the manifest event, so the path check comes before any plan.
    expect_lines(h.events.summary(),
                 {"status Nolt kontrol ediliyor…", "status Sürüm bilgisi alınıyor…",
                  "manifest 2.0.1", "error " + result.error().text});
    EXPECT_FALSE(fs::exists(temp / "not")) << "no install folder";
    EXPECT_EQ(h.server.requests().size(), 1u) << "only version.json";
  }
}

TEST_F(RunTest, PathWithAControlCharacterFailsBeforeAnythingIsCreated) {
  dir = (temp / "not/yet/there").string();
  const std::pair<std::string, std::string> cases[] = {
      {std::string("x\0y", 3), "x\\u0000y"},
      {"a\tb.dll", "a\\u0009b.dll"},
      {"del\x7F.dll", "del\\u007f.dll"},
  };
  for (const auto& [bad, shown] : cases) {
    SCOPED_TRACE(shown);
    RunHarness h;
    h.dir = dir;
    h.serve_manifest({{"fine.dll", 4}, {bad, 4}});
    h.serve_file("fine.dll", test_support::text(200, "data"));

    const auto result = h.run();

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text,
              "version.json parse: the path \"" + shown + "\" holds a control character");
    expect_lines(h.events.summary(),
                 {"status Nolt kontrol ediliyor…", "status Sürüm bilgisi alınıyor…",
                  "manifest 2.0.1", "error " + result.error().text});
    EXPECT_FALSE(fs::exists(temp / "not")) << "no install folder";
    EXPECT_EQ(h.server.requests().size(), 1u) << "only version.json";
  }
}

// The temporary file is never a listed file, and whatever stands at its name goes first.
TEST_F(RunTest, TemporaryFilesTouchNoListedFileAndFollowNoLink) {
  const std::string exe = test_bytes(90'000, 6), part = test_bytes(80'000, 7);
  // a.exe's temporary name is a.part, which is itself listed. Whichever is listed first, both
  // files end with their own bytes and no a.part.part is left behind.
  for (const bool part_first : {false, true}) {
    SCOPED_TRACE(part_first ? "a.part listed first" : "a.exe listed first");
    RunHarness h;
    std::vector<Listed> listed = {{"a.exe", exe.size()}, {"a.part", part.size()}};
    if (part_first) std::swap(listed[0], listed[1]);
    h.serve_manifest(listed);
    h.serve_file("a.exe", test_support::text(200, exe));
    h.serve_file("a.part", test_support::text(200, part));

    ASSERT_TRUE(h.run());

    EXPECT_EQ(read_bytes(fs::path(h.dir) / "a.exe"), exe);
    EXPECT_EQ(read_bytes(fs::path(h.dir) / "a.part"), part);
    EXPECT_FALSE(fs::exists(fs::path(h.dir) / "a.part.part"));
    expect_lines(h.events.summary(),
                 concat(h.head(2), {"file-start *", "progress *", "file-done *", "file-start *",
                                    "progress *", "file-done *", "ready *"}));
  }

  // A listed "x.part" is not its own temporary file: a cancel or a failed read leaves it.
  const std::string x = test_bytes(100'000, 8);
  // x.part's temporary name is x.part.part. The cancel is set as the first file-start is sent; the
  // failed read stops after 70,000 of 100,000 bytes.
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled" : "failed read");
    RunHarness h;
    h.serve_manifest({{"x.part", x.size()}});
    h.serve_file("x.part", cancel ? test_support::text(200, x)
                                  : test_support::truncated(x.substr(0, 70'000), x.size()));
    write_bytes(fs::path(h.dir) / "x.part", "the x.part in place");
    h.events.on_event = [&](const std::string& payload) {
      if (cancel && payload.find("\"type\":\"file-start\"") != std::string::npos) {
        CANCEL_REQUESTED.exchange(true);
      }
    };

    const auto result = h.run();

    ASSERT_FALSE(result);
    if (cancel) {
      EXPECT_EQ(result.error().kind, RunError::Kind::cancelled);
    }
    EXPECT_EQ(read_bytes(fs::path(h.dir) / "x.part"), "the x.part in place");
    EXPECT_EQ(fs::exists(fs::path(h.dir) / "x.part.part"), !cancel)
        << "a failed read keeps its temporary file, a cancel deletes it";
  }

  // A link standing at the temporary name is removed, never written through.
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
    RunHarness h;
    const fs::path outside = h.temp / "outside";
    fs::create_directories(outside);
    write_bytes(outside / "theirs", "not ours");
    fs::create_directories(h.dir);
    // The link stands at a.part, the temporary name for a.exe.
    fs::create_symlink(outside / (dangling ? "missing" : "theirs"), fs::path(h.dir) / "a.part");
    h.serve_manifest({{"a.exe", exe.size()}});
    h.serve_file("a.exe", test_support::text(200, exe));

    ASSERT_TRUE(h.run());

    EXPECT_EQ(read_bytes(fs::path(h.dir) / "a.exe"), exe);
    EXPECT_FALSE(fs::is_symlink(fs::path(h.dir) / "a.exe"));
    // symlink_status looks at the link itself, so these show that nothing at all stands at a.part
    // afterwards.
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(fs::path(h.dir) / "a.part")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(h.dir) / "a.part")));
    EXPECT_EQ(read_bytes(outside / "theirs"), "not ours");
    // The dangling link's target was not created by writing through it.
    EXPECT_FALSE(fs::exists(outside / "missing"));
  }

  // A folder the user moved elsewhere behind a link is still followed.
  RunHarness h;
  const fs::path moved = h.temp / "moved-data";
  fs::create_directories(moved);
  fs::create_directories(h.dir);
  fs::create_directory_symlink(moved, fs::path(h.dir) / "data");
  h.serve_manifest({{"data/x.bin", exe.size()}});
  h.serve_file("data/x.bin", test_support::text(200, exe));
  ASSERT_TRUE(h.run());
  // x.bin lands in the linked folder, and the link itself stays.
  EXPECT_EQ(read_bytes(moved / "x.bin"), exe);
  EXPECT_TRUE(fs::is_symlink(fs::path(h.dir) / "data"));
}

TEST_F(RunTest, CancelStopsAtEachCancelPointAndComesTooLateAfterTheLast) {
  const std::string a = test_bytes(150'000, 4), b = test_bytes(150'000, 5);
  struct Case {
    const char* name;
    std::string trigger;  // the event on whose arrival cancel_install happens
    int nth;              // which event of that kind
    std::size_t head;     // how many of the four opening events come
    Lines after_plan;
    // Whether each file ends with its new bytes.
    bool a_new, b_new;
  };
  const Lines a_done = {"file-start a.bin", "progress a.bin total=150000 received=150000",
                        "file-done a.bin 1/2"};
  const Lines b_done = {"file-start b.bin", "progress b.bin total=150000 received=150000",
                        "file-done b.bin 2/2"};
  // Each case cancels as the nth event holding trigger is sent. Cancelling on a's file-done stops
  // before b starts; after b's file-done, no cancel point is left and the run ends ready. The
  // received value at point 3 varies, hence the "*".
  const std::vector<Case> cases = {
      // The version file's request is cut short too: no plan, no file.
      {"during the version fetch",
       "\"type\":\"status\"",
       2,
       2,
       {"status İptal edildi"},
       false,
       false},
      {"point 1, before the next file", "\"type\":\"file-done\"", 1, 4,
       concat(a_done, {"status İptal edildi"}), true, false},
      {"point 2, after the part file is made", "\"type\":\"file-start\"", 2, 4,
       concat(a_done, {"file-start b.bin", "status İptal edildi"}), true, false},
      {"point 3, after a progress event", "\"file\":\"b.bin\",\"received\"", 1, 4,
       concat(a_done, {"file-start b.bin", "progress b.bin total=150000 received=*",
                       "status İptal edildi"}),
       true, false},
      {"too late, after the last file", "\"type\":\"file-done\"", 2, 4,
       concat(concat(a_done, b_done), {"ready *"}), true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunHarness h;
    h.serve_manifest({{"a.bin", a.size()}, {"b.bin", b.size()}});
    h.serve_file("a.bin", test_support::text(200, a));
    h.serve_file("b.bin", test_support::text(200, b));
    write_bytes(fs::path(h.dir) / "a.bin", "old a");
    write_bytes(fs::path(h.dir) / "b.bin", "old b");
    int seen = 0;
    h.events.on_event = [&](const std::string& payload) {
      // seen rises only on matching events, so nth counts events of that kind.
      if (payload.find(c.trigger) != std::string::npos && ++seen == c.nth) {
        CANCEL_REQUESTED.exchange(true);
      }
    };
    CANCEL_REQUESTED.store(true);  // a cancel left over from before: the run clears it

    const auto result = h.run();

    // The run succeeds exactly when b was replaced, which only happens in the too-late case.
    EXPECT_EQ(result.has_value(), c.b_new);
    if (!result) {
      EXPECT_EQ(result.error().kind, RunError::Kind::cancelled);
    }
    // head(2) holds four events; the version-fetch case keeps only its first two, the status
    // lines.
    Lines head = h.head(2);
    head.resize(c.head);
    expect_lines(h.events.summary(), concat(head, c.after_plan));
    // An old file is replaced only once its download completes, so cancelled files still hold
    // their old bytes.
    EXPECT_EQ(read_bytes(fs::path(h.dir) / "a.bin"), c.a_new ? a : "old a");
    EXPECT_EQ(read_bytes(fs::path(h.dir) / "b.bin"), c.b_new ? b : "old b");
    EXPECT_FALSE(fs::exists(fs::path(h.dir) / "a.part"));
    EXPECT_FALSE(fs::exists(fs::path(h.dir) / "b.part")) << "a cancelled download leaves no part";
    EXPECT_TRUE(CANCEL_REQUESTED.load()) << "the run does not reset the flag when it ends";
  }
}

TEST_F(RunTest, EmptyPlanSucceedsEvenWhenCancelledAfterTheVersionFile) {
  // a.txt already has its listed length, so the plan is empty.
  serve_manifest({{"a.txt", 1}});
  write_bytes(fs::path(dir) / "a.txt", "a");
  events.on_event = [](const std::string& payload) {
    if (payload.find("\"type\":\"manifest\"") != std::string::npos) CANCEL_REQUESTED.exchange(true);
  };
  ASSERT_TRUE(run());
  // With nothing planned, the cancel set at the manifest event does not stop the run, which still
  // ends ready.
  expect_lines(events.summary(), concat(head(0), {"ready " + dir}));
}

TEST_F(RunTest, CancelEndsARunStalledOnTheNetwork) {
  const std::string a = test_bytes(150'000, 6);
  // A raw reply that promises 150,000 bytes, sends 70,000, then stalls.
  const std::string stopping_body =
      "HTTP/1.1 200 OK\r\nContent-Length: 150000\r\n\r\n" + a.substr(0, 70'000);
  struct Case {
    const char* name;
    bool version_stalls;     // else the file does
    bool hold_handshake;     // the file's connection gets no handshake
    std::string waiting_on;  // the last event before the stall
    Lines after_head;
  };
  const std::vector<Case> cases = {
      {"version file head never sent", true, false, "Sürüm bilgisi", {"status İptal edildi"}},
      {"file handshake never answered",
       false,
       true,
       "file-start",
       {"file-start a.bin", "status İptal edildi"}},
      {"file body stops after 70,000 bytes",
       false,
       false,
       "\"received\":70000",
       {"file-start a.bin", "progress a.bin total=150000 received=70000", "status İptal edildi"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunHarness h;
    h.serve_manifest({{"a.bin", a.size()}});
    // Registered after serve_manifest, this replaces the version file's reply, so the run waits
    // before any plan.
    if (c.version_stalls) h.server.on("/version.json", test_support::stall());
    h.serve_file("a.bin", test_support::stall(stopping_body));
    write_bytes(fs::path(h.dir) / "a.bin", "old a");
    std::atomic<bool> stalled{false};
    h.events.on_event = [&](const std::string& payload) {
      // Handshakes are held only from the file's start, so the version file's connection gets
      // through first.
      if (payload.find("file-start") != std::string::npos)
        h.server.hold_handshakes(c.hold_handshake);
      if (payload.find(c.waiting_on) != std::string::npos) stalled.store(true);
    };
    // The run goes on another thread so this one can cancel it mid-wait.
    auto run = std::async(std::launch::async, [&] { return h.run(); });
    // stalled is set as the last event before the wait is sent, so the cancel lands inside the
    // wait rather than before it.
    ASSERT_TRUE(test_support::eventually([&] { return stalled.load(); }));
    if (c.hold_handshake) {
      // In the handshake case, wait until the server actually holds the file's handshake.
      ASSERT_TRUE(test_support::eventually([&] { return h.server.handshakes_held() == 1; }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // well into the wait
    CANCEL_REQUESTED.exchange(true);
    // The wait ends within a poll slice (0.1 s); the bound leaves room for a loaded machine.
    ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const auto result = run.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, RunError::Kind::cancelled);
    // planned is 1. The version-stall case ends after the two status lines, the others after all
    // four opening events.
    Lines head = h.head(1);
    head.resize(c.version_stalls ? 2 : 4);
    expect_lines(h.events.summary(), concat(head, c.after_head));
    // The old file survives and no part file is left.
    EXPECT_EQ(read_bytes(fs::path(h.dir) / "a.bin"), "old a");
    EXPECT_FALSE(fs::exists(fs::path(h.dir) / "a.part"));
  }
}

TEST_F(RunTest, InstallFolderThatCannotBeMadeFailsWithTheSystemText) {
  // A regular file at temp/file makes temp/file/install impossible to create.
  write_bytes(temp / "file", "x");
  dir = (temp / "file/install").string();
  serve_manifest({{"a.txt", 1}});
  const auto result = run();
  ASSERT_FALSE(result);
  // The text ends with the system's own error code; either of two codes is accepted.
  EXPECT_TRUE(result.error().text.ends_with("(os error 20)") ||
              result.error().text.ends_with("(os error 17)"))
      << result.error().text;
  // The failure comes after the manifest event and before any plan.
  expect_lines(events.summary(), {"status Nolt kontrol ediliyor…", "status Sürüm bilgisi alınıyor…",
                                  "manifest 2.0.1", "error " + result.error().text});
}

TEST_F(RunTest, BrokenVersionFileEndsTheRunWithItsText) {
  // An unclosed object fails to parse, so no manifest event is sent and dir is never created.
  server.on("/version.json", test_support::text(200, "{\"version\":\"1\""));
  const auto result = run();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().text.starts_with("version.json parse: ")) << result.error().text;
  expect_lines(events.summary(), {"status Nolt kontrol ediliyor…", "status Sürüm bilgisi alınıyor…",
                                  "error " + result.error().text});
  EXPECT_FALSE(fs::exists(dir));
}

TEST_F(RunTest, LengthOtherThanListedEndsTheRunWithAnError) {
  // a.bin is listed as 100 bytes but served as 99.
  serve_manifest({{"a.bin", 100}, {"b.bin", 100}});
  serve_file("a.bin", test_support::text(200, std::string(99, 'a')));
  serve_file("b.bin", test_support::text(200, std::string(100, 'b')));
  write_bytes(fs::path(dir) / "a.bin", "old");

  const auto result = run();

  ASSERT_FALSE(result);
  // The length is checked against the listed size after the body ends, and the error names the
  // file's URL.
  EXPECT_EQ(result.error().text, file_url("a.bin") + ": expected 100 bytes, received 99");
  expect_lines(events.summary(),
               concat(head(2), {"file-start a.bin", "progress a.bin total=99 received=99",
                                "error " + result.error().text}));
  // The old a.bin stays, the part file keeps the 99 bytes received, and b is never written.
  EXPECT_EQ(read_bytes(fs::path(dir) / "a.bin"), "old");
  EXPECT_EQ(read_bytes(fs::path(dir) / "a.part"), std::string(99, 'a'));
  EXPECT_FALSE(fs::exists(fs::path(dir) / "b.bin"));
}

// The workers' body against an endpoint where nothing listens: the two status texts, then one
// "error" naming the version file's URL.
TEST(Workers, ReportAFailedRunAsAnErrorEvent) {
  engine_test::FakeTools tools;
  // A port with no listener, so the version fetch fails to connect.
  const std::string base = "https://127.0.0.1:" + std::to_string(test_support::closed_port());
  engine_test::EventRecorder events;
  run_and_report(events.sink(), InstallRequest{"unused"}, RunSettings{base, &net::builtin_roots()});
  const auto lines = events.summary();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "status Nolt kontrol ediliyor…");
  EXPECT_EQ(lines[1], "status Sürüm bilgisi alınıyor…");
  // The error carries the "version.json: " prefix and the full URL before the connection's own
  // text.
  EXPECT_TRUE(lines[2].starts_with("error version.json: " + base + "/version.json: ")) << lines[2];
  // The relative folder "unused" is not created, as the failure comes before any folder is made.
  EXPECT_FALSE(fs::exists("unused"));
}

TEST(ReportRunResult, MapsCancelledToTheStatusAndAnythingElseToError) {
  engine_test::EventRecorder events;
  // A success sends no event, so these four calls give three payloads.
  report_run_result(events.sink(), {});
  report_run_result(events.sink(), run_cancelled());
  // The kind decides, not the text.
  report_run_result(events.sink(), run_failure("cancelled"));
  report_run_result(events.sink(), run_failure("line\n\"quoted\""));
  // In each payload, type follows text or message, and a newline or quote in the message is
  // escaped.
  EXPECT_EQ(events.payloads(),
            (Lines{"{\"text\":\"İptal edildi\",\"type\":\"status\"}",
                   "{\"message\":\"cancelled\",\"type\":\"error\"}",
                   "{\"message\":\"line\\n\\\"quoted\\\"\",\"type\":\"error\"}"}));
}

}  // namespace
}  // namespace engine
