#include "main/process_entry.hpp"
#include "os/fatal.hpp"
#include "os/library.hpp"
#include "os/windowed.hpp"

int main(int argc, char** argv) {
  // Before anything else can load a library: none may come from the program's folder.
  const auto system_only = os::load_libraries_from_system_folder_only();
  os::prepare_windowed_process();
  if (!system_only) os::fatal_error("the library search could not be limited", system_only.error());
  shell::end_process(shell::run_main({argv, argv + argc}, shell::program_entry_parts()));
}
