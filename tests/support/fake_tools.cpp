#include "tests/support/fake_tools.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "os/files.hpp"

namespace test_support {
namespace {

void write(const std::filesystem::path& path, const std::string& text) {
  if (!os::write_file(path, text)) throw std::runtime_error("cannot write " + path.string());
}

// A record: name, the three stream links, the argument count, the arguments; each ends in NUL.
// Forks are slow on some machines, so the script uses shell built-ins wherever it can.
constexpr const char* SCRIPT = R"(#!/bin/sh
PATH=/usr/bin:/bin
here=${0%/*}; name=${0##*/}
links=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)
in=${links%%
*}; rest=${links#*
}; out=${rest%%
*}; err=${rest#*
}
printf '%s\000' "$name" "$in" "$out" "$err" "$#" "$@" >> "$here/../log"
n=1; while [ -e "$here/$name.run.$n" ]; do n=$((n + 1)); done; : > "$here/$name.run.$n"
if [ -f "$here/$name.out.$n" ]; then output="$here/$name.out.$n"; else output="$here/$name.out"; fi
[ -s "$output" ] && cat "$output"
[ -s "$here/$name.err" ] && cat "$here/$name.err" >&2
. "$here/$name.status"
exit $status
)";

}  // namespace

FakeTools::FakeTools() : bin_(temp_ / "bin"), log_(temp_ / "log") {
  std::filesystem::create_directory(bin_);
  write(log_, "");
  write(temp_ / "stdin", "");
  saved_stdin_.reset(::dup(STDIN_FILENO));
  const os::Handle fixture_stdin(::open((temp_ / "stdin").c_str(), O_RDONLY));
  ::dup2(static_cast<int>(fixture_stdin.get()), STDIN_FILENO);
  for (int i = 0; i < 3; ++i) {
    own_links_[i] = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(i)).string();
  }
  env_.set("PATH", bin_.string());
}

FakeTools::~FakeTools() {
  if (saved_stdin_) ::dup2(static_cast<int>(saved_stdin_.get()), STDIN_FILENO);
}

void FakeTools::add(const std::string& name, const std::string& output, int status) {
  auto script = bin_ / name;
  write(script, SCRIPT);
  ::chmod(script.c_str(), 0755);
  write(bin_ / (name + ".out"), output);
  write(bin_ / (name + ".status"), "status=" + std::to_string(status) + "\n");
}

void FakeTools::set_output_for_run(const std::string& name, int run, const std::string& output) {
  write(bin_ / (name + ".out." + std::to_string(run)), output);
}

void FakeTools::set_stderr(const std::string& name, const std::string& text) {
  write(bin_ / (name + ".err"), text);
}

void FakeTools::note(const std::string& text) {
  std::ofstream log(log_, std::ios::app | std::ios::binary);
  log << text << '\0' << '\0' << '\0' << '\0' << "0" << '\0';
}

std::vector<ToolRun> FakeTools::runs() const {
  std::string text = os::read_file(log_).value_or("");
  std::vector<std::string> fields;
  for (std::size_t at = 0; at < text.size();) {
    auto end = text.find('\0', at);
    if (end == std::string::npos) break;
    fields.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  auto kind = [&](const std::string& link, int fd) -> std::string {
    if (link.empty()) return "";
    if (link == "/dev/null") return "null";
    if (link == own_links_[fd]) return "inherit";
    if (link.starts_with("pipe:")) return "capture";
    return "other " + link;
  };
  std::vector<ToolRun> runs;
  for (std::size_t i = 0; i + 5 <= fields.size();) {
    ToolRun run{
        fields[i], {}, kind(fields[i + 1], 0), kind(fields[i + 2], 1), kind(fields[i + 3], 2)};
    std::size_t count = std::stoul(fields[i + 4]);
    i += 5;
    for (std::size_t k = 0; k < count && i < fields.size(); ++k) run.args.push_back(fields[i++]);
    runs.push_back(std::move(run));
  }
  return runs;
}

std::vector<std::string> FakeTools::programs() const {
  std::vector<std::string> names;
  for (const auto& run : runs()) names.push_back(run.program);
  return names;
}

}  // namespace test_support
