#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "os/ascii_text.hpp"
#include "os/error.hpp"
#include "os/handle.hpp"
#include "os/process.hpp"

extern char** environ;

namespace os {
namespace {

using namespace std::string_view_literals;

class FileActions {
 public:
  FileActions() { ::posix_spawn_file_actions_init(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

class SpawnAttributes {
 public:
  SpawnAttributes() {
    ::posix_spawnattr_init(&attributes_);
    // Children start with default signal handling whatever this process ignores or blocks.
    sigset_t all;
    sigset_t none;
    ::sigfillset(&all);
    ::sigemptyset(&none);
    ::posix_spawnattr_setsigdefault(&attributes_, &all);
    ::posix_spawnattr_setsigmask(&attributes_, &none);
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_{};
};

struct Pipe {
  Handle read_end;
  Handle write_end;
};

std::expected<Pipe, std::string> make_pipe() {
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) return std::unexpected(last_error_text());
  return Pipe{Handle(ends[0]), Handle(ends[1])};
}

struct Started {
  pid_t pid = -1;
  Handle out;  // read ends of captured streams, else closed
  Handle err;
};

// Sets up one standard stream of the child; a captured input is an empty one.
std::expected<void, std::string> plan_stream(FileActions& actions, Stream stream, int target,
                                             Handle& parent_end, std::vector<Pipe>& pipes) {
  // A terminal needs no console of its own: the inherited input is it, if there is one.
  if (stream == Stream::inherit || stream == Stream::console) return {};
  if (stream == Stream::null_device || target == STDIN_FILENO) {
    int flags = target == STDIN_FILENO ? O_RDONLY : O_WRONLY;
    int failed = ::posix_spawn_file_actions_addopen(actions.get(), target, "/dev/null", flags, 0);
    if (failed != 0) return std::unexpected(system_error_text(failed));
    return {};
  }
  auto pipe = make_pipe();
  if (!pipe) return std::unexpected(pipe.error());
  int failed = ::posix_spawn_file_actions_adddup2(actions.get(),
                                                  static_cast<int>(pipe->write_end.get()), target);
  if (failed != 0) return std::unexpected(system_error_text(failed));
  parent_end = std::move(pipe->read_end);
  // The write end must stay open until the child has been spawned.
  pipes.push_back(std::move(*pipe));
  return {};
}

// The inherited environment with the extra variables put in place of those of the same name,
// letter case ignored.
std::expected<std::vector<std::string>, std::string> child_environment(
    const std::vector<EnvVar>& extra) {
  std::vector<std::string> entries;
  for (const auto& var : extra) {
    // A name holding "=" or any NUL cannot be written into an environment faithfully.
    if (var.name.empty() || var.name.find_first_of("=\0"sv) != std::string::npos ||
        var.value.find('\0') != std::string::npos) {
      return std::unexpected(system_error_text(EINVAL));
    }
  }
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    // Every letter-case form goes: Windows tools, and their stand-ins, look names up that way.
    const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const EnvVar& var) {
      return equal_ignoring_ascii_case(var.name, name);
    });
    if (!replaced) entries.emplace_back(text);
  }
  for (const auto& var : extra) entries.push_back(var.name + "=" + var.value);
  return entries;
}

std::expected<Started, std::string> spawn(const Launch& request, Stream in, Stream out,
                                          Stream err) {
  FileActions actions;
  Started started;
  std::vector<Pipe> pipes;
  Handle unused;
  if (auto planned = plan_stream(actions, in, STDIN_FILENO, unused, pipes); !planned) {
    return std::unexpected(planned.error());
  }
  if (auto planned = plan_stream(actions, out, STDOUT_FILENO, started.out, pipes); !planned) {
    return std::unexpected(planned.error());
  }
  if (auto planned = plan_stream(actions, err, STDERR_FILENO, started.err, pipes); !planned) {
    return std::unexpected(planned.error());
  }
  if (request.working_dir) {
    int failed =
        ::posix_spawn_file_actions_addchdir_np(actions.get(), request.working_dir->c_str());
    if (failed != 0) return std::unexpected(system_error_text(failed));
  }

  std::vector<char*> argv;
  argv.reserve(request.args.size() + 2);
  argv.push_back(const_cast<char*>(request.program.c_str()));
  for (const auto& arg : request.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  std::vector<std::string> environment;
  std::vector<char*> envp;
  if (!request.extra_env.empty()) {
    auto made = child_environment(request.extra_env);
    if (!made) return std::unexpected(made.error());
    environment = std::move(*made);
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
  }

  SpawnAttributes attributes;
  // glibc reports a failed exec in the child as this call's result.
  int failed = ::posix_spawnp(&started.pid, request.program.c_str(), actions.get(),
                              attributes.get(), argv.data(), envp.empty() ? environ : envp.data());
  if (failed != 0) return std::unexpected(system_error_text(failed));
  return started;
}

std::expected<ExitStatus, std::string> wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(last_error_text());
  }
  if (WIFSIGNALED(status)) return ExitStatus{128 + WTERMSIG(status), true};
  return ExitStatus{WEXITSTATUS(status), false};
}

// Drains both captured streams at once so that a child filling one pipe never blocks.
void read_to_end(Handle& out, Handle& err, std::string& out_text, std::string& err_text) {
  std::array<char, 65536> buffer{};
  for (;;) {
    std::array<pollfd, 2> watched{};
    std::array<std::pair<Handle*, std::string*>, 2> sources{};
    nfds_t count = 0;
    for (auto [fd, text] : {std::pair{&out, &out_text}, std::pair{&err, &err_text}}) {
      if (!*fd) continue;
      watched[count] = pollfd{static_cast<int>(fd->get()), POLLIN, 0};
      sources[count] = {fd, text};
      ++count;
    }
    if (count == 0) return;
    if (::poll(watched.data(), count, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (watched[i].revents == 0) continue;
      ssize_t got = ::read(watched[i].fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        sources[i].first->reset();
        continue;
      }
      sources[i].second->append(buffer.data(), static_cast<std::size_t>(got));
    }
  }
}

std::expected<void, std::string> release(pid_t pid) {
  // A reaper collects the exit status so that the child never lingers as a zombie.
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error& error) {
    return std::unexpected(system_error_text(error.code().value()));
  }
  return {};
}

}  // namespace

std::expected<CapturedRun, std::string> run_and_wait(const Launch& request) {
  auto started = spawn(request, request.in, request.out, request.err);
  if (!started) return std::unexpected(started.error());
  CapturedRun run;
  read_to_end(started->out, started->err, run.out, run.err);
  auto status = wait_for(started->pid);
  if (!status) return std::unexpected(status.error());
  run.status = *status;
  return run;
}

std::expected<void, std::string> start_detached(const Launch& request) {
  // A captured stream of a detached child has no reader; it gets the null device instead.
  auto uncaptured = [](Stream s) { return s == Stream::capture ? Stream::null_device : s; };
  auto started =
      spawn(request, uncaptured(request.in), uncaptured(request.out), uncaptured(request.err));
  if (!started) return std::unexpected(started.error());
  return release(started->pid);
}

std::expected<void, std::string> start_detached_raw(const std::string& program,
                                                    const std::string& raw_tail, Stream in,
                                                    Stream out, Stream err,
                                                    const std::vector<EnvVar>& extra_env) {
  return start_detached(Launch{program, {raw_tail}, in, out, err, std::nullopt, extra_env});
}

}  // namespace os
