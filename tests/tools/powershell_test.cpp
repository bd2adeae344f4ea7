// powershell stand-in: runs only the shortcut script and writes the shortcut's four properties.
#include <gtest/gtest.h>

#include <filesystem>

#include "os/files.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/tools/run_standin.hpp"

namespace {

using standin_test::run;

std::string script(const std::string& link, const std::string& target, const std::string& dir,
                   const std::string& tail = ",0'; $s.Description='Nolt'; $s.Save()") {
  return "$s=(New-Object -ComObject WScript.Shell).CreateShortcut('" + link +
         "'); $s.TargetPath='" + target + "'; $s.WorkingDirectory='" + dir +
         "'; $s.IconLocation='" + target + tail;
}

class Powershell : public ::testing::Test {
 protected:
  test_support::TempFolder temp;
};

TEST_F(Powershell, WritesTheFourPropertiesWithDoubledQuotesUndone) {
  std::filesystem::create_directory(temp / "it's");
  const std::string link = (temp / "it's" / "Nolt.lnk").string();
  auto doubled = [](std::string text) {
    for (std::string quote : {"'", "\u2019"}) {
      for (auto at = text.find(quote); at != std::string::npos;
           at = text.find(quote, at + 2 * quote.size())) {
        text.insert(at, quote);
      }
    }
    return text;
  };
  const std::string target = "/apps/it's/x\u2019y/Nolt Bootstrapper.exe";
  const std::string dir = "/apps/it's/x\u2019y";
  auto ran = run("powershell",
                 {"-NoProfile", "-Command", script(doubled(link), doubled(target), doubled(dir))});
  ASSERT_EQ(ran.status.code, 0) << ran.err;
  EXPECT_EQ(os::read_file(link).value(), "TargetPath=" + target + "\nWorkingDirectory=" + dir +
                                             "\nIconLocation=" + target + ",0\nDescription=Nolt\n");

  // Saved over on a second run; an empty working folder stays empty.
  ran = run("powershell", {"-NoProfile", "-Command", script(doubled(link), "b.exe", "")});
  ASSERT_EQ(ran.status.code, 0) << ran.err;
  EXPECT_EQ(os::read_file(link).value(),
            "TargetPath=b.exe\nWorkingDirectory=\nIconLocation=b.exe,0\nDescription=Nolt\n");
}

TEST_F(Powershell, OtherScriptsAndFailedSavesAreErrors) {
  const std::string link = (temp / "Nolt.lnk").string();
  const std::vector<std::string> cases[] = {
      {"-Command", script(link, "t", "d")},
      {"-NoProfile", "-Command", script(link, "t", "d"), "extra"},
      {"-NoProfile", "-Command", script(link, "t", "d") + "; Remove-Item x"},
      {"-NoProfile", "-Command", script(link, "t", "d", ",0'; $s.Description='Nolt'")},
      {"-NoProfile", "-Command", script(link, "it's", "d")},
      {"-NoProfile", "-Command", script(link, "t", "d", ",0'; $s.Description='Nolt; $s.Save()")},
      {"-NoProfile", "-Command", "Get-Process"},
      {"-NoProfile", "-Command", script((temp / "Nolt.txt").string(), "t", "d")},
      {"-NoProfile", "-Command", script((temp / "missing" / "Nolt.lnk").string(), "t", "d")},
  };
  for (const auto& args : cases) {
    EXPECT_NE(run("powershell", args).status.code, 0) << testing::PrintToString(args);
  }
  EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

}  // namespace
