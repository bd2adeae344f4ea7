#include "engine/download.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "engine/run.hpp"
#include "tests/engine/event_recorder.hpp"
#include "tests/engine/test_files.hpp"
#include "tests/support/https_server.hpp"
#include "tests/support/temp_folder.hpp"

namespace engine {
namespace {

using engine_test::read_bytes;
using engine_test::test_bytes;
using engine_test::write_bytes;
namespace fs = std::filesystem;

TEST(FileUrl, DropsEveryTrailingSlashAndKeepsThePathAsListed) {
  EXPECT_EQ(file_url("https://cdn.example///", "bin/app.dll"), "https://cdn.example/bin/app.dll");
  EXPECT_EQ(file_url("https://cdn.example", "bin/app.dll"), "https://cdn.example/bin/app.dll");
  EXPECT_EQ(file_url("https://cdn.example/v2/", "a b\\c%41.dll"),
            "https://cdn.example/v2/a b\\c%41.dll");
  EXPECT_EQ(file_url("", "Nolt.exe"), "/Nolt.exe");
}

TEST(ContentLengthTotal, ReadsOnlyAStrictDecimal) {
  const struct {
    std::optional<std::string> value;
    std::uint64_t total;
  } cases[] = {
      {std::nullopt, 0},
      {"", 0},
      {"1234", 1234},
      {" \t1234 ", 1234},
      {"+1234", 1234},
      {"+", 0},
      {"++1", 0},
      {"-1", 0},
      {"12 34", 0},
      {"0x10", 0},
      {"1e3", 0},
      {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", 0},
      {"99999999999999999999999", 0},
      {"007", 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(content_length_total(c.value), c.total) << c.value.value_or("<none>");
  }
}

class DownloadFile : public ::testing::Test {
 protected:
  void SetUp() override { CANCEL_REQUESTED.store(false); }

  std::expected<void, RunError> fetch(const std::string& path, std::uint64_t size,
                                      std::uint64_t position = 1, std::uint64_t count = 1) {
    return download_file(events.sink(), server.url("/files//"), ManifestFile{path, size}, dir,
                         position, count, {}, net::TrustRoots{server.ca_pem()});
  }
  std::string url(const std::string& path) const { return server.url("/files/" + path); }
  bool nothing_in(const fs::path& folder) const {
    return !fs::exists(folder) || fs::is_empty(folder);
  }

  test_support::HttpsServer server;
  test_support::TempFolder temp;
  fs::path dir = temp / "install";
  engine_test::EventRecorder events;
};

TEST_F(DownloadFile, FetchesThroughThePartFileIntoPlace) {
  const std::string body = test_bytes(200'000, 1);
  server.on("/files/bin/app.dll", test_support::text(200, body));
  write_bytes(dir / "bin/app.dll", "old");

  ASSERT_TRUE(fetch("bin/app.dll", body.size(), 2, 3));

  EXPECT_EQ(read_bytes(dir / "bin/app.dll"), body);
  EXPECT_FALSE(fs::exists(dir / "bin/app.part"));
  EXPECT_EQ(events.summary(), (std::vector<std::string>{
                                  "file-start bin/app.dll",
                                  "progress bin/app.dll total=200000 received=200000",
                                  "file-done bin/app.dll 2/3",
                              }));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].target, "/files/bin/app.dll");
  EXPECT_NE(fs::status(dir / "bin/app.dll").permissions() & fs::perms::owner_exec, fs::perms::none)
      << "installed programs must start";
}

TEST_F(DownloadFile, FailedRequestCreatesNoFolderAndNoFile) {
  const auto result = fetch("sub/dir/missing.bin", 10);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text,
            url("sub/dir/missing.bin") + ": " + url("sub/dir/missing.bin") + ": status code 404");
  EXPECT_TRUE(nothing_in(dir));
  EXPECT_EQ(events.summary(), (std::vector<std::string>{"file-start sub/dir/missing.bin"}));
}

TEST_F(DownloadFile, EmptyBodyGivesAnEmptyFileWithoutProgress) {
  server.on("/files/empty.txt", test_support::text(200, ""));
  write_bytes(dir / "empty.txt", "old content");
  ASSERT_TRUE(fetch("empty.txt", 0));
  EXPECT_EQ(read_bytes(dir / "empty.txt"), "");
  EXPECT_EQ(events.summary(),
            (std::vector<std::string>{"file-start empty.txt", "file-done empty.txt 1/1"}));
}

// A failure after the temporary file exists keeps it with what arrived; the final file is
// touched only by the rename.
TEST_F(DownloadFile, FailuresAfterThePartFileKeepItAndTheFinalFile) {
  const std::string old_version = "the version in place";
  const std::string body = test_bytes(150'000, 2);

  struct Case {
    const char* name;
    test_support::Reply reply;
    std::uint64_t listed;
    std::function<void()> arrange;
    std::string error_prefix;  // empty: only "ends with" is checked
    std::string error_suffix;
    std::optional<std::size_t> part_size;  // nullopt: at most `listed` bytes
  };
  const std::string u = url("app.bin");
  std::vector<Case> cases;
  cases.push_back(
      {"body ends early", test_support::truncated(body, 300'000), 0, {}, "", "", body.size()});
  cases.push_back({"shorter than listed",
                   test_support::text(200, body),
                   200'000,
                   {},
                   u + ": expected 200000 bytes, received 150000",
                   "",
                   body.size()});
  cases.push_back({"longer than listed",
                   test_support::text(200, body),
                   100'000,
                   {},
                   u + ": expected 100000 bytes, received more (",
                   " before stopping)",
                   std::nullopt});
  cases.push_back({"gzip bomb",
                   test_support::gzipped(std::string(64u << 20, '\0')),
                   100'000,
                   {},
                   u + ": expected 100000 bytes, received more (",
                   " before stopping)",
                   std::nullopt});
  cases.push_back({"chunked, longer than listed",
                   test_support::chunked({body.substr(0, 70'000), body.substr(70'000)}),
                   100'000,
                   {},
                   u + ": expected 100000 bytes, received more (",
                   " before stopping)",
                   std::nullopt});
  cases.push_back({"rename onto a folder", test_support::text(200, body), 0,
                   [&] {
                     fs::remove(dir / "app.bin");
                     fs::create_directories(dir / "app.bin/inside");
                   },
                   "", "(os error 21)", body.size()});

  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    write_bytes(dir / "app.bin", old_version);
    if (c.arrange) c.arrange();
    server.on("/files/app.bin", c.reply);

    const auto result = fetch("app.bin", c.listed);

    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().text.starts_with(c.error_prefix)) << result.error().text;
    EXPECT_TRUE(result.error().text.ends_with(c.error_suffix)) << result.error().text;
    EXPECT_EQ(result.error().kind, RunError::Kind::failed);
    if (!fs::is_directory(dir / "app.bin")) {
      EXPECT_EQ(read_bytes(dir / "app.bin"), old_version);
    }
    const auto part = read_bytes(dir / "app.part");
    ASSERT_TRUE(part) << "the temporary file stays";
    if (c.part_size) {
      EXPECT_EQ(part->size(), *c.part_size);
    } else {
      EXPECT_LE(part->size(), c.listed);
    }
    const std::string decoded =
        std::string(c.name) == "gzip bomb" ? std::string(part->size(), '\0') : body;
    EXPECT_EQ(*part, decoded.substr(0, part->size())) << "the bytes that arrived, in order";
  }
}

// The length texts must land in the page's "Dosya indirilemedi" rule: they hold the URL and
// none of the words of the earlier rules.
TEST_F(DownloadFile, LengthTextsAvoidTheWordsOfEarlierErrorRules) {
  server.on("/files/short.bin", test_support::text(200, "abc"));
  server.on("/files/long.bin", test_support::text(200, test_bytes(70'000, 3)));
  for (const auto& [path, listed] : {std::pair{"short.bin", 10}, std::pair{"long.bin", 10}}) {
    auto result = fetch(path, listed);
    ASSERT_FALSE(result);
    std::string low = result.error().text.substr(url(path).size());
    std::transform(low.begin(), low.end(), low.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* word : {"version.json", "dns", "connect", "timed out", "timeout", "network",
                             "denied", "permission", "os error", "no space"}) {
      EXPECT_EQ(low.find(word), std::string::npos) << word << " in " << result.error().text;
    }
    EXPECT_TRUE(result.error().text.starts_with("https://")) << result.error().text;
  }
}

TEST_F(DownloadFile, FolderAndPartFileFailuresGiveTheSystemText) {
  server.on("/files/a/b.bin", test_support::text(200, "data"));
  write_bytes(dir / "a", "a file where a folder should be");
  auto result = fetch("a/b.bin", 4);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().text.ends_with("(os error 17)") ||
              result.error().text.ends_with("(os error 20)"))
      << result.error().text;
  EXPECT_EQ(read_bytes(dir / "a"), "a file where a folder should be");

  fs::remove(dir / "a");
  // A folder at the temporary name is never removed: the create fails on it.
  fs::create_directories(dir / "a/b.part/inside");
  result = fetch("a/b.bin", 4);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().text.ends_with("(os error 17)")) << result.error().text;
  EXPECT_FALSE(fs::exists(dir / "a/b.bin"));
  EXPECT_TRUE(fs::is_directory(dir / "a/b.part/inside"));
}

}  // namespace
}  // namespace engine
