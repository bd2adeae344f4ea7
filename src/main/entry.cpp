#include "main/process_entry.hpp"

int main(int argc, char** argv) {
  shell::end_process(shell::run_main({argv, argv + argc}, shell::program_entry_parts()));
}
