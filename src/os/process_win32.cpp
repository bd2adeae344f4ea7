#include <array>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "os/error.hpp"
#include "os/handle_win32.hpp"
#include "os/process.hpp"
#include "os/utf16_win32.hpp"

namespace os {
namespace {

// The usual Windows rules, as the C runtime and CommandLineToArgvW read them back: an empty
// argument or one with blanks goes in double quotes; an inner double quote becomes \"; the
// backslashes before a double quote (or before the closing one) are doubled.
void append_quoted(std::wstring& line, std::wstring_view arg) {
  const bool quote = arg.empty() || arg.find_first_of(L" \t\n\v") != std::wstring_view::npos;
  if (quote) line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(quote ? backslashes * 2 : backslashes, L'\\');
  if (quote) line += L'"';
}

struct ChildStreams {
  std::array<Handle, 3> child;  // what the child gets as stdin, stdout, stderr
  Handle out;                   // parent's read ends of captured streams
  Handle err;
  bool redirected = false;
};

std::expected<Handle, std::string> inheritable_null(bool for_reading) {
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
  Handle file = adopt(::CreateFileW(L"NUL", for_reading ? GENERIC_READ : GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes, OPEN_EXISTING,
                                    0, nullptr));
  if (!file) return std::unexpected(last_error_text());
  return file;
}

// An inheritable copy of this process's own standard handle, or none when it has none.
std::expected<Handle, std::string> inheritable_own(DWORD which) {
  HANDLE own = ::GetStdHandle(which);
  if (own == nullptr || own == INVALID_HANDLE_VALUE) return Handle();
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
    // A console handle of older systems cannot be duplicated; the child then gets none.
    return Handle();
  }
  return adopt(copy);
}

std::expected<void, std::string> plan_stream(ChildStreams& streams, Stream stream, int index) {
  static constexpr std::array<DWORD, 3> OWN = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE,
                                               STD_ERROR_HANDLE};
  if (stream == Stream::inherit || stream == Stream::console) {
    auto own = inheritable_own(OWN[static_cast<std::size_t>(index)]);
    if (!own) return std::unexpected(own.error());
    streams.child[static_cast<std::size_t>(index)] = std::move(*own);
    return {};
  }
  streams.redirected = true;
  if (stream == Stream::null_device || index == 0) {
    auto null = inheritable_null(index == 0);
    if (!null) return std::unexpected(null.error());
    streams.child[static_cast<std::size_t>(index)] = std::move(*null);
    return {};
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, &attributes, 0)) {
    return std::unexpected(last_error_text());
  }
  Handle reader = adopt(read_end);
  streams.child[static_cast<std::size_t>(index)] = adopt(write_end);
  // Only the child's end is inherited.
  if (!::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0)) {
    return std::unexpected(last_error_text());
  }
  (index == 1 ? streams.out : streams.err) = std::move(reader);
  return {};
}

struct HeapMemoryFree {
  void operator()(void* memory) const { ::HeapFree(::GetProcessHeap(), 0, memory); }
};
using HeapMemory = std::unique_ptr<void, HeapMemoryFree>;

struct AttributeListDelete {
  void operator()(LPPROC_THREAD_ATTRIBUTE_LIST list) const {
    ::DeleteProcThreadAttributeList(list);
    HeapMemoryFree()(list);
  }
};
using AttributeList = std::unique_ptr<_PROC_THREAD_ATTRIBUTE_LIST, AttributeListDelete>;

// Restricts inheritance to exactly these handles, so that a child started meanwhile from another
// thread does not receive them too.
std::expected<AttributeList, std::string> handle_list(std::array<HANDLE, 3>& handles,
                                                      std::size_t count) {
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  HeapMemory memory(::HeapAlloc(::GetProcessHeap(), 0, size));
  if (!memory) return std::unexpected(system_error_text(ERROR_NOT_ENOUGH_MEMORY));
  auto* raw = static_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memory.get());
  if (!::InitializeProcThreadAttributeList(raw, 1, 0, &size)) {
    return std::unexpected(last_error_text());
  }
  (void)memory.release();
  AttributeList list(raw);
  if (!::UpdateProcThreadAttribute(list.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                   count * sizeof(HANDLE), nullptr, nullptr)) {
    return std::unexpected(last_error_text());
  }
  return list;
}

bool same_name_ignoring_ascii_case(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

struct EnvironmentFree {
  void operator()(wchar_t* block) const { ::FreeEnvironmentStringsW(block); }
};

// The inherited environment block with the extra variables put in place of those of the same
// name; an empty result when there are none, so that the child simply inherits.
std::expected<std::wstring, std::string> child_environment(const std::vector<EnvVar>& extra) {
  if (extra.empty()) return std::wstring();
  std::vector<std::pair<std::wstring, std::wstring>> wide;
  for (const auto& var : extra) {
    // A name holding "=" or any NUL cannot be written into an environment faithfully.
    if (var.name.empty() ||
        var.name.find_first_of(std::string_view("=\0", 2)) != std::string::npos ||
        var.value.find('\0') != std::string::npos) {
      return std::unexpected(system_error_text(ERROR_INVALID_PARAMETER));
    }
    wide.emplace_back(to_utf16(var.name), to_utf16(var.value));
  }
  std::unique_ptr<wchar_t, EnvironmentFree> own(::GetEnvironmentStringsW());
  if (!own) return std::unexpected(last_error_text());
  std::wstring block;
  for (const wchar_t* entry = own.get(); *entry != L'\0';) {
    const std::wstring_view text(entry);
    entry += text.size() + 1;
    // Names of the hidden per-drive entries ("=C:=C:\\") start with "=".
    const std::wstring_view name = text.substr(0, text.find(L'=', 1));
    bool replaced = false;
    for (const auto& [extra_name, value] : wide) {
      replaced = replaced || same_name_ignoring_ascii_case(extra_name, name);
    }
    if (replaced) continue;
    block += text;
    block += L'\0';
  }
  for (const auto& [name, value] : wide) {
    block += name + L"=" + value;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

bool has_console_input() {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  return input != nullptr && input != INVALID_HANDLE_VALUE && ::GetConsoleMode(input, &mode);
}

struct Started {
  Handle process;
  Handle out;
  Handle err;
};

// A program named by its full path starts from exactly there; only a bare name is searched for.
std::wstring application_name(const std::string& program) {
  std::wstring wide = to_utf16(program);
  return std::filesystem::path(wide).is_absolute() ? wide : std::wstring();
}

std::expected<Started, std::string> spawn(const std::string& program, std::wstring command_line,
                                          Stream in, Stream out, Stream err,
                                          const std::optional<std::filesystem::path>& working_dir,
                                          const std::vector<EnvVar>& extra_env) {
  auto environment = child_environment(extra_env);
  if (!environment) return std::unexpected(environment.error());
  // Without a console input of ours, the child's hidden console (below) gives it one, as long as
  // none of its standard handles is chosen for it.
  const bool own_console = in == Stream::console && !has_console_input();
  if (in == Stream::console) in = Stream::inherit;
  ChildStreams streams;
  for (auto [stream, index] : {std::pair{in, 0}, std::pair{out, 1}, std::pair{err, 2}}) {
    if (own_console) break;
    if (auto planned = plan_stream(streams, stream, index); !planned) {
      return std::unexpected(planned.error());
    }
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  // The program is windowed and has no console to share: a console tool it starts (cmd, reg,
  // tasklist) would otherwise open a console window of its own. Windowed children ignore this.
  DWORD flags = CREATE_NO_WINDOW;
  BOOL inherit = FALSE;
  AttributeList list;
  std::array<HANDLE, 3> handles{};
  if (streams.redirected) {
    // Standard handles are only handed over by inheritance once one of them is chosen.
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = native(streams.child[0]);
    startup.StartupInfo.hStdOutput = native(streams.child[1]);
    startup.StartupInfo.hStdError = native(streams.child[2]);
    std::size_t count = 0;
    for (const auto& handle : streams.child) {
      if (!handle) continue;
      bool seen = false;
      for (std::size_t i = 0; i < count; ++i) seen = seen || handles[i] == native(handle);
      if (!seen) handles[count++] = native(handle);
    }
    if (count > 0) {
      auto made = handle_list(handles, count);
      if (!made) return std::unexpected(made.error());
      list = std::move(*made);
      startup.lpAttributeList = list.get();
      startup.StartupInfo.cb = sizeof(STARTUPINFOEXW);
      flags |= EXTENDED_STARTUPINFO_PRESENT;
      inherit = TRUE;
    }
  } else {
    startup.StartupInfo.cb = sizeof(STARTUPINFOW);
  }

  PROCESS_INFORMATION info{};
  const std::wstring application = application_name(program);
  const std::wstring folder = working_dir ? working_dir->wstring() : std::wstring();
  // CreateProcessW may write to the command line; the string owns a writable copy.
  if (!environment->empty()) flags |= CREATE_UNICODE_ENVIRONMENT;
  if (!::CreateProcessW(application.empty() ? nullptr : application.c_str(), command_line.data(),
                        nullptr, nullptr, inherit, flags,
                        environment->empty() ? nullptr : environment->data(),
                        working_dir ? folder.c_str() : nullptr, &startup.StartupInfo, &info)) {
    return std::unexpected(last_error_text());
  }
  const Handle thread = adopt(info.hThread);
  return Started{adopt(info.hProcess), std::move(streams.out), std::move(streams.err)};
}

std::wstring command_line_for(const std::string& program, const std::vector<std::string>& args) {
  std::wstring line;
  append_quoted(line, to_utf16(program));
  for (const auto& arg : args) {
    line += L' ';
    append_quoted(line, to_utf16(arg));
  }
  return line;
}

void read_all(const Handle& pipe, std::string& text) {
  std::array<char, 65536> buffer{};
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(native(pipe), buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                    nullptr) ||
        got == 0) {
      return;
    }
    text.append(buffer.data(), got);
  }
}

// Drains both captured streams at once so that a child filling one pipe never blocks.
std::expected<void, std::string> read_to_end(Started& started, CapturedRun& run) {
  std::thread err_reader;
  if (started.err && started.out) {
    try {
      err_reader = std::thread([&] { read_all(started.err, run.err); });
    } catch (const std::system_error& error) {
      return std::unexpected(system_error_text(error.code().value()));
    }
  } else if (started.err) {
    read_all(started.err, run.err);
  }
  if (started.out) read_all(started.out, run.out);
  if (err_reader.joinable()) err_reader.join();
  return {};
}

Stream uncaptured(Stream stream) {
  return stream == Stream::capture ? Stream::null_device : stream;
}

}  // namespace

std::expected<CapturedRun, std::string> run_and_wait(const Launch& request) {
  auto started = spawn(request.program, command_line_for(request.program, request.args), request.in,
                       request.out, request.err, request.working_dir, request.extra_env);
  if (!started) return std::unexpected(started.error());
  CapturedRun run;
  if (auto read = read_to_end(*started, run); !read) return std::unexpected(read.error());
  if (::WaitForSingleObject(native(started->process), INFINITE) != WAIT_OBJECT_0) {
    return std::unexpected(last_error_text());
  }
  DWORD code = 0;
  if (!::GetExitCodeProcess(native(started->process), &code)) {
    return std::unexpected(last_error_text());
  }
  run.status = ExitStatus{static_cast<int>(code), false};
  return run;
}

std::expected<void, std::string> start_detached(const Launch& request) {
  // A captured stream of a detached child has no reader; it gets the null device instead.
  auto started = spawn(request.program, command_line_for(request.program, request.args),
                       uncaptured(request.in), uncaptured(request.out), uncaptured(request.err),
                       request.working_dir, request.extra_env);
  if (!started) return std::unexpected(started.error());
  return {};
}

std::expected<void, std::string> start_detached_raw(const std::string& program,
                                                    const std::string& raw_tail, Stream in,
                                                    Stream out, Stream err,
                                                    const std::vector<EnvVar>& extra_env) {
  // The tail follows the program name and one blank unchanged: cmd reads its own syntax.
  std::wstring line;
  append_quoted(line, to_utf16(program));
  line += L' ';
  line += to_utf16(raw_tail);
  auto started = spawn(program, std::move(line), uncaptured(in), uncaptured(out), uncaptured(err),
                       std::nullopt, extra_env);
  if (!started) return std::unexpected(started.error());
  return {};
}

}  // namespace os
