#pragma once
// One fresh, fake user for a test: home, known folders, temp folder and a PATH that starts with
// the test's fake tools. The real user's folders are never touched.
#include <filesystem>
#include <string>

#include "script_tools.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_folder.hpp"

namespace shell_test {

class UserEnv {
  // First, so the fakes below can live in the fresh folder.
  test_support::TempFolder temp_;
  test_support::ScopedEnv env_;

 public:
  UserEnv();

  const std::filesystem::path& root() const { return temp_.path(); }
  std::filesystem::path home() const { return root() / "home"; }
  std::filesystem::path roaming() const { return home() / ".config"; }
  std::filesystem::path local() const { return home() / ".local/share"; }
  std::filesystem::path desktop() const { return home() / "Desktop"; }
  std::filesystem::path temp() const { return root() / "run"; }
  std::filesystem::path settings_file() const {
    return roaming() / "NoltBootstrapper" / "config.json";
  }

  // Writes the settings file with exactly these bytes.
  void write_settings(const std::string& bytes) const;
  // Puts another folder first on PATH, before the fakes.
  void prepend_path(const std::filesystem::path& folder);

  ScriptTools tools;
};

// The whole content of a file, or "<missing>".
std::string file_text(const std::filesystem::path& path);

}  // namespace shell_test
