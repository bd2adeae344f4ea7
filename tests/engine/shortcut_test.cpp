#include "engine/shortcut.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/files.hpp"
#include "os/process.hpp"
#include "tests/support/fake_tools.hpp"
#include "tests/support/standins_on_path.hpp"

namespace {

using test_support::FakeTools;
using Args = std::vector<std::string>;

const std::string KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Nolt";

Args value(const std::string& name, const std::string& data) {
  return {"add", KEY, "/v", name, "/t", "REG_SZ", "/d", data, "/f"};
}

TEST(DesktopShortcutPath, IsNoltLnkInTheDesktopFolder) {
  test_support::ScopedEnv env;
  env.set("XDG_DESKTOP_DIR", "/home/u/Masaüstü");
  EXPECT_EQ(engine::desktop_shortcut_path(), "/home/u/Masaüstü/Nolt.lnk");
  EXPECT_EQ(engine::UNINSTALL_KEY.size(), 61U);
}

struct TargetCase {
  std::string target;
  std::string script;  // with the desktop at /desk
};

TEST(CreateDesktopShortcut, BuildsTheScriptFromTheTarget) {
  const std::string head =
      "$s=(New-Object -ComObject WScript.Shell).CreateShortcut('/desk/Nolt.lnk'); ";
  const TargetCase cases[] = {
      {"/Apps/Nolt/Nolt Bootstrapper.exe",
       head + "$s.TargetPath='/Apps/Nolt/Nolt Bootstrapper.exe'; $s.WorkingDirectory='/Apps/Nolt'; "
              "$s.IconLocation='/Apps/Nolt/Nolt Bootstrapper.exe,0'; $s.Description='Nolt'; "
              "$s.Save()"},
      // Backslashes separate nothing on Linux: this is one bare file name here.
      {"C:\\Apps\\Nolt\\Nolt Bootstrapper.exe",
       head + "$s.TargetPath='C:\\Apps\\Nolt\\Nolt Bootstrapper.exe'; $s.WorkingDirectory=''; "
              "$s.IconLocation='C:\\Apps\\Nolt\\Nolt Bootstrapper.exe,0'; $s.Description='Nolt'; "
              "$s.Save()"},
      {"/home/u/it's/Nolt Bootstrapper.exe",
       head + "$s.TargetPath='/home/u/it''s/Nolt Bootstrapper.exe'; "
              "$s.WorkingDirectory='/home/u/it''s'; "
              "$s.IconLocation='/home/u/it''s/Nolt Bootstrapper.exe,0'; $s.Description='Nolt'; "
              "$s.Save()"},
      {"/a\u2018b\u2019c\u201Ad\u201Be/N.exe",
       head + "$s.TargetPath='/a\u2018\u2018b\u2019\u2019c\u201A\u201Ad\u201B\u201Be/N.exe'; "
              "$s.WorkingDirectory='/a\u2018\u2018b\u2019\u2019c\u201A\u201Ad\u201B\u201Be'; "
              "$s.IconLocation='/a\u2018\u2018b\u2019\u2019c\u201A\u201Ad\u201B\u201Be/N.exe,0'; "
              "$s.Description='Nolt'; $s.Save()"},
      {"Nolt Bootstrapper.exe",
       head + "$s.TargetPath='Nolt Bootstrapper.exe'; $s.WorkingDirectory=''; "
              "$s.IconLocation='Nolt Bootstrapper.exe,0'; $s.Description='Nolt'; $s.Save()"},
      {"rel/x/N.exe", head + "$s.TargetPath='rel/x/N.exe'; $s.WorkingDirectory='rel/x'; "
                             "$s.IconLocation='rel/x/N.exe,0'; $s.Description='Nolt'; $s.Save()"},
      {"", head + "$s.TargetPath=''; $s.WorkingDirectory='.'; $s.IconLocation=',0'; "
                  "$s.Description='Nolt'; $s.Save()"},
      {"/", head + "$s.TargetPath='/'; $s.WorkingDirectory='.'; $s.IconLocation='/,0'; "
                   "$s.Description='Nolt'; $s.Save()"},
  };
  for (const auto& c : cases) {
    FakeTools tools;
    tools.add("powershell", "", 1);
    test_support::ScopedEnv env;
    env.set("XDG_DESKTOP_DIR", "/desk");
    engine::create_desktop_shortcut(c.target);
    auto runs = tools.runs();
    ASSERT_EQ(runs.size(), 1U) << c.target;
    EXPECT_EQ(runs[0].program, "powershell");
    EXPECT_EQ(runs[0].args, (Args{"-NoProfile", "-Command", c.script})) << c.target;
    EXPECT_EQ(runs[0].in, "inherit");
    EXPECT_EQ(runs[0].out, "null");
    EXPECT_EQ(runs[0].err, "null");
  }
}

TEST(CreateDesktopShortcut, DoublesQuotesInTheShortcutPath) {
  FakeTools tools;
  tools.add("powershell");
  test_support::ScopedEnv env;
  env.set("XDG_DESKTOP_DIR", "/it's desk");
  engine::create_desktop_shortcut("/t.exe");
  ASSERT_EQ(tools.runs().size(), 1U);
  EXPECT_TRUE(tools.runs()[0].args[2].starts_with(
      "$s=(New-Object -ComObject WScript.Shell).CreateShortcut('/it''s desk/Nolt.lnk'); "));
}

TEST(RegisterUninstall, WritesKeyThenSevenValuesWithEightRegRuns) {
  FakeTools tools;
  tools.add("reg");
  engine::register_uninstall("/Apps/Nolt/Nolt Bootstrapper.exe");
  const std::vector<Args> expected = {
      {"add", KEY, "/f"},
      value("DisplayName", "Nolt"),
      value("Publisher", "Nolt"),
      value("DisplayVersion", "1.0.0-beta"),
      value("DisplayIcon", "\"/Apps/Nolt/Nolt.exe\""),
      value("UninstallString", "\"/Apps/Nolt/Nolt Bootstrapper.exe\" --uninstall"),
      value("NoModify", "1"),
      value("EstimatedSize", "180000"),
  };
  auto runs = tools.runs();
  ASSERT_EQ(runs.size(), expected.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].program, "reg");
    EXPECT_EQ(runs[i].args, expected[i]);
    EXPECT_EQ(runs[i].in, "inherit");
    EXPECT_EQ(runs[i].out, "null");
    EXPECT_EQ(runs[i].err, "null");
  }
}

TEST(RegisterUninstall, IconAndUninstallDataFollowTheTarget) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"C:\\Apps\\Nolt\\Nolt Bootstrapper.exe", "\"Nolt.exe\"",
       "\"C:\\Apps\\Nolt\\Nolt Bootstrapper.exe\" --uninstall"},
      {"/home/u/it's/Nolt Bootstrapper.exe", "\"/home/u/it's/Nolt.exe\"",
       "\"/home/u/it's/Nolt Bootstrapper.exe\" --uninstall"},
      {"Nolt Bootstrapper.exe", "\"Nolt.exe\"", "\"Nolt Bootstrapper.exe\" --uninstall"},
      {"rel/N.exe", "\"rel/Nolt.exe\"", "\"rel/N.exe\" --uninstall"},
      {"/N.exe", "\"/Nolt.exe\"", "\"/N.exe\" --uninstall"},
      {"", "\"Nolt.exe\"", "\"\" --uninstall"},
  };
  for (const auto& [target, icon, uninstall] : cases) {
    FakeTools tools;
    tools.add("reg", "", 1);  // every run fails; the rest still happen
    engine::register_uninstall(target);
    auto runs = tools.runs();
    ASSERT_EQ(runs.size(), 8U) << target;
    EXPECT_EQ(runs[4].args, value("DisplayIcon", icon)) << target;
    EXPECT_EQ(runs[5].args, value("UninstallString", uninstall)) << target;
  }
}

TEST(RegisterUninstall, MissingToolsAreIgnored) {
  FakeTools tools;
  engine::create_desktop_shortcut("/a/N.exe");
  engine::register_uninstall("/a/N.exe");
  EXPECT_TRUE(tools.runs().empty());
}

// Against the real stand-ins: the shortcut file and the registry entry as written.
TEST(WithStandins, WritesShortcutAndUninstallEntry) {
  test_support::StandinsOnPath standins(NOLT_STANDIN_DIR);
  const auto& temp = standins.temp;
  const auto target = temp / "it's" / "Nolt Bootstrapper.exe";
  engine::create_desktop_shortcut(target);
  engine::register_uninstall(target);
  // Written a second time, as by a second finishing run: still one shortcut and one entry.
  engine::create_desktop_shortcut(target);
  engine::register_uninstall(target);

  const auto folder = (temp / "it's").string();
  EXPECT_EQ(os::read_file(standins.desktop() / "Nolt.lnk").value(),
            "TargetPath=" + target.string() + "\nWorkingDirectory=" + folder +
                "\nIconLocation=" + target.string() + ",0\nDescription=Nolt\n");

  auto query = os::run_and_wait(os::Launch{"reg",
                                           {"query", std::string(engine::UNINSTALL_KEY)},
                                           os::Stream::null_device,
                                           os::Stream::capture,
                                           os::Stream::capture,
                                           {}});
  ASSERT_TRUE(query.has_value()) << query.error();
  EXPECT_EQ(query->out,
            "\r\nHKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Nolt"
            "\r\n"
            "    DisplayName    REG_SZ    Nolt\r\n"
            "    Publisher    REG_SZ    Nolt\r\n"
            "    DisplayVersion    REG_SZ    1.0.0-beta\r\n"
            "    DisplayIcon    REG_SZ    \"" +
                folder +
                "/Nolt.exe\"\r\n"
                "    UninstallString    REG_SZ    \"" +
                target.string() +
                "\" --uninstall\r\n"
                "    NoModify    REG_SZ    1\r\n"
                "    EstimatedSize    REG_SZ    180000\r\n"
                "\r\n");
}

}  // namespace
