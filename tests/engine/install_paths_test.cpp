#include "engine/install_paths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/removal_reach.hpp"
#include "os/path_text.hpp"

namespace engine {
namespace {

TEST(TemporaryFileName, ReplacesTheLastExtensionOrAppendsPart) {
  const struct {
    const char* name;
    const char* temporary;
  } cases[] = {
      {"Nolt.exe", "Nolt.part"},   {"README", "README.part"}, {"a.tar.gz", "a.tar.part"},
      {".config", ".config.part"}, {"name.", "name.part"},    {".a.b", ".a.part"},
      {"Nolt.part", "Nolt.part"},
  };
  for (const auto& c : cases) EXPECT_EQ(temporary_file_name(c.name), c.temporary) << c.name;
}

// Paths compare by their parts; their text shows every separator.
std::string text_of(const std::filesystem::path& path) { return os::path_utf8(path); }

TEST(TemporaryPath, StaysInTheFinalFilesFolder) {
  EXPECT_EQ(text_of(temporary_path(os::utf8_path("/opt/nolt/bin/app.dll"))),
            "/opt/nolt/bin/app.part");
  EXPECT_EQ(text_of(temporary_path(os::utf8_path("res.v1/README"))), "res.v1/README.part");
  EXPECT_EQ(text_of(temporary_path(os::utf8_path("Nolt.exe"))), "Nolt.part");
}

TEST(FreeTemporaryPath, NeverNamesAListedFileOrTheFinalFile) {
  const struct {
    const char* local;
    std::vector<std::string> listed;  // manifest paths in /i
    const char* temporary;
  } cases[] = {
      {"/i/a.exe", {"a.exe", "b.dll"}, "/i/a.part"},
      {"/i/a.exe", {"a.exe", "a.part"}, "/i/a.part.part"},
      {"/i/a.exe", {"a.exe", "A.PART"}, "/i/a.part"},  // two files here, one on Windows
      {"/i/a.exe", {"a.part", "a.part.part"}, "/i/a.part.part.part"},
      {"/i/x.part", {"x.part"}, "/i/x.part.part"},
      {"/i/x.part", {}, "/i/x.part.part"},
      {"/i/a.exe", {"a.part/inside.dll"}, "/i/a.part.part"},  // a listed file's folder
      {"/i/a.exe", {"b/c.dll", "a.part\\d\\e.dll"}, "/i/a.part.part"},
      {"/i/bin/a.exe", {"bin//./a.part"}, "/i/bin/a.part.part"},
      {"/i/bin/a.exe", {"a.part"}, "/i/bin/a.part"},
      {"/i/bin/a.exe", {"bin/a.part.x", "bin/a.partx", "bin/a"}, "/i/bin/a.part"},
      // Listed in any order, sharing folders or not.
      {"/i/s/a.exe",
       {"s/a.part.part", "t/a.part", "s/a.part", "s/q/r.bin", "u.bin"},
       "/i/s/a.part.part.part"},
  };
  for (const auto& c : cases) {
    std::vector<ManifestFile> listed;
    for (const auto& path : c.listed) listed.push_back({path, 1});
    EXPECT_EQ(text_of(free_temporary_path(os::utf8_path(c.local),
                                          TakenPaths(os::utf8_path("/i"), listed))),
              c.temporary)
        << c.local;
  }
}

TEST(TakenPaths, HoldsTheListedPathsAndTheirFoldersOnly) {
  const std::vector<ManifestFile> listed = {
      {"bin/app.exe", 1}, {"bin/lib/x.dll", 1}, {"data\\paks\\world.pak", 1}, {"readme.txt", 0}};
  const TakenPaths taken(os::utf8_path("/opt/nolt"), listed);
  for (const char* path :
       {"/opt/nolt/bin/app.exe", "/opt/nolt/bin/lib/x.dll", "/opt/nolt/bin/lib", "/opt/nolt/bin",
        "/opt/nolt/data/paks/world.pak", "/opt/nolt/data/paks", "/opt/nolt//data/./paks/",
        "/opt/nolt/readme.txt", "/opt/nolt", "/opt", "/"}) {
    EXPECT_TRUE(taken.contains(os::utf8_path(path))) << path;
  }
  for (const char* path : {"/opt/nolt/bin/app", "/opt/nolt/bin/app.exe/x", "/opt/nolt/bi",
                           "/opt/nolt/bin/lib/x", "/opt/nolt/data/paks/world", "opt/nolt/bin",
                           "/opt/nolt/readme.txt.part", "/opt/nolt/data/world.pak", "/srv", ""}) {
    EXPECT_FALSE(taken.contains(os::utf8_path(path))) << path;
  }
  EXPECT_FALSE(TakenPaths().contains(os::utf8_path("/opt")));
}

TEST(FileExtension, IsThePartAfterTheLastDotUnlessThatDotLeads) {
  EXPECT_EQ(file_extension("Nolt Bootstrapper.exe"), std::optional<std::string_view>("exe"));
  EXPECT_EQ(file_extension("NOLT.EXE"), std::optional<std::string_view>("EXE"));
  EXPECT_EQ(file_extension("name."), std::optional<std::string_view>(""));
  EXPECT_EQ(file_extension(".exe"), std::nullopt);
  EXPECT_EQ(file_extension("nolt-bootstrapper"), std::nullopt);
}

TEST(LocalPath, JoinsWithEitherManifestSeparator) {
  const auto opt = os::utf8_path("/opt/nolt");
  EXPECT_EQ(text_of(local_path(opt, "bin/app.dll")), "/opt/nolt/bin/app.dll");
  EXPECT_EQ(text_of(local_path(opt, "a/b/c.dll").parent_path()), "/opt/nolt/a/b");
  EXPECT_EQ(text_of(local_path(opt, "resources\\data.pak")), "/opt/nolt/resources/data.pak");
  EXPECT_EQ(text_of(local_path(os::utf8_path("/opt/nolt/"), "a")), "/opt/nolt/a");
  EXPECT_EQ(text_of(local_path(std::filesystem::path(), "Nolt.exe")), "Nolt.exe");
}

TEST(ManifestPathRule, AcceptsOnlyPathsInsideTheInstallFolder) {
  for (const char* allowed : {"bin/app.dll", "resources\\data.pak", "Nolt.exe", "a/./b", "..a/b",
                              "a../b", "dir/...", ""}) {
    EXPECT_TRUE(is_allowed_manifest_path(allowed)) << allowed;
  }
  for (const char* refused : {"/x", "\\x", "C:\\x", "c:x", "a:b", "..\\x", "../x", "a/../b",
                              "a\\..", "..", "file.txt:stream"}) {
    EXPECT_FALSE(is_allowed_manifest_path(refused)) << refused;
  }
}

// "/i/Nolt Bootstrapper.exe", the installed copy, is 24 characters long.
TEST(RemovalReach, RefusesAnInstallWithAPathPastTheLimitAndNamesIt) {
  const struct {
    std::vector<ManifestFile> listed;
    std::optional<std::size_t> limit;
    const char* longest;  // nullptr: the install is allowed
  } cases[] = {
      {{{"x.bin", 1}}, 24, nullptr},
      {{{"x.bin", 1}}, 23, "/i/Nolt Bootstrapper.exe"},
      {{{"abcdefghijklmnopqrstu", 1}}, 24, "/i/abcdefghijklmnopqrstu.part"},
      {{{"bin/a.dll", 1}, {"deep/deeper/deepest.pak", 0}}, 24, "/i/deep/deeper/deepest.part"},
      {{{"deep\\deeper\\deepest.pak", 0}}, 27, nullptr},
      {{{"deep/deeper/deepest.pak", 0}}, std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    const auto reach = check_removal_reach(os::utf8_path("/i"), c.listed, c.limit);
    const std::string label =
        c.listed.back().path + " within " + std::to_string(c.limit.value_or(0));
    if (!c.longest) {
      EXPECT_TRUE(reach) << label << ": " << reach.error();
      continue;
    }
    ASSERT_FALSE(reach) << label;
    EXPECT_NE(
        reach.error().find(std::string("\"") + c.longest + "\" would be " +
                           std::to_string(std::string_view(c.longest).size()) + " characters long"),
        std::string::npos)
        << reach.error();
  }
  // A relative folder is judged where it lies; no folder is the current one.
  const auto here = std::filesystem::current_path();
  const auto copy = (here / "Nolt Bootstrapper.exe").native().size();
  EXPECT_TRUE(check_removal_reach({}, {}, copy));
  EXPECT_FALSE(check_removal_reach({}, {}, copy - 1));
  EXPECT_TRUE(check_removal_reach(os::utf8_path("rel"), {}, copy + 4));
  EXPECT_FALSE(check_removal_reach(os::utf8_path("rel"), {}, copy + 3));
}

}  // namespace
}  // namespace engine
