#include "os/self.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

TEST(Self, PidAndOwnPath) {
  EXPECT_EQ(os::current_pid(), static_cast<std::uint32_t>(::getpid()));
  auto path = os::own_executable_path();
  ASSERT_TRUE(path.has_value()) << path.error();
  EXPECT_TRUE(path->is_absolute());
  EXPECT_EQ(path->filename(), "os_tests");
}
