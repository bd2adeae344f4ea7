#include "os/error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

TEST(SystemErrorText, IsMessageThenNumber) {
  EXPECT_EQ(os::system_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os::system_error_text(EACCES), "Permission denied (os error 13)");
  EXPECT_EQ(os::system_error_text(ENOSPC), "No space left on device (os error 28)");
  errno = EEXIST;
  EXPECT_EQ(os::last_error_text(), "File exists (os error 17)");
}
