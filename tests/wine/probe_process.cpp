#include "tests/wine/probe_process.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

extern char** environ;

namespace wine_test {

ProbeProcess::ProbeProcess(std::vector<std::string> argv) : argv_(std::move(argv)) {
  windows_ = argv_.front().ends_with(".exe");
  if (windows_) argv_.insert(argv_.begin(), "wine");
}

ProbeProcess::~ProbeProcess() {
  if (input_ >= 0) close(input_);
}

void ProbeProcess::send(std::string_view text) {
  while (input_ >= 0 && !text.empty()) {
    const ssize_t put = write(input_, text.data(), text.size());
    if (put <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

ProbeOutput ProbeProcess::run(const std::function<void(const std::string& line)>& on_line) {
  ProbeOutput output;
  int to_child[2];
  int from_child[2];
  if (pipe(to_child) != 0) return output;
  if (pipe(from_child) != 0) {
    close(to_child[0]);
    close(to_child[1]);
    return output;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) {
    posix_spawn_file_actions_addclose(&actions, fd);
  }
  std::vector<char*> args;
  for (auto& arg : argv_) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(to_child[0]);
  close(from_child[1]);
  // A probe that exits early must not end the test through SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  input_ = to_child[1];
  if (spawned != 0) {
    close(from_child[0]);
    output.text = "cannot start " + argv_.front();
    return output;
  }
  std::string pending;
  char buffer[4096];
  while (true) {
    const ssize_t got = read(from_child[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(got));
    // Windows' text-mode standard output ends lines with CR LF.
    if (windows_) {
      for (std::size_t at; (at = pending.find("\r\n")) != std::string::npos;) pending.erase(at, 1);
    }
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, end);
      output.text += pending.substr(0, end + 1);
      pending.erase(0, end + 1);
      if (on_line) on_line(line);
    }
  }
  output.text += pending;
  close(from_child[0]);
  close(input_);
  input_ = -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  output.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

std::string windows_path(const std::string& linux_path) {
  std::string path = "Z:" + linux_path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace wine_test
