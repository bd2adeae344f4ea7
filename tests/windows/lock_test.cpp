// The single-instance lock under Wine: exclusive create, the holder asked through the tasklist
// stand-in of the test build, takeover of an abandoned or stale lock.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>

#include "main/instance_lock.hpp"
#include "os/clock.hpp"
#include "os/file_lock.hpp"
#include "os/files.hpp"
#include "os/path_text.hpp"
#include "os/self.hpp"
#include "tests/windows/win_support.hpp"

namespace {

// Points the temp folder, and so the lock, at a fresh folder for one test.
class PrivateTemp {
 public:
  PrivateTemp() {
    const wchar_t* own = _wgetenv(L"TMP");
    saved_ = own ? std::optional<std::wstring>(own) : std::nullopt;
    ::SetEnvironmentVariableW(L"TMP", folder_.path().c_str());
  }
  ~PrivateTemp() { ::SetEnvironmentVariableW(L"TMP", saved_ ? saved_->c_str() : nullptr); }
  const test_support::TempFolder& folder() const { return folder_; }

 private:
  test_support::TempFolder folder_;
  std::optional<std::wstring> saved_;
};

std::string content(const std::filesystem::path& path) {
  auto text = os::read_file(path);
  return text ? *text : "<" + text.error() + ">";
}

void set_last_write(const std::filesystem::path& path, std::int64_t time) {
  HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME value{static_cast<DWORD>(time & 0xFFFFFFFF), static_cast<DWORD>(time >> 32)};
  EXPECT_TRUE(::SetFileTime(file, nullptr, nullptr, &value));
  ::CloseHandle(file);
}

// The id of a process that has ended: a child that ran and exited.
std::uint32_t ended_pid() {
  // The OS layer hands out no child ids; this child is started directly.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  std::wstring line = L"cmd /C exit";
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
    return 0;
  }
  ::WaitForSingleObject(info.hProcess, INFINITE);
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  return info.dwProcessId;
}

TEST(WindowsLock, FirstStartTakesItAndASecondIsRefusedWhileTheHolderRuns) {
  PrivateTemp temp;
  const auto lock = shell::acquire_instance_lock();
  ASSERT_TRUE(lock.has_value());
  EXPECT_EQ(win_test::utf8(*lock), temp.folder().text() + "\\nolt-bootstrapper.lock");
  EXPECT_EQ(content(*lock), std::to_string(os::current_pid()) + "\n");
  // The holder (this process) is alive: tasklist lists it.
  EXPECT_FALSE(shell::acquire_instance_lock().has_value());
  EXPECT_EQ(content(*lock), std::to_string(os::current_pid()) + "\n");
  shell::release_instance_lock(*lock);
  EXPECT_FALSE(std::filesystem::exists(*lock));
}

TEST(WindowsLock, AnEndedHoldersLockIsTakenOver) {
  PrivateTemp temp;
  const std::uint32_t gone = ended_pid();
  ASSERT_NE(gone, 0u);
  const auto path = shell::lock_file_path();
  ASSERT_TRUE(os::write_file(path, std::to_string(gone) + "\n"));
  const auto lock = shell::acquire_instance_lock();
  ASSERT_TRUE(lock.has_value());
  EXPECT_EQ(content(*lock), std::to_string(os::current_pid()) + "\n");
  shell::release_instance_lock(*lock);
}

TEST(WindowsLock, AStaleLockIsTakenOverEvenWithALiveHolder) {
  PrivateTemp temp;
  const auto path = shell::lock_file_path();
  // A live holder: this very process; only the age decides.
  ASSERT_TRUE(os::write_file(path, std::to_string(os::current_pid()) + "\n"));
  set_last_write(path, os::system_time_100ns() - 30 * 10'000'000ll);
  EXPECT_FALSE(shell::acquire_instance_lock().has_value()) << "30 s old is not stale";
  set_last_write(path, os::system_time_100ns() - 61 * 10'000'000ll);
  const auto lock = shell::acquire_instance_lock();
  ASSERT_TRUE(lock.has_value());
  shell::release_instance_lock(*lock);
}

// A second handle's lock conflicts as another process's does: while it keeps the takeover guard,
// an abandoned lock file stays and the start is refused once its patience is spent.
TEST(WindowsLock, AGuardKeptElsewhereRefusesTheStartInTime) {
  PrivateTemp temp;
  const auto path = shell::lock_file_path();
  const auto guard = os::lock_file(path.parent_path() / os::utf8_path(shell::LOCK_GUARD_FILE_NAME),
                                   std::chrono::milliseconds{0});
  ASSERT_TRUE(guard) << guard.error();
  const std::uint32_t gone = ended_pid();
  ASSERT_NE(gone, 0u);
  const std::string abandoned = std::to_string(gone) + "\n";
  ASSERT_TRUE(os::write_file(path, abandoned));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(shell::acquire_instance_lock().has_value());
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(content(path), abandoned);
  EXPECT_GE(took, shell::LOCK_GUARD_PATIENCE);
}

}  // namespace
