// powershell for exactly -NoProfile -Command <the WScript.Shell shortcut script>; the shortcut is
// written as a small text file holding its four properties as key=value lines.
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "os/ascii_text.hpp"
#include "os/files.hpp"
#include "os/path_text.hpp"
#include "tools/standins/process_table.hpp"

namespace {

// PowerShell takes the apostrophe and the four typographic single quotes as quote characters.
std::size_t quote_length(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  if (text[at] == '\'') return 1;
  static constexpr std::array<std::string_view, 4> typographic = {"\u2018", "\u2019", "\u201A",
                                                                  "\u201B"};
  for (auto quote : typographic) {
    if (text.substr(at).starts_with(quote)) return quote.size();
  }
  return 0;
}

class ScriptReader {
 public:
  explicit ScriptReader(std::string_view script) : script_(script) {}

  bool literal(std::string_view expected) {
    if (!script_.substr(at_).starts_with(expected)) return false;
    at_ += expected.size();
    return true;
  }

  // A single-quoted string; a doubled quote character stands for one.
  std::optional<std::string> quoted() {
    std::size_t length = quote_length(script_, at_);
    if (length == 0) return std::nullopt;
    at_ += length;
    std::string text;
    while (at_ < script_.size()) {
      length = quote_length(script_, at_);
      if (length == 0) {
        text += script_[at_++];
        continue;
      }
      std::size_t next = quote_length(script_, at_ + length);
      if (next == 0) {
        at_ += length;
        return text;
      }
      text += script_.substr(at_, length);
      at_ += length + next;
    }
    return std::nullopt;
  }

  bool at_end() const { return at_ == script_.size(); }

 private:
  std::string_view script_;
  std::size_t at_ = 0;
};

struct Shortcut {
  std::string path;
  std::string target;
  std::string working_directory;
  std::string icon_location;
  std::string description;
};

std::optional<Shortcut> parse_script(std::string_view script) {
  ScriptReader reader(script);
  Shortcut shortcut;
  const std::pair<std::string_view, std::string*> steps[] = {
      {"$s=(New-Object -ComObject WScript.Shell).CreateShortcut(", &shortcut.path},
      {"); $s.TargetPath=", &shortcut.target},
      {"; $s.WorkingDirectory=", &shortcut.working_directory},
      {"; $s.IconLocation=", &shortcut.icon_location},
      {"; $s.Description=", &shortcut.description},
  };
  for (const auto& [literal, field] : steps) {
    if (!reader.literal(literal)) return std::nullopt;
    auto text = reader.quoted();
    if (!text) return std::nullopt;
    *field = *text;
  }
  if (!reader.literal("; $s.Save()") || !reader.at_end()) return std::nullopt;
  return shortcut;
}

bool ends_with_lnk(std::string_view path) {
  if (path.size() < 4) return false;
  return os::equal_ignoring_ascii_case(path.substr(path.size() - 4), ".lnk");
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = standins::utf8_arguments(argc, argv);
  std::optional<Shortcut> shortcut;
  if (args.size() == 4 && args[1] == "-NoProfile" && args[2] == "-Command") {
    shortcut = parse_script(args[3]);
  }
  if (!shortcut) {
    std::fputs("This powershell stand-in runs only the desktop shortcut script.\n", stderr);
    return 1;
  }
  if (!ends_with_lnk(shortcut->path)) {
    std::fputs("The shortcut pathname must end with .lnk or .url.\n", stderr);
    return 1;
  }
  std::string content = "TargetPath=" + shortcut->target + "\n" +
                        "WorkingDirectory=" + shortcut->working_directory + "\n" +
                        "IconLocation=" + shortcut->icon_location + "\n" +
                        "Description=" + shortcut->description + "\n";
  if (auto written = os::write_file(os::utf8_path(shortcut->path), content); !written) {
    std::fprintf(stderr, "Unable to save shortcut \"%s\": %s\n", shortcut->path.c_str(),
                 written.error().c_str());
    return 1;
  }
  return 0;
}
