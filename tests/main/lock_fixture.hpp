#pragma once
// A fresh user with its own temp folder, the lock file's path there and a tasklist fake.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "os/self.hpp"
#include "user_env.hpp"

namespace shell {

using namespace std::chrono_literals;

class LockTest : public ::testing::Test {
 public:
  shell_test::UserEnv user;
  std::filesystem::path lock = user.temp() / "nolt-bootstrapper.lock";
  std::string own_pid_line = std::to_string(os::current_pid()) + "\n";

  void write_lock(const std::string& bytes, std::chrono::seconds age = 0s) {
    std::ofstream(lock, std::ios::binary) << bytes;
    std::filesystem::last_write_time(lock, std::filesystem::file_time_type::clock::now() - age);
  }
  // tasklist lists the id when /proc knows it.
  void add_live_tasklist() {
    user.tools.add("tasklist",
                   "n=${2#PID eq }; [ -d /proc/$n ] && echo \"fake.exe  $n Console  1  1.024 K\"\n"
                   "exit 0");
  }
};

}  // namespace shell
