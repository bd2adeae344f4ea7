#include <signal.h>

#include <charconv>
#include <filesystem>
#include <system_error>

#include "os/files.hpp"
#include "os/path_text.hpp"
#include "os/self.hpp"
#include "tools/standins/process_table.hpp"

namespace standins {
namespace {

std::string file_name_part(std::string_view path) {
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// /proc/<pid>/stat: "pid (comm) state ppid ..."; comm may hold spaces and parentheses.
bool read_stat(const std::filesystem::path& folder, ProcessEntry& entry) {
  auto stat = os::read_file(folder / "stat");
  if (!stat) return false;
  auto open = stat->find('(');
  auto close = stat->rfind(')');
  if (open == std::string::npos || close == std::string::npos || close + 4 >= stat->size()) {
    return false;
  }
  entry.comm = stat->substr(open + 1, close - open - 1);
  char state = (*stat)[close + 2];
  if (state == 'Z' || state == 'X') return false;
  const char* first = stat->data() + close + 4;
  std::from_chars(first, stat->data() + stat->size(), entry.parent);
  return true;
}

std::uint64_t read_rss_kib(const std::filesystem::path& folder) {
  auto status = os::read_file(folder / "status");
  if (!status) return 0;
  auto at = status->find("VmRSS:");
  if (at == std::string::npos) return 0;
  auto digits = status->find_first_of("0123456789", at);
  std::uint64_t kib = 0;
  if (digits != std::string::npos) {
    std::from_chars(status->data() + digits, status->data() + status->size(), kib);
  }
  return kib;
}

}  // namespace

std::vector<ProcessEntry> list_processes() {
  std::vector<ProcessEntry> entries;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = os::path_utf8(item.path().filename());
    ProcessEntry entry;
    auto [end, failed] = std::from_chars(name.data(), name.data() + name.size(), entry.pid);
    if (failed != std::errc{} || end != name.data() + name.size()) continue;
    // A process may end while it is being read; it then simply is not listed.
    if (!read_stat(item.path(), entry)) continue;
    if (auto cmdline = os::read_file(item.path() / "cmdline"); cmdline && !cmdline->empty()) {
      entry.argv0_name = file_name_part(cmdline->c_str());
    }
    entry.rss_kib = read_rss_kib(item.path());
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool end_by_force(std::uint32_t pid) { return ::kill(static_cast<pid_t>(pid), SIGKILL) == 0; }

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  return os::utf8_arguments(argc, argv);
}

}  // namespace standins
