/*
 * Tests for serving the embedded page files. They cover the lookup rules of serve_asset on a
 * fixture site, exact-path lookup with get_asset, and the errors from Brotli decoding. They also
 * cover percent decoding, the choice of media type by content and then by extension, and the
 * script hashes, which are checked against values computed by external tools. Each expected body
 * is read from the fixture or source directory and compared byte for byte. Some tests run shell
 * commands through command_output, so perl, openssl, base64 and the build-time embedder must be
 * available.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "context_test_support.hpp"
#include "host/app_context.hpp"
#include "host/assets.hpp"

namespace {

using context_test::as_string;
using context_test::command_output;
using context_test::read_bytes;
namespace fs = std::filesystem;

const fs::path SOURCE_DIR = NOLT_SOURCE_DIR;
const fs::path FIXTURE_SITE = NOLT_FIXTURE_SITE;

// One row of a request table. The path is what the page asks for; the other two fields are what
// the response must carry.
struct Request {
  std::string path;
  std::string served;  // the stored path that answers
  std::string media_type;
};

// Rules traced by the rows. An empty path and "/" both give /index.html. A missing ".html" is
// added ("/about"), and a directory gives its index.html. The leading "/" is optional. Lookup is
// case-sensitive ("/App.js" misses). A path that matches nothing gets /index.html as text/html. A
// cut-off escape such as "%2" stays literal and so misses. A ".txt" file is served as text/html
// because that extension is not a known one.
TEST(AssetRequests, FixtureSiteAnswersByTheLookupRules) {
  const Request table[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index", "/index.html", "text/html"},
      {"/about", "/about.html", "text/html"},
      {"/docs", "/docs/index.html", "text/html"},
      {"/docs/", "/docs/index.html", "text/html"},
      {"/App.js", "/index.html", "text/html"},
      {"/nope", "/index.html", "text/html"},
      {"/img/logo.png", "/index.html", "text/html"},
      {"/app.js", "/app.js", "text/javascript"},
      {"app.js", "/app.js", "text/javascript"},
      {"/styles.css/", "/styles.css", "text/css"},
      {"/styles.css//", "/index.html", "text/html"},  // only one trailing "/" is dropped
      {"/%61pp.js", "/app.js", "text/javascript"},
      {"/a%20b.txt", "/a b.txt", "text/html"},
      {"/app.js%2", "/index.html", "text/html"},
      {"/logo.png", "/logo.png", "image/png"},  // the content decides before the extension
      {"/data", "/data", "application/octet-stream"},
      {"/note.txt", "/note.txt", "text/html"},
  };
  for (const auto& request : table) {
    SCOPED_TRACE("request " + request.path);
    auto response = host::serve_asset(fixture::site_assets(), request.path);
    ASSERT_TRUE(response) << response.error();
    EXPECT_EQ(response->path, request.served);
    EXPECT_EQ(response->media_type, request.media_type);
    // substr(1) drops the leading "/". A std::filesystem path that starts with "/" would replace
    // the fixture directory instead of being appended to it.
    EXPECT_EQ(response->bytes, read_bytes(FIXTURE_SITE / request.served.substr(1)));
  }
}

TEST(AssetRequests, EachRequestDecodesIntoAFreshBuffer) {
  auto first = host::serve_asset(fixture::site_assets(), "/app.js");
  ASSERT_TRUE(first);
  // The first response's bytes are overwritten in place. If serve_asset handed out a shared
  // buffer, the second request would then see the 'x' bytes.
  first->bytes.assign(first->bytes.size(), 'x');
  auto second = host::serve_asset(fixture::site_assets(), "/app.js");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->bytes, read_bytes(FIXTURE_SITE / "app.js"));
}

// get_asset gives an error in the outer result and a missing file as an empty inner value. None of
// serve_asset's rules apply here: no "/" is added, no trailing "/" is dropped, no index.html is
// found for a directory and case is not ignored. So "", "/" and "/docs" all find nothing.
TEST(AssetLookup, MatchesExactPathsOnly) {
  const auto& assets = fixture::site_assets();
  for (std::string path : {"/index.html", "/docs/index.html", "/a b.txt", "/logo.png"}) {
    auto found = host::get_asset(assets, path);
    ASSERT_TRUE(found) << found.error();
    ASSERT_TRUE(found->has_value()) << path;
    EXPECT_EQ(**found, read_bytes(FIXTURE_SITE / path.substr(1)));
  }
  for (std::string path : {"index.html", "/Index.html", "/index.html/", "/docs", "", "/"}) {
    auto found = host::get_asset(assets, path);
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->has_value()) << path;
  }
}

TEST(AssetDecoding, BrokenStreamsAreErrors) {
  const host::StoredAsset* stored = host::find_asset(fixture::site_assets(), "/styles.css");
  ASSERT_NE(stored, nullptr);
  // The stored stream is copied so the test can cut it short or extend it without touching the
  // asset store.
  std::vector<unsigned char> stream(stored->brotli.begin(), stored->brotli.end());

  // Dropping only the last byte must be reported as truncation, not as a broken stream.
  auto truncated = host::decode_brotli(std::span(stream).first(stream.size() - 1));
  ASSERT_FALSE(truncated);
  EXPECT_EQ(truncated.error(), "truncated Brotli stream");

  auto trailing = stream;
  trailing.push_back(0);
  // A complete stream followed by one extra byte is refused too; only the refusal is checked, not
  // its text.
  ASSERT_FALSE(host::decode_brotli(trailing));

  std::vector<unsigned char> garbage = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  auto broken = host::decode_brotli(garbage);
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().starts_with("broken Brotli stream")) << broken.error();
}

// Hex digits may be upper or lower case. A "%" that is not followed by two hex digits is kept as
// it is, and decoding continues after it, so "%%41" gives "%A". A decoded escape yields the raw
// byte, including a NUL or one half of a UTF-8 sequence.
TEST(PercentDecoding, DecodesValidEscapesAndKeepsTheRest) {
  const std::pair<std::string, std::string> table[] = {
      {"%41", "A"},
      {"%4a%4A", "JJ"},
      {"a%2Fb", "a/b"},
      {"%", "%"},
      {"%4", "%4"},
      {"%zz", "%zz"},
      {"100%", "100%"},
      {"%%41", "%A"},
      {"%00", std::string(1, '\0')},
      {"%C4%B0", "\xC4\xB0"},
  };
  for (const auto& [in, out] : table) EXPECT_EQ(host::percent_decode(in), out) << in;
}

// The PNG signature wins over the extension (".css" with PNG bytes gives image/png). HTML is
// recognised after leading white space from a doctype, "<html", "<a " or "<!--", but "<abbr>" and
// a bare "<" in code are not HTML. A path with no extension, including one whose only dot is in a
// directory name, gives application/octet-stream.
TEST(MediaTypes, ContentFirstThenExtension) {
  const std::string png = "\x89PNG\r\n\x1a\n....";
  const std::tuple<std::string, std::string, std::string> table[] = {
      {"/x.png", png, "image/png"},
      {"/x.css", png, "image/png"},
      {"/x.svg", png, "text/html"},  // no content check for .svg; its extension is not a known one
      {"/x.css", "<!DOCTYPE html>\n<html>", "text/html"},
      {"/x.js", "\r\n  <html lang=tr>", "text/html"},
      {"/x.js", "<a href=x>", "text/html"},
      {"/x.js", "<!-- note -->", "text/html"},
      {"/x.js", "<abbr>", "text/javascript"},
      {"/x.js", "let a = 1 < 2;", "text/javascript"},
      {"/x.css", "body {}", "text/css"},
      {"/x.html", "plain", "text/html"},
      {"/x.txt", "plain", "text/html"},
      {"/x", "plain", "application/octet-stream"},
      {"/dir.d/file", "plain", "application/octet-stream"},
  };
  for (const auto& [path, content, type] : table) {
    std::span bytes(reinterpret_cast<const unsigned char*>(content.data()), content.size());
    EXPECT_EQ(host::media_type_for(path, bytes), type) << path << " " << content;
  }
}

// CR LF becomes LF (a lone CR stays), then SHA-256, then base64: computed here by other tools.
std::string independent_hash(const fs::path& file) {
  // The file name is placed inside single quotes so the shell keeps a path with spaces as one
  // argument.
  std::string digest = command_output("perl -pe 's/\\r\\n/\\n/g' < '" + file.string() +
                                      "' | openssl dgst -sha256 -binary | base64");
  while (!digest.empty() && digest.back() == '\n') digest.pop_back();
  // The result has the Content-Security-Policy hash-source form, quotes included, as script_hashes
  // is expected to return it.
  return "'sha256-" + digest + "'";
}

TEST(ScriptHashes, MatchAnIndependentComputation) {
  auto hashes = host::script_hashes(fixture::site_assets(), "/index.html");
  // Index 0 must be ui.js and index 1 app.js, so the test also fixes the order of the returned
  // hashes.
  EXPECT_EQ(hashes[0], independent_hash(FIXTURE_SITE / "ui.js"));
  EXPECT_EQ(hashes[1], independent_hash(FIXTURE_SITE / "app.js"));
  // 53 characters are 2 quotes, 7 for "sha256-" and 44 base64 characters for the 32-byte digest.
  EXPECT_EQ(hashes[0].size(), 53u);
  // The hashes computed from /about.html must equal those computed from /index.html.
  EXPECT_EQ(host::script_hashes(fixture::site_assets(), "/about.html"), hashes);
}

// The program's own page files, as listed in config/assets.json.
std::vector<std::string> page_files() {
  // The list of page files comes from the same JSON file the embedder reads, so a file added there
  // is checked here without changing the test.
  auto json = nlohmann::json::parse(as_string(read_bytes(SOURCE_DIR / "config/assets.json")));
  return json.at("files").get<std::vector<std::string>>();
}

TEST(PageAssets, EveryStoredFileIsOneBrotliStreamOfItsPageFile) {
  const auto& assets = host::embedded_assets();
  std::size_t stored = 0;
  // Slots with an empty path are counted as unused; exactly five are taken.
  for (const auto& slot : assets.slots) stored += slot.path.empty() ? 0 : 1;
  EXPECT_EQ(stored, 5u);
  for (const auto& name : page_files()) {
    SCOPED_TRACE(name);
    const host::StoredAsset* entry = host::find_asset(assets, "/" + name);
    ASSERT_NE(entry, nullptr);
    // The stream header's window bits: a set first bit, then 5 in three bits, is 2^22.
    ASSERT_FALSE(entry->brotli.empty());
    EXPECT_EQ(entry->brotli[0] & 0x0f, 0x0b);
    auto decoded = host::decode_brotli(entry->brotli);
    ASSERT_TRUE(decoded) << decoded.error();
    // Each decoded stream must equal its source file under ui/, so a stale embedded copy fails
    // here.
    EXPECT_EQ(*decoded, read_bytes(SOURCE_DIR / "ui" / name));
  }
}

// The real pages follow the same rules as the fixture site, including percent decoding ("%6C"
// gives "l", "%2E" gives ".").
TEST(PageAssets, RequestsAnswerWithThePageFiles) {
  const Request table[] = {
      {"/", "/index.html", "text/html"},           {"/index", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"}, {"/app.js", "/app.js", "text/javascript"},
      {"/ui.js", "/ui.js", "text/javascript"},     {"/styles.css", "/styles.css", "text/css"},
      {"/logo.png", "/logo.png", "image/png"},     {"/App.js", "/index.html", "text/html"},
      {"/nope", "/index.html", "text/html"},       {"/img/logo.png", "/index.html", "text/html"},
      {"/styles.css/", "/styles.css", "text/css"}, {"/%6Cogo.png", "/logo.png", "image/png"},
      {"/ui%2Ejs", "/ui.js", "text/javascript"},
  };
  for (const auto& request : table) {
    SCOPED_TRACE("request " + request.path);
    auto response = host::serve_asset(host::embedded_assets(), request.path);
    ASSERT_TRUE(response) << response.error();
    EXPECT_EQ(response->media_type, request.media_type);
    EXPECT_EQ(response->bytes, read_bytes(SOURCE_DIR / "ui" / request.served.substr(1)));
  }
}

TEST(PageAssets, ScriptHashesMatchAnIndependentComputation) {
  auto hashes = host::script_hashes(host::embedded_assets(), "/index.html");
  EXPECT_EQ(hashes[0], independent_hash(SOURCE_DIR / "ui/ui.js"));
  EXPECT_EQ(hashes[1], independent_hash(SOURCE_DIR / "ui/app.js"));
}

// Bad input to the build-time embedder: a clear error and no output file.
TEST(Embedder, RefusesBadInputWithoutWritingOutput) {
  // The process id in the file name keeps test runs going at the same time from sharing one output
  // file.
  fs::path out =
      fs::temp_directory_path() / ("nolt-embed-test-" + std::to_string(getpid()) + ".cpp");
  const std::string tool = NOLT_EMBED_TOOL;
  // The arguments are appended to this command, so each case is one embedder run with a different
  // list of files.
  const std::string base = "'" + tool + "' assets --out '" + out.string() +
                           "' --function t::f --root '" + FIXTURE_SITE.string() + "' ";
  const std::pair<std::string, std::string> cases[] = {
      {"index.html missing.js", "cannot open"},
      {"index.html index.html", "file named twice: index.html"},
      {"--script-hash ui.js index.html", "script to hash is not embedded: ui.js"},
      {"", "no page files given"},
  };
  for (const auto& [arguments, message] : cases) {
    // stderr is merged into the captured text, and the exit status is printed after it, so both
    // the message and a nonzero status can be checked from one string.
    std::string errors = command_output(base + arguments + " 2>&1; echo status=$?");
    EXPECT_NE(errors.find(message), std::string::npos) << errors;
    EXPECT_EQ(errors.find("status=0"), std::string::npos) << errors;
    // After a refusal neither the output file nor its ".tmp" sibling may exist.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(out.string() + ".tmp"));
  }
}

}  // namespace
