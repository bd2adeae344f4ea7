// bench-stat-loop LIST: the bare cost of the up-to-date check's file queries, one stat() per path
// listed in LIST (one a line); prints how many paths were found.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench-stat-loop LIST\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  std::string path;
  unsigned long found = 0;
  struct stat info {};
  while (std::getline(list, path)) {
    if (::stat(path.c_str(), &info) == 0) ++found;
  }
  std::printf("%lu\n", found);
  return 0;
}
