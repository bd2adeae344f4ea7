// fetch-probe URL: one GET with the build's own roots. Writes "ok <status> <final url>" and a
// line feed, then the decoded body; or "error: <text>". A failed body read adds a line
// "read error: <text>". Exit status 0 for a complete response, else 1.
#include <cstdio>
#include <vector>

#include "net/http_client.hpp"
#include "os/library.hpp"

int main(int argc, char** argv) {
  // As the program does: no library from the probe's own folder.
  if (auto system_only = os::load_libraries_from_system_folder_only(); !system_only) {
    std::printf("error: %s\n", system_only.error().c_str());
    return 1;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: fetch-probe URL\n");
    return 2;
  }
  auto response = net::get(argv[1]);
  if (!response) {
    std::printf("error: %s\n", response.error().c_str());
    return 1;
  }
  std::printf("ok %d %s\n", response->status(), response->final_url().c_str());
  std::vector<char> buffer(64 * 1024);
  while (true) {
    const auto got = response->read(buffer);
    if (!got) {
      std::printf("\nread error: %s\n", got.error().c_str());
      return 1;
    }
    if (*got == 0) return 0;
    std::fwrite(buffer.data(), 1, *got, stdout);
  }
}
