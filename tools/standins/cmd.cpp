// cmd for exactly one raw tail: /D /V:OFF /C timeout /t N /nobreak >nul & rd /s /q "folder".
// The line is read the way cmd.exe reads it where that decides what gets removed: first every
// %NAME% is replaced from the environment, once (a value is not read for "%" again); then,
// outside double quotes, "&" ends a command and "^" takes the next character as it is. So a line
// that would expand or split on Windows does so here too. Every other form is refused.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "os/ascii_text.hpp"
#include "os/environment.hpp"
#include "os/error.hpp"
#include "os/path_text.hpp"

namespace {

// cmd's own variables, used when the environment has none of that name.
std::optional<std::string> dynamic_variable(std::string_view name) {
  if (os::equal_ignoring_ascii_case(name, "CD")) {
    std::error_code error;
    return os::path_utf8(std::filesystem::current_path(error));
  }
  return std::nullopt;
}

bool is_unsupported_dynamic(std::string_view name) {
  for (std::string_view known : {"DATE", "TIME", "RANDOM", "ERRORLEVEL", "CMDEXTVERSION",
                                 "CMDCMDLINE", "HIGHESTNUMANODENUMBER", "__CD__", "__APPDIR__"}) {
    if (os::equal_ignoring_ascii_case(name, known)) return true;
  }
  return false;
}

// The command line's percent expansion: %NAME% of a defined variable becomes its value; any
// other "%" stays, and the scan goes on from the closing "%", which may open the next name.
std::optional<std::string> expand(std::string_view line) {
  std::string out;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] != '%') {
      out += line[i++];
      continue;
    }
    const auto close = line.find('%', i + 1);
    if (close == std::string_view::npos) {
      out += line.substr(i);
      break;
    }
    const std::string_view name = line.substr(i + 1, close - i - 1);
    auto value = name.empty() ? std::nullopt : os::environment_variable(name);
    if (!value && !name.empty()) value = dynamic_variable(name);
    // Substring and replacement forms (%NAME:~0,2%) and the other dynamic names are not
    // modelled: refuse rather than read them differently from Windows.
    const auto colon = name.find(':');
    if (!value && colon != std::string_view::npos &&
        os::environment_variable(name.substr(0, colon))) {
      return std::nullopt;
    }
    if (!value && is_unsupported_dynamic(name)) return std::nullopt;
    if (value) {
      out += *value;
      i = close + 1;
    } else {
      out += line.substr(i, close - i);
      i = close;
    }
  }
  return out;
}

struct Command {
  std::vector<std::string> words;  // double quotes kept, "^" escapes resolved
  std::vector<std::string> output_targets;
};

bool is_delimiter(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '='; }

// Splits the expanded line into commands at "&" outside quotes. Pipes, conditional chains,
// blocks, input and appending or numbered redirections are refused.
std::optional<std::vector<Command>> split_commands(std::string_view line) {
  std::vector<Command> commands(1);
  std::string word;
  bool quoted = false;
  bool redirecting = false;  // the next word is the target of ">"
  auto end_word = [&] {
    if (word.empty()) return;
    auto& command = commands.back();
    (redirecting ? command.output_targets : command.words).push_back(std::move(word));
    word.clear();
    redirecting = false;
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\n' || c == '\r') return std::nullopt;
    if (quoted) {
      word += c;
      if (c == '"') quoted = false;
      continue;
    }
    switch (c) {
      case '"':
        quoted = true;
        word += c;
        break;
      case '^':
        if (i + 1 == line.size()) return std::nullopt;
        word += line[++i];
        break;
      case '&':
        if (i + 1 < line.size() && line[i + 1] == '&') return std::nullopt;
        end_word();
        if (redirecting) return std::nullopt;
        commands.emplace_back();
        break;
      case '>':
        if (word.size() == 1 && word[0] >= '0' && word[0] <= '9') return std::nullopt;
        if (i + 1 < line.size() && line[i + 1] == '>') return std::nullopt;
        end_word();
        if (redirecting) return std::nullopt;
        redirecting = true;
        break;
      case '<':
      case '|':
      case '(':
      case ')':
        return std::nullopt;
      default:
        if (is_delimiter(c)) {
          end_word();
        } else {
          word += c;
        }
    }
  }
  if (quoted) return std::nullopt;
  end_word();
  if (redirecting) return std::nullopt;
  return commands;
}

bool words_are(const std::vector<std::string>& words, std::size_t from,
               std::initializer_list<std::string_view> expected) {
  if (words.size() < from + expected.size()) return false;
  std::size_t i = from;
  for (auto word : expected) {
    if (!os::equal_ignoring_ascii_case(words[i++], word)) return false;
  }
  return true;
}

struct Removal {
  int seconds = 0;
  std::string folder;
};

std::optional<Removal> parse(std::string_view tail) {
  // The program's switches, in its order: no AutoRun, no delayed expansion, then the line.
  constexpr std::string_view SWITCHES = "/D /V:OFF /C ";
  if (tail.size() < SWITCHES.size() ||
      !os::equal_ignoring_ascii_case(tail.substr(0, SWITCHES.size()), SWITCHES)) {
    return std::nullopt;
  }
  const auto expanded = expand(tail.substr(SWITCHES.size()));
  if (!expanded) return std::nullopt;
  const auto commands = split_commands(*expanded);
  if (!commands || commands->size() != 2) return std::nullopt;

  const Command& wait = (*commands)[0];
  Removal removal;
  if (wait.words.size() != 4 || !words_are(wait.words, 0, {"timeout", "/t"}) ||
      !words_are(wait.words, 3, {"/nobreak"}) || wait.output_targets.size() != 1 ||
      !os::equal_ignoring_ascii_case(wait.output_targets[0], "nul")) {
    return std::nullopt;
  }
  const std::string& count = wait.words[2];
  auto [end, failed] = std::from_chars(count.data(), count.data() + count.size(), removal.seconds);
  if (failed != std::errc{} || end != count.data() + count.size() || removal.seconds < 0) {
    return std::nullopt;
  }

  const Command& rd = (*commands)[1];
  if (rd.words.size() != 4 || !rd.output_targets.empty() ||
      !(words_are(rd.words, 0, {"rd"}) || words_are(rd.words, 0, {"rmdir"})) ||
      !words_are(rd.words, 1, {"/s", "/q"})) {
    return std::nullopt;
  }
  // rd drops the quotes from its path; Windows takes "\" for a separator.
  for (const char c : rd.words[3]) {
    if (c != '"') removal.folder += c == '\\' ? '/' : c;
  }
  if (removal.folder.empty()) return std::nullopt;
  return removal;
}

}  // namespace

int main(int argc, char** argv) {
  const auto removal = argc == 2 ? parse(argv[1]) : std::nullopt;
  if (!removal) {
    std::fputs(
        "This cmd stand-in runs only: /D /V:OFF /C timeout /t N /nobreak >nul & rd /s /q "
        "\"folder\"\n",
        stderr);
    return 1;
  }
  // A stand-in run by tests must never wipe the whole file system.
  std::error_code error;
  if (std::filesystem::weakly_canonical(removal->folder, error) == "/") {
    std::fputs("The stand-in refuses to remove the root folder.\n", stderr);
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(removal->seconds));
  if (!std::filesystem::is_directory(removal->folder, error)) {
    std::fputs("The system cannot find the file specified.\n", stderr);
    return 2;
  }
  std::filesystem::remove_all(removal->folder, error);
  if (error) {
    std::fprintf(stderr, "%s\n", os::system_error_text(error.value()).c_str());
    return 1;
  }
  return 0;
}
