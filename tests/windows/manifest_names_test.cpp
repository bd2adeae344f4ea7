// Listed names as Windows makes them: letter case, trailing dots and blanks, device names,
// refused characters and the name limit in UTF-16 units.
#include "engine/manifest_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/manifest_listing.hpp"

namespace {

using test_support::listing;

// Each listing goes through check_manifest_names, and its error text must match exactly; an empty
// expected text means the listing must pass.
TEST(WindowsManifestNames, WhatWindowsCannotHoldApart) {
  // n256 is over the 255 limit by itself, and n253 plus ".part" is 258 characters, so only its
  // temporary name is too long; dll254 is 254 characters.
  const std::string n253(253, 'n'), n256(256, 'n'), dll254 = std::string(250, 'n') + ".dll";
  std::string s128;  // 128 times "ş": 256 bytes, 128 characters
  // Each pair of bytes is one UTF-16 unit, so the name counts 128 against the limit even though it
  // has 256 bytes.
  for (int i = 0; i < 128; ++i) s128 += "\xC5\x9F";
  // Every expected error text begins with this prefix.
  const std::string p = "version.json parse: ";
  // Builds the clash message with the two paths in listing order.
  const auto same = [&](const char* a, const char* b) {
    return p + "the paths \"" + a + "\" and \"" + b + "\" name the same file";
  };
  // Here path is the whole listed path and name is the one part at fault. For example, the name
  // "Con" comes from "bin/Con/x.dll".
  const auto unmade = [&](const std::string& path, const std::string& name, const char* why) {
    return p + "the path \"" + path + "\" cannot be made: \"" + name + "\" " + why;
  };
  // The folding goes beyond ASCII case: "Ş" and "ş" clash. A dot after a folder name is dropped
  // too, so "d./x" puts a folder at "d".
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"App.dll", "app.dll"}, same("App.dll", "app.dll")},
      {{"x.", "x"}, same("x.", "x")},
      {{"a ", "a"}, same("a ", "a")},
      {{"lib/\xC5\x9E.dat", "LIB/\xC5\x9F.dat"}, same("lib/\xC5\x9E.dat", "LIB/\xC5\x9F.dat")},
      {{"Bin/x.dll", "bin\\X.DLL"}, same("Bin/x.dll", "bin\\X.DLL")},
      {{"d", "D/x"}, p + "the path \"d\" is listed as a file and as the folder of \"D/x\""},
      {{"d./x", "d"}, p + "the path \"d\" is listed as a file and as the folder of \"d./x\""},
      {{"COM1"}, unmade("COM1", "COM1", "is a device name on Windows")},
      {{"nul.txt"}, unmade("nul.txt", "nul.txt", "is a device name on Windows")},
      {{"lpt9.dat"}, unmade("lpt9.dat", "lpt9.dat", "is a device name on Windows")},
      {{"bin/Con/x.dll"}, unmade("bin/Con/x.dll", "Con", "is a device name on Windows")},
      {{"a<b"}, unmade("a<b", "a<b", "holds \"<\", which Windows refuses in a name")},
      {{"q?.txt"}, unmade("q?.txt", "q?.txt", "holds \"?\", which Windows refuses in a name")},
      {{"x/..."}, unmade("x/...", "...", "is only dots and blanks")},
      {{"ok", n253},
       p + "the path \"" + n253 + "\" cannot be downloaded: its temporary name \"" + n253 +
           ".part\" is longer than 255 characters"},
      {{n256 + "/x"}, unmade(n256 + "/x", n256, "is longer than 255 characters")},
      // Names Windows makes as they are.
      {{dll254, s128, "console.dll", "com10", "nulx.txt", "auxiliary/x"}, ""},
  };
  for (const auto& [paths, error] : cases) {
    // Failures are labelled with the first listed path.
    SCOPED_TRACE(paths.front());
    const auto checked = engine::check_manifest_names(listing(paths));
    // Success is mapped to "", so one comparison covers both the passing and the refused listings.
    EXPECT_EQ(checked ? "" : checked.error(), error);
  }
}

}  // namespace
