// taskkill for exactly /IM <name> /T /F: ends every process of that image name with its
// descendants, by force.
#include <cstdio>
#include <map>
#include <string_view>
#include <vector>

#include "os/self.hpp"
#include "tools/standins/process_table.hpp"

int main(int argc, char** argv) {
  const auto args = standins::utf8_arguments(argc, argv);
  if (args.size() != 5 || args[1] != "/IM" || args[3] != "/T" || args[4] != "/F" ||
      args[2].empty()) {
    std::fprintf(stderr,
                 "ERROR: Invalid argument/option - this stand-in takes only "
                 "/IM <name> /T /F.\r\n");
    return 1;
  }
  const std::uint32_t self = os::current_pid();
  auto processes = standins::list_processes();
  std::multimap<std::uint32_t, std::uint32_t> children;
  for (const auto& entry : processes) children.emplace(entry.parent, entry.pid);

  // Each victim with the process whose tree brought it in (0 for the matched ones).
  std::vector<std::pair<std::uint32_t, std::uint32_t>> victims;
  for (const auto& entry : processes) {
    if (entry.pid != self && !standins::matching_image_name(entry, args[2]).empty()) {
      victims.emplace_back(entry.pid, entry.parent);
    }
  }
  if (victims.empty()) {
    std::fprintf(stderr, "ERROR: The process \"%s\" not found.\r\n", args[2].c_str());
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
    if (standins::end_by_force(pid)) {
      std::printf(
          "SUCCESS: The process with PID %u (child process of PID %u) has been "
          "terminated.\r\n",
          static_cast<unsigned>(pid), static_cast<unsigned>(parent));
    } else {
      std::fprintf(stderr, "ERROR: The process with PID %u could not be terminated.\r\n",
                   static_cast<unsigned>(pid));
      ++failures;
    }
  }
  return failures == 0 ? 0 : 128;
}
