// The one owner of Windows handles.
#include <gtest/gtest.h>

#include "os/handle_win32.hpp"

namespace {

// GetHandleInformation fails on a closed handle, so this tells whether a close happened.
bool is_open(HANDLE handle) {
  DWORD flags = 0;
  return ::GetHandleInformation(handle, &flags) != 0;
}

HANDLE new_event() { return ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }

// Both Win32 failure values must adopt to an empty handle.
TEST(WindowsHandle, BothFailureValuesAreNoHandleAndNameNoProcess) {
  for (HANDLE failed : {HANDLE(nullptr), INVALID_HANDLE_VALUE}) {
    const os::Handle handle = os::adopt(failed);
    EXPECT_FALSE(handle);
    // -1 would be the current process to every call it reached.
    EXPECT_EQ(os::native(handle), nullptr);
  }
}

// After the move, first has one owner. Move-assigning onto moved closes first right away, and
// second closes when the scope ends.
TEST(WindowsHandle, ClosedOnceByItsLastOwner) {
  const HANDLE first = new_event();
  const HANDLE second = new_event();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  {
    os::Handle owner = os::adopt(first);
    os::Handle moved(std::move(owner));
    EXPECT_EQ(os::native(moved), first);
    owner = os::adopt(second);
    moved = std::move(owner);
    EXPECT_FALSE(is_open(first));
    EXPECT_TRUE(is_open(second));
  }
  EXPECT_FALSE(is_open(second));
}

}  // namespace
