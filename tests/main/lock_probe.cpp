// Test program: waits for a go file, takes the instance lock, holds it until a done file shows up,
// releases it.
// Exit status 0 when it acquired the lock, 3 when it was refused.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "main/instance_lock.hpp"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::filesystem::path go = argv[1];
  const std::filesystem::path done = argv[2];
  const auto start = std::chrono::steady_clock::now();
  while (!std::filesystem::exists(go)) {
    if (std::chrono::steady_clock::now() > start + std::chrono::seconds(20)) return 2;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto lock = shell::acquire_instance_lock();
  if (!lock) return 3;
  // Held until the test has heard from every other copy, however slow the machine: releasing
  // early would let a late copy in and look like a second winner. The limit only ends an orphan.
  while (!std::filesystem::exists(done) &&
         std::chrono::steady_clock::now() < start + std::chrono::minutes(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  shell::release_instance_lock(*lock);
  return 0;
}
