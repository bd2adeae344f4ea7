#include "main/process_entry.hpp"
#include "os/windowed.hpp"

int main(int argc, char** argv) {
  os::report_runtime_errors_on_stderr();
  shell::end_process(shell::run_main({argv, argv + argc}, shell::program_entry_parts()));
}
