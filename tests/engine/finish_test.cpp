#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <optional>

#include "engine/run.hpp"
#include "tests/engine/fake_tools.hpp"
#include "tests/engine/test_files.hpp"
#include "tests/support/temp_folder.hpp"

namespace engine {
namespace {

using engine_test::read_bytes;
using engine_test::write_bytes;
namespace fs = std::filesystem;

TEST(FinishInstall, CopiesOnlyAnExeThatIsNotTheTargetAndLinksWhateverStandsThere) {
  struct Case {
    const char* name;
    const char* own;                     // relative to the temp folder; "" when unknown
    std::optional<std::string> earlier;  // an installed copy left by an earlier run
    std::optional<std::string> target_after;
  };
  const Case cases[] = {
      {"an exe elsewhere is copied over an earlier copy", "bin/setup.exe", "earlier", "self"},
      {"an exe elsewhere, first install", "bin/setup.exe", std::nullopt, "self"},
      {"own path is the target", "install//./Nolt Bootstrapper.exe", "earlier", "earlier"},
      {"EXE in capitals is not copied", "bin/SETUP.EXE", "earlier", "earlier"},
      {"EXE in capitals, nothing there", "bin/SETUP.EXE", std::nullopt, std::nullopt},
      {"no extension", "bin/nolt-bootstrapper", std::nullopt, std::nullopt},
      {"a leading dot is no extension", "bin/.exe", std::nullopt, std::nullopt},
      {"own path unknown", "", "earlier", "earlier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempFolder temp;
    engine_test::FakeTools tools;
    const fs::path dir = temp / "install";
    const fs::path target = dir / "Nolt Bootstrapper.exe";
    fs::create_directories(dir);
    std::expected<fs::path, std::string> own = std::unexpected(std::string("unknown"));
    if (*c.own != '\0') {
      own = temp / c.own;
      if (!fs::exists(*own)) write_bytes(*own, "self");
    }
    if (c.earlier) write_bytes(target, *c.earlier);

    finish_install(dir, own);

    EXPECT_EQ(read_bytes(target), c.target_after);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), c.target_after ? 1 : 0)
        << "nothing but the copy is left in the folder";
    const auto shortcuts = tools.calls("powershell");
    if (c.target_after) {
      ASSERT_EQ(shortcuts.size(), 1u);
      EXPECT_NE(shortcuts[0].find("TargetPath='" + target.string() + "'"), std::string::npos)
          << shortcuts[0];
      EXPECT_EQ(tools.calls("reg").size(), 8u);
      EXPECT_EQ(tools.calls().back().find("reg|"), 0u) << "the entry follows the shortcut";
    } else {
      EXPECT_TRUE(tools.calls().empty());
    }
  }
}

TEST(FinishInstall, ACopyThatFailsLeavesTheEarlierCopyWholeAndTheShortcutPointsAtIt) {
  struct Case {
    const char* name;
    bool own_is_folder;  // else the temporary name is taken by a file of the install
    std::optional<std::string> earlier;
  };
  const Case cases[] = {
      {"the program cannot be read, over an earlier copy", true, "earlier"},
      {"the program cannot be read, first install", true, std::nullopt},
      {"the temporary name is taken", false, "earlier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempFolder temp;
    engine_test::FakeTools tools;
    const fs::path dir = temp / "install";
    const fs::path target = dir / "Nolt Bootstrapper.exe";
    const fs::path taken = dir / ("Nolt Bootstrapper.exe." + std::to_string(::getpid()) + ".tmp");
    fs::create_directories(dir);
    if (c.own_is_folder) {
      fs::create_directories(temp / "bin/setup.exe");
    } else {
      write_bytes(temp / "bin/setup.exe", "self");
      write_bytes(taken, "a listed file");
    }
    if (c.earlier) write_bytes(target, *c.earlier);

    finish_install(dir, temp / "bin/setup.exe");

    EXPECT_EQ(read_bytes(target), c.earlier);
    if (c.own_is_folder) {
      EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), c.earlier ? 1 : 0)
          << "the temporary copy is removed";
    } else {
      EXPECT_EQ(read_bytes(taken), "a listed file");
    }
    EXPECT_EQ(tools.calls("powershell").size(), c.earlier ? 1u : 0u);
    EXPECT_EQ(tools.calls("reg").empty(), !c.earlier);
  }
}

TEST(FinishInstall, EmptyInstallFolderMeansTheCurrentFolder) {
  test_support::TempFolder temp;
  engine_test::FakeTools tools;
  write_bytes(temp / "bin/setup.exe", "self");
  const auto previous = fs::current_path();
  fs::current_path(temp.path());

  finish_install(fs::path(), temp / "bin/setup.exe");

  fs::current_path(previous);
  EXPECT_EQ(read_bytes(temp / "Nolt Bootstrapper.exe"), "self");
  const auto shortcuts = tools.calls("powershell");
  ASSERT_EQ(shortcuts.size(), 1u);
  EXPECT_NE(shortcuts[0].find("TargetPath='Nolt Bootstrapper.exe'"), std::string::npos)
      << shortcuts[0];
  bool uninstall_string = false;
  for (const auto& call : tools.calls("reg")) {
    uninstall_string |= call.ends_with("|\"Nolt Bootstrapper.exe\" --uninstall|/f");
  }
  EXPECT_TRUE(uninstall_string);
}

}  // namespace
}  // namespace engine
