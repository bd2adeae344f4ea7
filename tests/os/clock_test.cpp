#include "os/clock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>

#include "os/files.hpp"
#include "tests/support/temp_folder.hpp"

TEST(Clock, SystemTimeIsUnixEpochIn100ns) {
  std::int64_t before = static_cast<std::int64_t>(std::time(nullptr)) * 10'000'000;
  std::int64_t now = os::system_time_100ns();
  EXPECT_GE(now, before);
  EXPECT_LT(now, before + 20'000'000);
}

TEST(Clock, LastWriteTimeOfFile) {
  test_support::TempFolder temp;
  auto file = temp / "f";
  ASSERT_TRUE(os::write_file(file, "x"));
  timespec times[2] = {{1'700'000'000, 123'456'700}, {1'700'000'000, 123'456'700}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(os::last_write_time_100ns(file), 17'000'000'001'234'567);

  auto missing = os::last_write_time_100ns(temp / "missing");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}
