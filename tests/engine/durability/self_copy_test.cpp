// The installed copy of the program is whole or absent: a copy that runs out of room, or a
// process killed in the middle of it, leaves the earlier copy (or none), never a shorter file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/run.hpp"
#include "os/handle.hpp"
#include "tests/engine/durability/small_disk.hpp"
#include "tests/engine/fake_tools.hpp"
#include "tests/engine/test_files.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/temp_folder.hpp"

namespace engine {
namespace {

using engine_test::read_bytes;
using engine_test::test_bytes;
using engine_test::write_bytes;
namespace fs = std::filesystem;

constexpr const char* COPY_NAME = "Nolt Bootstrapper.exe";

// Everything in the folder but the installed copy.
std::vector<std::string> others_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename() != COPY_NAME) names.push_back(entry.path().filename().string());
  }
  return names;
}

// What a file holds, short enough for a failure message: "absent", "the program", a small
// file's text, or its length.
std::string held_by(const fs::path& path, const std::string& program) {
  const auto bytes = read_bytes(path);
  if (!bytes) return "absent";
  if (*bytes == program) return "the program";
  if (bytes->size() <= 64) return "\"" + *bytes + "\"";
  return std::to_string(bytes->size()) + " other bytes";
}

std::string held_by(const std::optional<std::string>& expected, const std::string& program) {
  if (!expected) return "absent";
  if (*expected == program) return "the program";
  return "\"" + *expected + "\"";
}

// The shortcut and the entry exist exactly when a copy stands there, and point at it.
void expect_links_follow(const engine_test::FakeTools& tools, const fs::path& target,
                         bool copy_there) {
  const auto shortcuts = tools.calls("powershell");
  if (!copy_there) {
    EXPECT_TRUE(tools.calls().empty());
    return;
  }
  ASSERT_EQ(shortcuts.size(), 1u);
  EXPECT_NE(shortcuts[0].find("TargetPath='" + target.string() + "'"), std::string::npos)
      << shortcuts[0];
  EXPECT_FALSE(tools.calls("reg").empty());
}

class SelfCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir);
    fs::create_directories(temp / "bin");
  }

  test_support::TempFolder temp;
  const fs::path dir = temp / "install";
  const fs::path target = dir / COPY_NAME;
  const fs::path own = temp / "bin/setup.exe";
  const std::string program = test_bytes(1'000'000, 7);
};

TEST_F(SelfCopy, ThatRunsOutOfRoomLeavesTheEarlierCopyOrNone) {
  // The child may write no file beyond the limit: the copy fails after 300,000 bytes.
  struct Case {
    const char* name;
    std::optional<std::string> earlier;
    const char* limit;
    bool copied;
  };
  const Case cases[] = {
      {"over an earlier copy", "earlier copy", "300000", false},
      {"first install", std::nullopt, "300000", false},
      {"room enough", "earlier copy", "4000000", true},
  };
  write_bytes(own, program);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(target);
    if (c.earlier) write_bytes(target, *c.earlier);
    engine_test::FakeTools tools;

    test_support::ChildProcess child({ENGINE_FINISH_CHILD, dir.string(), own.string(), c.limit});
    const int status = child.wait();

    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(held_by(target, program), c.copied ? "the program" : held_by(c.earlier, program));
    EXPECT_EQ(others_in(dir), std::vector<std::string>{}) << "the temporary copy is removed";
    expect_links_follow(tools, target, c.copied || c.earlier);
  }
}

TEST_F(SelfCopy, OnAFullDiskLeavesTheEarlierCopyOrNone) {
  engine_test::SmallDisk disk(dir, "256k");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root; the file size limit case runs";
  write_bytes(own, program);
  const std::optional<std::string> earlier_copies[] = {"earlier copy", std::nullopt};
  for (const auto& earlier : earlier_copies) {
    SCOPED_TRACE(earlier ? "over an earlier copy" : "first install");
    fs::remove(target);
    if (earlier) write_bytes(target, *earlier);
    engine_test::FakeTools tools;

    finish_install(dir, own);

    EXPECT_EQ(held_by(target, program), held_by(earlier, program));
    EXPECT_EQ(others_in(dir), std::vector<std::string>{}) << "the temporary copy is removed";
    expect_links_follow(tools, target, earlier.has_value());
  }
}

// Holds the writing end of a FIFO that stands in for the program, so a child's copy stops
// wherever the test wants it to.
class FifoWriter {
 public:
  explicit FifoWriter(const fs::path& fifo) {
    // Non-blocking until the child opens the reading end, so a child that never starts fails.
    test_support::eventually(
        [&] {
          fd_.reset(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
          return static_cast<bool>(fd_);
        },
        20'000);
    if (fd_) ::fcntl(fd(), F_SETFL, 0);
  }
  bool is_open() const { return static_cast<bool>(fd_); }
  bool write_all(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd(), bytes.data(), bytes.size());
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

 private:
  int fd() const { return static_cast<int>(fd_.get()); }

  os::Handle fd_;
};

TEST_F(SelfCopy, KilledMidCopyLeavesTheEarlierCopyOrNoneAndTheNextRunCopies) {
  struct Case {
    const char* name;
    std::optional<std::string> earlier;
    std::size_t copied_before_kill;
  };
  const Case cases[] = {
      {"over an earlier copy, nothing copied yet", "earlier copy", 0},
      {"over an earlier copy, mid-way", "earlier copy", 400'000},
      {"first install, mid-way", std::nullopt, 400'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::remove(own);
    if (c.earlier) write_bytes(target, *c.earlier);
    ASSERT_EQ(::mkfifo(own.c_str(), 0755), 0);
    engine_test::FakeTools tools;

    test_support::ChildProcess child({ENGINE_FINISH_CHILD, dir.string(), own.string()});
    const fs::path partial = target.string() + "." + std::to_string(child.pid()) + ".tmp";
    {
      FifoWriter source(own);
      ASSERT_TRUE(source.is_open()) << "the child never opened the program";
      ASSERT_TRUE(source.write_all(std::string_view(program).substr(0, c.copied_before_kill)));
      // Generous: the child only has to drain a pipe, but the machine may be loaded.
      ASSERT_TRUE(test_support::eventually(
          [&] {
            std::error_code error;
            return fs::file_size(partial, error) == c.copied_before_kill && !error;
          },
          20'000))
          << "the child's copy never reached " << c.copied_before_kill << " bytes";
      ::kill(child.pid(), SIGKILL);
      const int status = child.wait();
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    }

    EXPECT_EQ(held_by(target, program), held_by(c.earlier, program));
    EXPECT_TRUE(read_bytes(partial) == program.substr(0, c.copied_before_kill))
        << "the killed copy holds the start of the program";
    EXPECT_TRUE(tools.calls().empty());

    // The next run, with the program whole again, copies it and links to it.
    fs::remove(own);
    write_bytes(own, program);
    finish_install(dir, own);
    EXPECT_EQ(held_by(target, program), "the program");
    EXPECT_EQ(others_in(dir), std::vector<std::string>{partial.filename().string()})
        << "only the killed run's temporary copy is left";
    expect_links_follow(tools, target, true);
  }
}

}  // namespace
}  // namespace engine
