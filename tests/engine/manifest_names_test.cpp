/*
 * Tests check_manifest_names, which refuses a listing whose paths would collide on disk or whose
 * names exceed the byte limit. It is tested directly against a table of path lists and expected
 * texts, and through a full RunHarness run to show the check ends the run before anything is
 * created or fetched. In the table, an empty expected text means the listing passes.
 */
#include "engine/manifest_names.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/run_harness.hpp"
#include "tests/support/manifest_listing.hpp"

namespace {

namespace fs = std::filesystem;

using test_support::listing;

// Linux tells every byte of a name apart and counts a name's length in bytes: names that Windows
// takes for one file, or refuses, are distinct files here.
TEST(ManifestNames, WhatThisFileSystemCannotHoldApart) {
  // dll254 passes while n253 fails because the temporary name replaces the extension with ".part".
  // So 250 n's + ".part" is 255 bytes, but a name with no extension gains ".part", and 253 + 5 =
  // 258 bytes, over 255.
  const std::string n253(253, 'n'), n256(256, 'n'), dll254 = std::string(250, 'n') + ".dll";
  std::string s128;  // 128 times "ş": 256 bytes
  for (int i = 0; i < 128; ++i) s128 += "\xC5\x9F";
  const std::string p = "version.json parse: ";
  // A backslash counts as a separator, and "." or empty segments fold away before paths are
  // compared, so those pairs clash. For a file-versus-folder clash, the text names the first
  // listed path found under that file.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"App.dll", "app.dll"}, ""},
      {{"x.", "x"}, ""},
      {{"a ", "a"}, ""},
      {{"COM1", "nul.txt", "lpt9.dat", "bin/con/x.dll", "a<b", "q?.txt", "..."}, ""},
      {{dll254}, ""},
      {{"bin/x.dll", "bin\\x.dll"},
       p + "the paths \"bin/x.dll\" and \"bin\\x.dll\" name the same file"},
      {{"a/./b", "a//b"}, p + "the paths \"a/./b\" and \"a//b\" name the same file"},
      {{"d", "d/x"}, p + "the path \"d\" is listed as a file and as the folder of \"d/x\""},
      {{"d/x/y", "d/x"}, p + "the path \"d/x\" is listed as a file and as the folder of \"d/x/y\""},
      {{"d/x", "d/y", "d"}, p + "the path \"d\" is listed as a file and as the folder of \"d/x\""},
      {{"a/x", "b/y", "a/z", "a"},
       p + "the path \"a\" is listed as a file and as the folder of \"a/x\""},
      // Of two clashes, the one the listing meets first.
      {{"p/q", "x", "x", "p"}, p + "the paths \"x\" and \"x\" name the same file"},
      {{"p/q", "p", "x", "x"},
       p + "the path \"p\" is listed as a file and as the folder of \"p/q\""},
      {{"ok", n253},
       p + "the path \"" + n253 + "\" cannot be downloaded: its temporary name \"" + n253 +
           ".part\" is longer than 255 bytes"},
      {{"bin/" + n256 + "/x"},
       p + "the path \"bin/" + n256 + "/x\" cannot be made: \"" + n256 +
           "\" is longer than 255 bytes"},
      {{s128},
       p + "the path \"" + s128 + "\" cannot be made: \"" + s128 + "\" is longer than 255 bytes"},
  };
  // The expected text includes the "version.json parse: " prefix that the parser's own errors
  // carry.
  for (const auto& [paths, error] : cases) {
    SCOPED_TRACE(paths.front());
    const auto checked = engine::check_manifest_names(listing(paths));
    // An empty string stands for success, so a listing that wrongly passes or fails shows as a
    // text mismatch.
    EXPECT_EQ(checked ? "" : checked.error(), error);
  }
}

// The check comes with the manifest path rule: before the install folder or any file is touched.
TEST(ManifestNames, ARunFailsBeforeAnythingIsMadeOrFetched) {
  const std::string n253(253, 'n');
  const std::vector<std::vector<engine_test::Listed>> cases = {
      {{"bin/App.dll", 4}, {"bin\\App.dll", 5}},
      {{"fine.dll", 4}, {n253, 4}},
  };
  for (const auto& listed : cases) {
    SCOPED_TRACE(listed.back().path);
    // Each case gets a fresh harness. The install folder is two levels below temp and does not
    // exist yet, so its absence afterwards shows nothing was created.
    engine_test::RunHarness h;
    h.dir = (h.temp / "not" / "yet").string();
    h.serve_manifest(listed);
    // Every listed file is served, so the single request counted at the end shows the run stopped
    // before downloading.
    for (const auto& file : listed) h.serve_file(file.path, test_support::text(200, "data"));

    const auto result = h.run();

    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().text.starts_with("version.json parse: the path"))
        << result.error().text;
    EXPECT_NE(result.error().text.find(listed.back().path), std::string::npos);
    // The refusal is the run's last event.
    EXPECT_EQ(h.events.summary().back(), "error " + result.error().text);
    EXPECT_FALSE(fs::exists(h.temp / "not")) << "no install folder, so no part file";
    EXPECT_EQ(h.server.requests().size(), 1u) << "only version.json";
  }
}

}  // namespace
