// engine-finish-child DIR OWN_PATH [FILE_SIZE_LIMIT]
// Runs the finishing steps of a run with OWN_PATH as the running program. With a limit, no file
// may grow beyond that many bytes: a longer write fails (EFBIG) as it would on a full disk.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/run.hpp"
#include "os/path_text.hpp"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: engine-finish-child DIR OWN_PATH [FILE_SIZE_LIMIT]\n");
    return 2;
  }
  if (argc == 4) {
    // Without this the write past the limit ends the process instead of failing.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = std::stoull(argv[3]);
    const rlimit file_size{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &file_size) != 0) return 3;
  }
  engine::finish_install(os::utf8_path(argv[1]), os::utf8_path(argv[2]));
  return 0;
}
