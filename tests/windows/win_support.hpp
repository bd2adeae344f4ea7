#pragma once
// Helpers of the Windows suites: a fresh folder, the test program's own folder, wide-path text.
#include <filesystem>
#include <string>
#include <string_view>

namespace win_test {

// A fresh folder under the system's temp folder, removed with its content when the test ends.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::wstring_view name) const { return path_ / name; }
  // The folder's text as the program keeps it (UTF-8).
  std::string text() const;

 private:
  std::filesystem::path path_;
};

// The folder of the running test program, where the other Windows-built programs lie.
std::filesystem::path own_folder();

std::string utf8(const std::filesystem::path& path);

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
