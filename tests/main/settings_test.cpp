#include "main/settings.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "user_env.hpp"

namespace shell {
namespace {

using shell_test::file_text;

class SettingsTest : public ::testing::Test {
 protected:
  shell_test::UserEnv user;
  std::string default_folder() const { return (user.roaming() / "Nolt").string(); }
};

TEST_F(SettingsTest, PathAndDefaultFolderLieUnderRoaming) {
  EXPECT_EQ(config_path(), user.roaming() / "NoltBootstrapper" / "config.json");
  EXPECT_EQ(DEFAULT_INSTALL_FOLDER(), default_folder());
}

TEST_F(SettingsTest, MissingFileGivesDefaultAndCreatesNothing) {
  const ConfigDocument document = load_config();
  EXPECT_EQ(document, ConfigDocument({{"installDir", default_folder()}}));
  EXPECT_FALSE(std::filesystem::exists(user.settings_file().parent_path()));
}

struct LoadCase {
  const char* name;
  std::string bytes;
  std::optional<std::string> document_json;  // nullopt: the default document
};

TEST_F(SettingsTest, LoadTakesOneStrictJsonValueOrTheDefault) {
  const LoadCase cases[] = {
      {"array", " \t\r\n[1, 2]\n ", "[1,2]"},
      {"other member", R"({"theme":"dark"})", R"({"theme":"dark"})"},
      {"later of two equal keys", R"({"installDir":"a","installDir":"b"})",
       R"({"installDir":"b"})"},
      {"number folder", R"({"installDir":5})", R"({"installDir":5})"},
      {"null", "null", "null"},
      {"non-ASCII", "{\"installDir\":\"C:\\\\\xC5\x9E\xC3\xB6len\"}",
       "{\"installDir\":\"C:\\\\\xC5\x9E\xC3\xB6len\"}"},
      {"byte-order mark", "\xEF\xBB\xBF{\"installDir\":\"x\"}", std::nullopt},
      {"trailing text", R"({"installDir":"x"} x)", std::nullopt},
      {"two values", "1 2", std::nullopt},
      {"syntax error", R"({"installDir":})", std::nullopt},
      {"empty", "", std::nullopt},
      {"comment", "/* c */ {}", std::nullopt},
      {"non-JSON white space", "\f{}", std::nullopt},
      {"invalid UTF-8 in a string", "{\"a\":\"\xFF\"}", std::nullopt},
      {"surrogate as UTF-8", "{\"a\":\"\xED\xA0\x80\"}", std::nullopt},
      {"nesting too deep to write back", std::string(100000, '[') + std::string(100000, ']'),
       std::nullopt},
  };
  for (const auto& c : cases) {
    user.write_settings(c.bytes);
    const ConfigDocument expected = c.document_json
                                        ? ConfigDocument::parse(*c.document_json)
                                        : ConfigDocument({{"installDir", default_folder()}});
    EXPECT_EQ(load_config(), expected) << c.name;
  }
}

struct SaveCase {
  const char* name;
  std::optional<std::string> before;  // nullopt: no settings file
  std::string folder;
  std::string after;
};

TEST_F(SettingsTest, SaveWritesTheExactPrettyForm) {
  const SaveCase cases[] = {
      {"Windows folder", std::nullopt, R"(D:\Oyunlar\Nolt)",
       "{\n  \"installDir\": \"D:\\\\Oyunlar\\\\Nolt\"\n}"},
      {"members sorted by bytes at every level, arrays kept in order",
       R"({"zeta":1,"a":{"b":true,"B":[3,{"y":null,"x":"s"}],"e":{},"f":[]},"installDir":7})", "x",
       "{\n"
       "  \"a\": {\n"
       "    \"B\": [\n"
       "      3,\n"
       "      {\n"
       "        \"x\": \"s\",\n"
       "        \"y\": null\n"
       "      }\n"
       "    ],\n"
       "    \"b\": true,\n"
       "    \"e\": {},\n"
       "    \"f\": []\n"
       "  },\n"
       "  \"installDir\": \"x\",\n"
       "  \"zeta\": 1\n"
       "}"},
      {"non-ASCII stays raw", std::nullopt, "C:\\Oyunlar\\\xC5\x9E\xC3\xB6len \xE2\x80\xA6",
       "{\n  \"installDir\": \"C:\\\\Oyunlar\\\\\xC5\x9E\xC3\xB6len \xE2\x80\xA6\"\n}"},
      {"escapes", std::nullopt, std::string("a\nb\tc\"d/e\x01\x1f\b\f\r"),
       "{\n  \"installDir\": \"a\\nb\\tc\\\"d/e\\u0001\\u001f\\b\\f\\r\"\n}"},
      {"byte-order mark file is replaced", "\xEF\xBB\xBF{\"keep\":1}", "x",
       "{\n  \"installDir\": \"x\"\n}"},
      {"null document", "null", "x", "{\n  \"installDir\": \"x\"\n}"},
      {"array document", "[1,2]", "x", "{\n  \"installDir\": \"x\"\n}"},
      {"string document", "\"s\"", "x", "{\n  \"installDir\": \"x\"\n}"},
      {"two equal keys become one", R"({"installDir":"a","installDir":"b","k":"v"})", "c",
       "{\n  \"installDir\": \"c\",\n  \"k\": \"v\"\n}"},
      {"empty folder", std::nullopt, "", "{\n  \"installDir\": \"\"\n}"},
      {"invalid UTF-8 folder", std::nullopt, "a\xFF", "{\n  \"installDir\": \"a\xEF\xBF\xBD\"\n}"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(user.settings_file());
    if (c.before) user.write_settings(*c.before);
    save_config(c.folder);
    EXPECT_EQ(file_text(user.settings_file()), c.after) << c.name;
  }
}

TEST_F(SettingsTest, SaveLeavesNoTemporaryFileBehind) {
  save_config("a");
  save_config("b");
  std::vector<std::string> names;
  for (const auto& entry :
       std::filesystem::directory_iterator(user.settings_file().parent_path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"config.json"});
  EXPECT_EQ(load_config(), ConfigDocument({{"installDir", "b"}}));
}

TEST_F(SettingsTest, SaveThatCannotWriteIsIgnoredAndKeepsNothingHalfWritten) {
  // A file where the settings folder should be: the folder cannot be made.
  std::ofstream(user.roaming() / "NoltBootstrapper") << "in the way";
  save_config("x");
  EXPECT_EQ(file_text(user.roaming() / "NoltBootstrapper"), "in the way");
  EXPECT_EQ(load_config(), ConfigDocument({{"installDir", default_folder()}}));
}

TEST(InstallDirEntry, MakesAnObjectAndKeepsOtherMembers) {
  ConfigDocument null_document;
  install_dir_entry(null_document) = "x";
  EXPECT_EQ(null_document, ConfigDocument({{"installDir", "x"}}));

  ConfigDocument object = {{"other", 1}};
  EXPECT_TRUE(install_dir_entry(object).is_null());
  EXPECT_EQ(object, ConfigDocument({{"installDir", nullptr}, {"other", 1}}));
}

}  // namespace
}  // namespace shell
