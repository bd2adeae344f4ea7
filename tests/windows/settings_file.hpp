#pragma once
// The settings file as the uninstall tests give it to the program.
#include <string>

namespace win_test {

// Writes the settings file with this "installDir".
void store_install_dir(const std::string& folder);

}  // namespace win_test
