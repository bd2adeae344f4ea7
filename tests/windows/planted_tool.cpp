// Planted beside a program or in its working folder under a system tool's name: it does nothing
// but leave the mark "<its own file>.ran", so that a test sees that it was started.
#include "os/files.hpp"
#include "os/self.hpp"

int main() {
  auto own = os::own_executable_path();
  if (!own) return 1;
  auto mark = *own;
  mark += L".ran";
  return os::write_file(mark, "ran") ? 0 : 1;
}
