#include "os/handle.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

namespace {

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

int open_null() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(Handle, ClosesItsDescriptorOnceWhateverOwnsItLast) {
  const int first = open_null();
  const int second = open_null();
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  {
    os::Handle owner(first);
    os::Handle moved(std::move(owner));
    EXPECT_FALSE(owner);
    owner = os::Handle(second);
    EXPECT_TRUE(is_open(first));
    EXPECT_TRUE(is_open(second));
    // Taking another value closes the one held before.
    moved = std::move(owner);
    EXPECT_FALSE(is_open(first));
    EXPECT_TRUE(is_open(second));
  }
  EXPECT_FALSE(is_open(second));
}

TEST(Handle, CloseReportsTheSystemErrorAndLetsGo) {
  const int fd = open_null();
  ASSERT_GE(fd, 0);
  os::Handle handle(fd);
  ASSERT_EQ(::close(fd), 0);  // closed behind its back
  const auto closed = handle.close();
  ASSERT_FALSE(closed);
  EXPECT_NE(closed.error().find("(os error 9)"), std::string::npos) << closed.error();
  EXPECT_FALSE(handle);
  EXPECT_TRUE(handle.close());
}

}  // namespace
