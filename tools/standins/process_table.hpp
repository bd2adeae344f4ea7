#pragma once
// The running processes (Linux: as /proc shows them; Windows: a Toolhelp snapshot), for the
// tasklist and taskkill stand-ins.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace standins {

struct ProcessEntry {
  std::uint32_t pid = 0;
  std::uint32_t parent = 0;
  std::string comm;        // the kernel's short name (Windows: the image file name)
  std::string argv0_name;  // the file name part of argv[0], empty when unknown
  std::uint64_t rss_kib = 0;
};

// Every live process; zombies count as ended, as they do on Windows.
std::vector<ProcessEntry> list_processes();

// The Windows image name of a process: argv[0]'s file name, else the kernel's name.
std::string image_name(const ProcessEntry& entry);
// Ends the process at once; false when it cannot be ended.
bool end_by_force(std::uint32_t pid);

// The program's arguments as UTF-8, argv[0] first (Windows: from the UTF-16 command line). On
// Windows it also puts the standard streams in binary mode, so "\r\n" stays as written.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// The process's own spelling of name (its kernel name or argv[0]'s file name), compared without
// regard to letter case as Windows does; empty when neither matches.
std::string matching_image_name(const ProcessEntry& entry, std::string_view name);

}  // namespace standins
