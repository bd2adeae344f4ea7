#include "user_env.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace shell_test {

UserEnv::UserEnv() : tools(temp_.path() / "tools") {
  for (const auto& folder : {home(), roaming(), local(), desktop(), temp()}) {
    std::filesystem::create_directories(folder);
  }
  env_.set("HOME", home().string());
  env_.set("XDG_CONFIG_HOME", roaming().string());
  env_.set("XDG_DATA_HOME", local().string());
  env_.set("XDG_DESKTOP_DIR", desktop().string());
  env_.set("XDG_RUNTIME_DIR", temp().string());
  env_.set("TMPDIR", temp().string());
  env_.set("PATH", tools.bin().string() + ":/usr/bin:/bin");
}

void UserEnv::write_settings(const std::string& bytes) const {
  std::filesystem::create_directories(settings_file().parent_path());
  std::ofstream(settings_file(), std::ios::binary) << bytes;
}

void UserEnv::prepend_path(const std::filesystem::path& folder) {
  const char* old = std::getenv("PATH");
  env_.set("PATH", folder.string() + ":" + (old ? old : ""));
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace shell_test
