#pragma once
// Recording fakes of command-line tools: shell scripts first (and alone) on PATH that log each
// run's arguments and where its standard streams lead, then print canned output.
#include <filesystem>
#include <string>
#include <vector>

#include "os/handle.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_folder.hpp"

namespace test_support {

struct ToolRun {
  std::string program;  // the tool's name, or a note's text
  std::vector<std::string> args;
  std::string in;  // "inherit", "null", "capture", or "other <link>"
  std::string out;
  std::string err;
};

class FakeTools {
 public:
  // PATH then holds only the fakes' folder; stdin is a file of the fixture's own, so that an
  // inherited stdin can be told from the null device.
  FakeTools();
  FakeTools(const FakeTools&) = delete;
  FakeTools& operator=(const FakeTools&) = delete;
  ~FakeTools();

  // A fake that records each run, prints output (or, when set, the output for its n-th run,
  // counted from 1) to stdout and ends with status.
  void add(const std::string& name, const std::string& output = "", int status = 0);
  void set_output_for_run(const std::string& name, int run, const std::string& output);
  void set_stderr(const std::string& name, const std::string& text);
  // Puts an entry of the caller's own into the log, between the tools' runs.
  void note(const std::string& text);

  std::vector<ToolRun> runs() const;
  std::vector<std::string> programs() const;  // the log's order of names and notes
  const std::filesystem::path& folder() const { return temp_.path(); }

 private:
  TempFolder temp_;
  ScopedEnv env_;
  std::filesystem::path bin_;
  std::filesystem::path log_;
  os::Handle saved_stdin_;
  std::string own_links_[3];
};

}  // namespace test_support
