// reg stand-in: the per-user registry file under local application data.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/tools/run_standin.hpp"

namespace {

using standin_test::run;

const std::string KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Nolt";

class Reg : public ::testing::Test {
 protected:
  Reg() { env.set("XDG_DATA_HOME", temp.path().string()); }
  std::filesystem::path registry_file() const { return temp / "nolt-standins" / "registry.txt"; }
  test_support::TempFolder temp;
  test_support::ScopedEnv env;
};

void add_value(const std::string& name, const std::string& data) {
  auto added = run("reg", {"add", KEY, "/v", name, "/t", "REG_SZ", "/d", data, "/f"});
  ASSERT_EQ(added.status.code, 0) << added.err;
  EXPECT_EQ(added.out, "The operation completed successfully.\r\n");
}

TEST_F(Reg, AddThenQueryShowsValuesInOrderWithDataUnchanged) {
  ASSERT_EQ(run("reg", {"add", KEY, "/f"}).status.code, 0);
  add_value("DisplayName", "Nolt");
  add_value("UninstallString", "\"/a b/it's/Nolt Bootstrapper.exe\" --uninstall");
  add_value("Odd", "100% \\ \ttab");
  // Written again, as a second finishing run does: replaced, not doubled.
  add_value("DisplayName", "Nolt");

  auto query = run("reg", {"query", KEY});
  EXPECT_EQ(query.status.code, 0);
  EXPECT_EQ(query.out,
            "\r\nHKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Nolt"
            "\r\n"
            "    DisplayName    REG_SZ    Nolt\r\n"
            "    UninstallString    REG_SZ    \"/a b/it's/Nolt Bootstrapper.exe\" --uninstall\r\n"
            "    Odd    REG_SZ    100% \\ \ttab\r\n"
            "\r\n");
  // The parent key exists and lists the new one.
  auto parent = run("reg", {"query",
                            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\"
                            "CurrentVersion\\Uninstall"});
  EXPECT_NE(parent.out.find("\\Uninstall\\Nolt\r\n"), std::string::npos) << parent.out;
}

TEST_F(Reg, DeleteRemovesKeyWithValuesAndSubkeys) {
  add_value("DisplayName", "Nolt");
  ASSERT_EQ(run("reg", {"add", KEY + "\\Sub", "/f"}).status.code, 0);
  ASSERT_EQ(run("reg", {"add", KEY + "Other", "/f"}).status.code, 0);
  auto deleted = run("reg", {"delete", KEY, "/f"});
  EXPECT_EQ(deleted.status.code, 0) << deleted.err;
  for (const auto& gone : {KEY, KEY + "\\Sub"}) {
    auto query = run("reg", {"query", gone});
    EXPECT_EQ(query.status.code, 1);
    EXPECT_EQ(query.err,
              "ERROR: The system was unable to find the specified registry key or value.\r\n");
  }
  EXPECT_EQ(run("reg", {"query", KEY + "Other"}).status.code, 0);
  EXPECT_EQ(run("reg", {"delete", KEY, "/f"}).status.code, 1);
}

TEST_F(Reg, OtherFormsAreRefusedAndWriteNothing) {
  const std::vector<std::string> cases[] = {
      {},
      {"add", KEY},
      {"add", KEY, "/v", "NoModify", "/t", "REG_DWORD", "/d", "1", "/f"},
      {"add", KEY, "/v", "NoModify", "/d", "1", "/f"},
      {"add", "HKLM\\Software\\Nolt", "/f"},
      {"add", "HKCU", "/f"},
      {"delete", KEY},
      {"delete", KEY, "/v", "DisplayName", "/f"},
      {"query", KEY, "/v", "DisplayName"},
      {"copy", KEY, KEY + "2"},
  };
  for (const auto& args : cases) {
    auto refused = run("reg", args);
    EXPECT_NE(refused.status.code, 0) << testing::PrintToString(args);
    EXPECT_EQ(refused.out, "") << testing::PrintToString(args);
  }
  EXPECT_FALSE(std::filesystem::exists(registry_file()));
}

}  // namespace
