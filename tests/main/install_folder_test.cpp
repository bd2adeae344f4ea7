#include "main/install_folder.hpp"

#include <gtest/gtest.h>

#include "user_env.hpp"

namespace shell {
namespace {

TEST(InstallFolder, EachCallerHasItsOwnFallback) {
  shell_test::UserEnv user;
  const std::string roaming_nolt = (user.roaming() / "Nolt").string();
  struct Case {
    const char* document;
    std::string launch, blank_start, check, uninstall;
  };
  const Case cases[] = {
      {R"({"installDir":" D:\\x "})", " D:\\x ", " D:\\x ", " D:\\x ", " D:\\x "},
      {R"({"installDir":""})", "", "", "", roaming_nolt},
      {R"({"other":"x"})", "", "Nolt", "", roaming_nolt},
      {R"({"installDir":3})", "", "Nolt", "", roaming_nolt},
      {R"({"installDir":null})", "", "Nolt", "", roaming_nolt},
      {R"(["x"])", "", "Nolt", "", roaming_nolt},
      {"null", "", "Nolt", "", roaming_nolt},
  };
  for (const auto& c : cases) {
    const auto document = ConfigDocument::parse(c.document);
    EXPECT_EQ(install_folder_for_launch(document), c.launch) << c.document;
    EXPECT_EQ(install_folder_for_blank_start(document), c.blank_start) << c.document;
    EXPECT_EQ(install_folder_for_check(document), c.check) << c.document;
    EXPECT_EQ(install_folder_for_uninstall(document), c.uninstall) << c.document;
  }
}

}  // namespace
}  // namespace shell
