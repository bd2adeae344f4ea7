// taskkill for exactly /IM <name> /T /F: ends every process of that image name with its
// descendants, by force.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string_view>
#include <vector>

#include "tools/standins/process_table.hpp"

int main(int argc, char** argv) {
  if (argc != 5 || std::string_view(argv[1]) != "/IM" || std::string_view(argv[3]) != "/T" ||
      std::string_view(argv[4]) != "/F" || argv[2][0] == '\0') {
    std::fprintf(stderr,
                 "ERROR: Invalid argument/option - this stand-in takes only "
                 "/IM <name> /T /F.\r\n");
    return 1;
  }
  const pid_t self = ::getpid();
  auto processes = standins::list_processes();
  std::multimap<pid_t, pid_t> children;
  for (const auto& entry : processes) children.emplace(entry.parent, entry.pid);

  // Each victim with the process whose tree brought it in (0 for the matched ones).
  std::vector<std::pair<pid_t, pid_t>> victims;
  for (const auto& entry : processes) {
    if (entry.pid != self && !standins::matching_image_name(entry, argv[2]).empty()) {
      victims.emplace_back(entry.pid, entry.parent);
    }
  }
  if (victims.empty()) {
    std::fprintf(stderr, "ERROR: The process \"%s\" not found.\r\n", argv[2]);
    return 128;
  }
  // The whole tree is collected before anything ends, so reparented children are not missed.
  for (std::size_t i = 0; i < victims.size(); ++i) {
    auto [first, last] = children.equal_range(victims[i].first);
    for (auto it = first; it != last; ++it) {
      bool known = false;
      for (const auto& victim : victims) known = known || victim.first == it->second;
      if (!known && it->second != self) victims.emplace_back(it->second, victims[i].first);
    }
  }
  int failures = 0;
  for (const auto& [pid, parent] : victims) {
    if (::kill(pid, SIGKILL) == 0) {
      std::printf(
          "SUCCESS: The process with PID %d (child process of PID %d) has been "
          "terminated.\r\n",
          static_cast<int>(pid), static_cast<int>(parent));
    } else {
      std::fprintf(stderr, "ERROR: The process with PID %d could not be terminated.\r\n",
                   static_cast<int>(pid));
      ++failures;
    }
  }
  return failures == 0 ? 0 : 128;
}
