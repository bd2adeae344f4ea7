#include "main/process_entry.hpp"
#include "os/windowed.hpp"

int main(int argc, char** argv) {
  os::prepare_windowed_process();
  shell::end_process(shell::run_main({argv, argv + argc}, shell::program_entry_parts()));
}
