// tasklist for exactly /FI "IMAGENAME eq <name>" /NH and /FI "PID eq <n>" /NH.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "tools/standins/process_table.hpp"

namespace {

struct Filter {
  bool by_pid = false;
  std::string image;
  std::uint64_t pid = 0;  // Windows' ids are unsigned 32-bit numbers
};

bool parse_filter(std::string_view text, Filter& filter) {
  constexpr std::string_view image_prefix = "IMAGENAME eq ";
  constexpr std::string_view pid_prefix = "PID eq ";
  if (text.starts_with(image_prefix) && text.size() > image_prefix.size()) {
    filter.image = text.substr(image_prefix.size());
    return true;
  }
  if (text.starts_with(pid_prefix)) {
    auto digits = text.substr(pid_prefix.size());
    auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), filter.pid);
    filter.by_pid = true;
    return !digits.empty() && failed == std::errc{} && end == digits.data() + digits.size();
  }
  return false;
}

// "12345" -> "12,345", as Windows groups the memory figure.
std::string grouped(std::uint64_t value) {
  std::string digits = std::to_string(value);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

// Windows' columns: image 25 left, PID 8 right, session name 16 left, session 11 right,
// memory 12 right.
void print_line(const std::string& image, std::uint32_t pid, std::uint64_t rss_kib) {
  std::printf("%-25s %8u %-16s %11d %12s\r\n", image.c_str(), static_cast<unsigned>(pid), "Console",
              1, (grouped(rss_kib) + " K").c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = standins::utf8_arguments(argc, argv);
  Filter filter;
  if (args.size() != 4 || args[1] != "/FI" || args[3] != "/NH" || !parse_filter(args[2], filter)) {
    std::fprintf(stderr,
                 "ERROR: Invalid argument/option - this stand-in takes only "
                 "/FI \"IMAGENAME eq <name>\" /NH or /FI \"PID eq <n>\" /NH.\r\n");
    return 1;
  }
  bool found = false;
  for (const auto& entry : standins::list_processes()) {
    std::string image = filter.by_pid ? (static_cast<std::uint64_t>(entry.pid) == filter.pid
                                             ? standins::image_name(entry)
                                             : "")
                                      : standins::matching_image_name(entry, filter.image);
    if (image.empty()) continue;
    if (!found) std::printf("\r\n");
    found = true;
    print_line(image, entry.pid, entry.rss_kib);
  }
  if (!found) std::printf("INFO: No tasks are running which match the specified criteria.\r\n");
  return 0;
}
