#pragma once
// The user's shell folders pointed elsewhere for a while, so that a test's writes, and a removal
// that should not have happened, stay inside the test's own folders. The profile itself cannot
// be moved this way.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/windows/win_support.hpp"

namespace win_test {

// One value of the per-user "User Shell Folders" key set to a folder until destroyed, then put
// back as it was (or deleted when there was none).
class ShellFolderRedirect {
 public:
  ShellFolderRedirect(std::wstring value_name, const std::filesystem::path& folder);
  ShellFolderRedirect(const ShellFolderRedirect&) = delete;
  ShellFolderRedirect& operator=(const ShellFolderRedirect&) = delete;
  ~ShellFolderRedirect();

 private:
  std::wstring value_name_;
  std::optional<std::wstring> saved_;
};

// Desktop, Documents, Downloads, Music, Pictures, Videos, Saved Games and both application-data
// folders as fresh, empty folders of a TempFolder, under their usual names.
class PrivateUserFolders {
 public:
  PrivateUserFolders();

  const std::filesystem::path& base() const { return base_.path(); }
  std::filesystem::path desktop() const { return base() / L"Desktop"; }
  std::filesystem::path documents() const { return base() / L"Documents"; }
  std::filesystem::path downloads() const { return base() / L"Downloads"; }
  std::filesystem::path roaming() const { return base() / L"AppData\\Roaming"; }

 private:
  test_support::TempFolder base_;  // first: the redirects end before it goes
  std::vector<std::unique_ptr<ShellFolderRedirect>> redirects_;
};

}  // namespace win_test
