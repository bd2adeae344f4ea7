// cmd for exactly one raw tail: /C timeout /t N /nobreak >nul & rd /s /q "folder".
// Nothing in it is expanded: a "%" stays as it is.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <thread>

#include "os/error.hpp"

namespace {

struct Removal {
  int seconds = 0;
  std::string_view folder;
};

bool parse(std::string_view line, Removal& removal) {
  constexpr std::string_view head = "/C timeout /t ";
  constexpr std::string_view middle = " /nobreak >nul & rd /s /q \"";
  if (!line.starts_with(head)) return false;
  line.remove_prefix(head.size());
  auto [end, failed] = std::from_chars(line.data(), line.data() + line.size(), removal.seconds);
  if (failed != std::errc{} || end == line.data() || removal.seconds < 0) return false;
  line.remove_prefix(static_cast<std::size_t>(end - line.data()));
  if (!line.starts_with(middle) || !line.ends_with('"')) return false;
  line.remove_prefix(middle.size());
  line.remove_suffix(1);
  removal.folder = line;
  return !line.empty() && line.find('"') == std::string_view::npos;
}

}  // namespace

int main(int argc, char** argv) {
  Removal removal;
  if (argc != 2 || !parse(argv[1], removal)) {
    std::fputs("This cmd stand-in runs only: /C timeout /t N /nobreak >nul & rd /s /q \"folder\"\n",
               stderr);
    return 1;
  }
  // A stand-in run by tests must never wipe the whole file system.
  std::error_code error;
  if (std::filesystem::weakly_canonical(removal.folder, error) == "/") {
    std::fputs("The stand-in refuses to remove the root folder.\n", stderr);
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(removal.seconds));
  if (!std::filesystem::is_directory(removal.folder, error)) {
    std::fputs("The system cannot find the file specified.\n", stderr);
    return 2;
  }
  std::filesystem::remove_all(removal.folder, error);
  if (error) {
    std::fprintf(stderr, "%s\n", os::system_error_text(error.value()).c_str());
    return 1;
  }
  return 0;
}
