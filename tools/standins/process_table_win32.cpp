#include <windows.h>
// clang-format off
#include <fcntl.h>
#include <io.h>
#include <psapi.h>
#include <shellapi.h>
#include <tlhelp32.h>
// clang-format on

#include <cstdio>
#include <memory>

#include "os/handle_win32.hpp"
#include "os/local_memory_win32.hpp"
#include "os/self.hpp"
#include "os/utf16_win32.hpp"
#include "tools/standins/process_table.hpp"

namespace standins {
namespace {

// The working set in KiB, 0 when the process cannot be asked.
std::uint64_t working_set_kib(std::uint32_t pid) {
  const os::Handle process =
      os::adopt(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return 0;
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!::GetProcessMemoryInfo(os::native(process), &counters, sizeof counters)) return 0;
  return counters.WorkingSetSize / 1024;
}

}  // namespace

std::vector<ProcessEntry> list_processes() {
  std::vector<ProcessEntry> entries;
  const os::Handle snapshot = os::adopt(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return entries;
  const HANDLE raw = os::native(snapshot);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(raw, &entry); more; more = ::Process32NextW(raw, &entry)) {
    ProcessEntry listed;
    listed.pid = entry.th32ProcessID;
    listed.parent = entry.th32ParentProcessID;
    listed.comm = os::to_utf8(entry.szExeFile);
    listed.rss_kib = working_set_kib(entry.th32ProcessID);
    entries.push_back(std::move(listed));
  }
  return entries;
}

bool end_by_force(std::uint32_t pid) {
  const os::Handle process = os::adopt(::OpenProcess(PROCESS_TERMINATE, FALSE, pid));
  return process && ::TerminateProcess(os::native(process), 1);
}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  (void)::_setmode(::_fileno(stdout), _O_BINARY);
  (void)::_setmode(::_fileno(stderr), _O_BINARY);
  return os::utf8_arguments(argc, argv);
}

}  // namespace standins
