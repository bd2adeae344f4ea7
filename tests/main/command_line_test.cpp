/*
 * Checks that parse_command_line sets --check and --uninstall only for elements equal to the flag
 * exactly. Position does not matter, including the first element, and repeats do not matter
 * either. Near misses in case, dashes, suffixes or spacing set nothing. args always comes back
 * equal to the input, even when the input is empty.
 */
#include "main/command_line.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(CommandLine, FlagsMatchWholeElementsExactly) {
  struct Case {
    std::vector<std::string> args;
    bool uninstall, check;
  };
  const Case cases[] = {
      {{"nolt"}, false, false},
      {{"nolt", "--check"}, false, true},
      {{"nolt", "--check", "--check"}, false, true},
      {{"nolt", "x", "--uninstall", "y"}, true, false},
      {{"nolt", "--check", "--uninstall"}, true, true},
      {{"--uninstall"}, true, false},  // the program path takes part too
      {{"nolt", "--Check", "-check", "---check", "--check=1", "--check ", "check"}, false, false},
      {{"nolt", "--UNINSTALL", "-uninstall", "--uninstall=yes", "/uninstall"}, false, false},
      {{}, false, false},
  };
  for (const auto& c : cases) {
    const CommandLine line = parse_command_line(c.args);
    EXPECT_EQ(line.uninstall, c.uninstall) << ::testing::PrintToString(c.args);
    EXPECT_EQ(line.check, c.check) << ::testing::PrintToString(c.args);
    EXPECT_EQ(line.args, c.args);
  }
}

}  // namespace
}  // namespace shell
