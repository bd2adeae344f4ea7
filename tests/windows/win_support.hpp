#pragma once
// Helpers of the Windows suites: the test program's own folder, other names of a path, wide-path
// text.
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/temp_folder.hpp"

namespace win_test {

// The folder of the running test program, where the other Windows-built programs lie.
std::filesystem::path own_folder();

std::string utf8(const std::filesystem::path& path);

// The path's short 8.3 form, or the path itself when the system gives none.
std::filesystem::path short_name(const std::filesystem::path& path);

// ASCII letters in upper case: the same name to Windows, another text.
std::wstring upper(std::wstring text);

// Runs the Windows-built program with "--uninstall" and returns its exit code, -1 if it could
// not start; by default nolt-bootstrapper.exe, in this program's working folder.
int run_uninstall();
int run_uninstall(const std::filesystem::path& program,
                  const std::filesystem::path& working_folder);

// The uninstall's removal runs detached; a loaded machine may take long to start cmd under Wine.
bool gone_within_a_minute(const std::filesystem::path& folder);

// The text as the inside of a JSON string: backslashes and quotes escaped.
std::string json_text(const std::string& text);

}  // namespace win_test
