#pragma once
// The running processes as /proc shows them, for the tasklist and taskkill stand-ins.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace standins {

struct ProcessEntry {
  pid_t pid = 0;
  pid_t parent = 0;
  std::string comm;        // the kernel's short name
  std::string argv0_name;  // the file name part of argv[0], empty when unknown
  std::uint64_t rss_kib = 0;
};

// Every live process; zombies count as ended, as they do on Windows.
std::vector<ProcessEntry> list_processes();

// The Windows image name of a process: argv[0]'s file name, else the kernel's name.
std::string image_name(const ProcessEntry& entry);
// The process's own spelling of name (its kernel name or argv[0]'s file name), compared without
// regard to letter case as Windows does; empty when neither matches.
std::string matching_image_name(const ProcessEntry& entry, std::string_view name);

}  // namespace standins
