// Nothing in place is lost: a run killed at any point of a download, or one that fills the disk,
// leaves every final file as it was, and the next run completes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/run.hpp"
#include "tests/engine/durability/small_disk.hpp"
#include "tests/engine/run_harness.hpp"
#include "tests/engine/test_files.hpp"

extern char** environ;

namespace engine {
namespace {

using engine_test::read_bytes;
using engine_test::RunHarness;
using engine_test::test_bytes;
using engine_test::write_bytes;
namespace fs = std::filesystem;

// The child run, its standard output in a file.
class ChildRun {
 public:
  ChildRun(const std::vector<std::string>& args, const fs::path& output) {
    std::vector<char*> argv;
    std::string program = ENGINE_RUN_CHILD;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ChildRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }
  bool started() const { return pid_ > 0; }
  void kill() { ::kill(pid_, SIGKILL); }
  // The wait status.
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
};

bool wait_for(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(KilledRun, LeavesEveryFinalFileAsItWasAndTheNextRunCompletes) {
  const std::size_t size = 300'000;
  const std::string a = test_bytes(size, 1), b = test_bytes(size, 2), c = test_bytes(size, 3);
  struct Case {
    const char* name;
    std::uint64_t die_at;  // received bytes of b.bin at which the child kills itself; 0: the
                           // server stalls before b.bin's body and the test kills the child
  };
  const Case cases[] = {
      {"at byte 0", 0},
      {"after one chunk", 65'536},
      {"mid-way", size / 2},
      {"after the last chunk", size},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    RunHarness h;
    h.serve_manifest({{"a.bin", size}, {"sub/b.bin", size}, {"c.bin", size}});
    h.serve_file("a.bin", test_support::text(200, a));
    h.serve_file("c.bin", test_support::text(200, c));
    if (k.die_at == 0) {
      h.serve_file("sub/b.bin", test_support::stall("HTTP/1.1 200 OK\r\nContent-Length: " +
                                                    std::to_string(size) + "\r\n\r\n"));
    } else {
      h.serve_file("sub/b.bin", test_support::text(200, b));
    }
    const fs::path dir = h.dir;
    write_bytes(dir / "a.bin", "old a");
    write_bytes(dir / "sub/b.bin", "old b");
    std::ofstream(h.temp / "ca.pem") << h.server.ca_pem();

    std::vector<std::string> args = {h.dir, h.server.url(""), (h.temp / "ca.pem").string()};
    if (k.die_at != 0) {
      args.push_back("sub/b.bin");
      args.push_back(std::to_string(k.die_at));
    }
    ChildRun child(args, h.temp / "events.txt");
    ASSERT_TRUE(child.started());
    if (k.die_at == 0) {
      ASSERT_TRUE(wait_for([&] { return fs::exists(dir / "sub/b.part"); }));
      child.kill();
    }
    const int status = child.wait();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "child ended otherwise: " << read_bytes(h.temp / "events.txt").value_or("");

    EXPECT_EQ(read_bytes(dir / "a.bin"), a) << "moved into place before the kill";
    EXPECT_EQ(read_bytes(dir / "sub/b.bin"), "old b");
    EXPECT_FALSE(fs::exists(dir / "c.bin"));
    const auto part = read_bytes(dir / "sub/b.part");
    ASSERT_TRUE(part);
    if (k.die_at == 0) {
      EXPECT_EQ(*part, "");
    } else {
      EXPECT_GE(part->size(), k.die_at);
      EXPECT_EQ(*part, b.substr(0, part->size()));
    }

    h.serve_file("sub/b.bin", test_support::text(200, b));
    ASSERT_TRUE(h.run());
    EXPECT_EQ(h.events.summary().back(), "ready " + h.dir);
    EXPECT_EQ(read_bytes(dir / "a.bin"), a);
    EXPECT_EQ(read_bytes(dir / "sub/b.bin"), b);
    EXPECT_EQ(read_bytes(dir / "c.bin"), c);
    EXPECT_FALSE(fs::exists(dir / "sub/b.part"));
  }
}

TEST(FullDisk, FailsWithTheSystemTextAndKeepsTheFinalFiles) {
  RunHarness h;
  engine_test::SmallDisk disk(h.temp / "disk", "1m");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  h.dir = (h.temp / "disk/install").string();
  const std::string small = test_bytes(10'000, 4), big = test_bytes(3u << 20, 5);
  h.serve_manifest({{"small.bin", small.size()}, {"big.bin", big.size()}});
  h.serve_file("small.bin", test_support::text(200, small));
  h.serve_file("big.bin", test_support::text(200, big));
  write_bytes(fs::path(h.dir) / "big.bin", "the old big file");

  const auto result = h.run();

  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().text.ends_with("(os error 28)")) << result.error().text;
  EXPECT_EQ(h.events.summary().back(), "error " + result.error().text);
  EXPECT_EQ(read_bytes(fs::path(h.dir) / "small.bin"), small);
  EXPECT_EQ(read_bytes(fs::path(h.dir) / "big.bin"), "the old big file");
  EXPECT_TRUE(fs::exists(fs::path(h.dir) / "big.part")) << "a failed write keeps the part file";
}

}  // namespace
}  // namespace engine
