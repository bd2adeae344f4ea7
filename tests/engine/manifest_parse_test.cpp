/*
 * Tests parse_manifest, which reads version-file text into a Manifest holding a version, an
 * optional baseUrl and a list of path/size files. It also tests choose_base_url, which picks the
 * URL that files come from. Both objects and positional arrays are accepted, and unknown keys are
 * skipped at any depth. Every failure is one text starting "version.json parse: " and ending with
 * the reader's line and column. The parameterised table pins those texts case by case, and
 * parse_error folds success and failure into one string for these comparisons.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/manifest.hpp"
#include "os/utf8_text.hpp"

namespace {

using engine::parse_manifest;

// Returns "(parsed)" on success. No error text equals it, since each error carries the prefix, so
// an unexpected success shows as a mismatch.
std::string parse_error(std::string_view text) {
  const auto manifest = parse_manifest(text);
  if (manifest) return "(parsed)";
  return manifest.error();
}

TEST(ParseManifest, ReadsObjectForm) {
  // Keys may come in any order within an object. A backslash in a path is kept as written, not
  // turned into a slash.
  const auto manifest =
      parse_manifest(R"({"version":"1.4.2","baseUrl":"https://cdn.example/v1/","files":[)"
                     R"({"path":"Nolt.exe","size":123},{"size":0,"path":"bin\\app.dll"}]})");
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->version, "1.4.2");
  EXPECT_EQ(manifest->baseUrl, "https://cdn.example/v1/");
  ASSERT_EQ(manifest->files.size(), 2u);
  EXPECT_EQ(manifest->files[0].path, "Nolt.exe");
  EXPECT_EQ(manifest->files[0].size, 123u);
  EXPECT_EQ(manifest->files[1].path, "bin\\app.dll");
  EXPECT_EQ(manifest->files[1].size, 0u);
}

TEST(ParseManifest, ArrayFormsReadLikeObjects) {
  // Positional form: the manifest is [version, baseUrl, files] and each file is [path, size]; a
  // null baseUrl leaves it unset. A file may still be an object inside the array form. A size may
  // reach 18446744073709551615, the largest unsigned 64-bit value.
  const auto manifest = parse_manifest(
      R"(["1.0",null,[["bin/app.dll",5],{"path":"b","size":18446744073709551615}]])");
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->version, "1.0");
  EXPECT_FALSE(manifest->baseUrl);
  ASSERT_EQ(manifest->files.size(), 2u);
  EXPECT_EQ(manifest->files[0].path, "bin/app.dll");
  EXPECT_EQ(manifest->files[0].size, 5u);
  EXPECT_EQ(manifest->files[1].size, 18446744073709551615u);
}

TEST(ParseManifest, SkipsUnknownKeysAtEveryLevel) {
  // Unknown keys may hold any JSON, including escapes and 1e999. A skipped number is checked for
  // syntax but not for range, unlike the version's 1e400 in the error table. An empty version
  // string is accepted.
  const auto manifest = parse_manifest(
      " \r\n\t{\"x\":{\"a\":[1,-2.5e-3,{\"b\":null}],\"c\":true,\"d\":\"\\u00e9\\\"\"},"
      "\"version\":\"\",\"files\":[{\"path\":\"a\",\"hash\":[false,{}],\"size\":1,\"n\":1e999}],"
      "\"extra\":[[],{}]}\n");
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->version, "");
  ASSERT_EQ(manifest->files.size(), 1u);
  EXPECT_EQ(manifest->files[0].path, "a");
  EXPECT_EQ(manifest->files[0].size, 1u);
}

TEST(ParseManifest, DecodesEscapesInStrings) {
  const auto manifest = parse_manifest(
      R"({"version":"\u0130\ud83d\ude00\/\b\f\n\r\t\"\\","files":[{"path":"d\u00fcz","size":1}]})");
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->version, "\xC4\xB0\xF0\x9F\x98\x80/\b\f\n\r\t\"\\");
  EXPECT_EQ(manifest->files[0].path, "d\xC3\xBCz");
}

TEST(ParseManifest, StripsLeadingByteOrderMarks) {
  const std::string body = R"({"version":"1","files":[]})";
  const std::string bom = "\xEF\xBB\xBF";
  const std::string reversed = "\xEF\xBF\xBE";
  // Each accepted prefix is a run of FEFF marks followed by a run of FFFE marks. With the reversed
  // mark first, no FEFF run leads, so only the one FFFE is removed and the reader stops on the
  // FEFF mark that follows.
  for (const std::string& prefix : {bom, bom + bom, bom + reversed, reversed + reversed}) {
    const auto manifest = parse_manifest(prefix + body);
    EXPECT_TRUE(manifest) << manifest.error();
  }
  // Only FEFF runs then FFFE runs are removed; whatever follows is the reader's.
  EXPECT_EQ(parse_error(reversed + bom + body),
            "version.json parse: expected value at line 1 column 1");
  // A mark after white space is not removed: the reader skips the space and stops on the mark, at
  // column 2.
  EXPECT_EQ(parse_error(" " + bom + body), "version.json parse: expected value at line 1 column 2");
}

TEST(ParseManifest, Utf16IsNotRecognised) {
  // The bytes pass through os::decode_utf8_lossy first. No UTF-16 mark is looked for, so the
  // reader fails at the start.
  const std::string utf16 = std::string("\xFF\xFE{\0\"\0", 6);
  EXPECT_EQ(parse_error(os::decode_utf8_lossy(utf16)),
            "version.json parse: expected value at line 1 column 1");
}

TEST(ParseManifest, AcceptsABodyOfExactlyTheLimit) {
  std::string body = R"({"version":"1","files":[{"path":"a","size":1}]})";
  // 10'485'760 is 10 × 1024 × 1024; the padding is spaces, which the reader skips.
  body.append(engine::MAX_MANIFEST_BYTES - body.size(), ' ');
  ASSERT_EQ(body.size(), 10'485'760u);
  EXPECT_TRUE(parse_manifest(body));
}

// One row of the error table; name also becomes the test's name.
struct ErrorCase {
  const char* name;
  std::string text;
  std::string error;  // after "version.json parse: "
};

// gtest prints a parameter through a PrintTo overload found beside its type, so failures show the
// row's name rather than its bytes.
void PrintTo(const ErrorCase& error_case, std::ostream* out) { *out << error_case.name; }

class ParseManifestErrors : public testing::TestWithParam<ErrorCase> {};

// Worked column: in DuplicateVersion, the text {"version":"1","version" is 24 bytes, so the reader
// stopped just after the repeated key. A missing field is reported at the object's closing brace,
// checking version before files. A fraction, an exponent, minus zero or a value above the 64-bit
// range is read as floating point, so a size must be a plain non-negative integer. Skipped values
// are still checked for syntax.
TEST_P(ParseManifestErrors, GivesTheReadersTextWithPosition) {
  // The prefix is added here, so rows hold only the reader's own text.
  EXPECT_EQ(parse_error(GetParam().text), "version.json parse: " + GetParam().error);
}

// Positions: the column is the count of the line's bytes before where the reader stopped.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseManifestErrors,
    testing::Values(
        ErrorCase{"Empty", "", "EOF while parsing a value at line 1 column 0"},
        ErrorCase{"OnlyWhitespace", " \n ", "EOF while parsing a value at line 2 column 1"},
        ErrorCase{"NotARecord", R"("x")",
                  "invalid type: string \"x\", expected struct Manifest at line 1 column 3"},
        ErrorCase{"NullDocument", "null",
                  "invalid type: null, expected struct Manifest at line 1 column 4"},
        ErrorCase{"DuplicateVersion", R"({"version":"1","version":"2","files":[]})",
                  "duplicate field `version` at line 1 column 24"},
        ErrorCase{"DuplicateBaseUrlAfterNull",
                  R"({"baseUrl":null,"baseUrl":"x","version":"1","files":[]})",
                  "duplicate field `baseUrl` at line 1 column 25"},
        ErrorCase{"DuplicateSize", R"({"version":"1","files":[{"size":1,"path":"a","size":2}]})",
                  "duplicate field `size` at line 1 column 51"},
        ErrorCase{"MissingBothReportsVersion", "{}", "missing field `version` at line 1 column 2"},
        ErrorCase{"MissingFiles", R"({"version":"1","baseUrl":null})",
                  "missing field `files` at line 1 column 30"},
        ErrorCase{"MissingPath", R"({"version":"1","files":[{}]})",
                  "missing field `path` at line 1 column 26"},
        ErrorCase{"MissingSize", R"({"version":"1","files":[{"path":"a"}]})",
                  "missing field `size` at line 1 column 36"},
        ErrorCase{"ManifestArrayTooShort", R"(["1.0",null])",
                  "invalid length 2, expected struct Manifest with 3 elements at line 1 column 12"},
        ErrorCase{"ManifestArrayEmpty", "[]",
                  "invalid length 0, expected struct Manifest with 3 elements at line 1 column 2"},
        ErrorCase{"ManifestArrayTooLong", R"(["1",null,[],5])",
                  "trailing characters at line 1 column 14"},
        ErrorCase{
            "FileArrayTooShort", R"({"version":"1","files":[["a"]]})",
            "invalid length 1, expected struct ManifestFile with 2 elements at line 1 column 29"},
        ErrorCase{"FileArrayTooLong", R"(["1",null,[["a",1,2]]])",
                  "trailing characters at line 1 column 19"},
        ErrorCase{"NegativeSize", R"({"version":"1","files":[{"path":"a","size":-1}]})",
                  "invalid value: integer `-1`, expected u64 at line 1 column 45"},
        ErrorCase{"FractionalSize", R"({"version":"1","files":[{"path":"a","size":1.5}]})",
                  "invalid type: floating point `1.5`, expected u64 at line 1 column 46"},
        ErrorCase{"ExponentSize", R"({"version":"1","files":[{"path":"a","size":1e3}]})",
                  "invalid type: floating point `1000.0`, expected u64 at line 1 column 46"},
        ErrorCase{"StringSize", R"({"version":"1","files":[{"path":"a","size":"10"}]})",
                  "invalid type: string \"10\", expected u64 at line 1 column 47"},
        ErrorCase{"SizeAboveU64", R"(["1",null,[["a",18446744073709551616]]])",
                  "invalid type: floating point `18446744073709551616.0`, expected u64 at line 1 "
                  "column 36"},
        ErrorCase{"MinusZeroSize", R"(["1",null,[["a",-0]]])",
                  "invalid type: floating point `-0.0`, expected u64 at line 1 column 18"},
        ErrorCase{"FilesAsObject", R"({"version":"1","files":{}})",
                  "invalid type: map, expected a sequence at line 1 column 23"},
        ErrorCase{"FileAsNumber", R"({"version":"1","files":[5]})",
                  "invalid type: integer `5`, expected struct ManifestFile at line 1 column 25"},
        ErrorCase{"VersionAsNumber", R"({"version":1,"files":[]})",
                  "invalid type: integer `1`, expected a string at line 1 column 12"},
        ErrorCase{"BaseUrlAsBoolean", R"({"baseUrl":false})",
                  "invalid type: boolean `false`, expected a string at line 1 column 16"},
        ErrorCase{"PathAsArray", R"({"version":"1","files":[{"path":[]}]})",
                  "invalid type: sequence, expected a string at line 1 column 32"},
        ErrorCase{"FoundStringKeepsEscapes", "[\"1\",null,[[\"a\",\"x\\\"y\\n\\t\\u0001\"]]]",
                  "invalid type: string \"x\\\"y\\n\\t\\u{1}\", expected u64 at line 1 column 32"},
        ErrorCase{"PositionOnLaterLine",
                  "{\n  \"version\": \"1\",\n  \"files\": [\n    {\"path\": \"a\", \"size\": "
                  "true}\n  ]\n}",
                  "invalid type: boolean `true`, expected u64 at line 4 column 30"},
        ErrorCase{"TrailingCharacters", R"({"version":"1","files":[]} x)",
                  "trailing characters at line 1 column 28"},
        ErrorCase{"TrailingCommaInObject", R"({"version":"1","files":[],})",
                  "trailing comma at line 1 column 27"},
        ErrorCase{"TrailingCommaInFiles", R"({"version":"1","files":[["a",1],]})",
                  "trailing comma at line 1 column 33"},
        ErrorCase{"MissingColon", R"({"version" "1"})", "expected `:` at line 1 column 12"},
        ErrorCase{"MissingComma", R"({"version":"1" "files":[]})",
                  "expected `,` or `}` at line 1 column 16"},
        ErrorCase{"MissingListComma", R"(["1" null])", "expected `,` or `]` at line 1 column 6"},
        ErrorCase{"KeyNotAString", "{1:2}", "key must be a string at line 1 column 2"},
        ErrorCase{"BadIdent", R"({"baseUrl":nul})", "expected ident at line 1 column 15"},
        ErrorCase{"UnclosedObject", R"({"version":"1")",
                  "EOF while parsing an object at line 1 column 14"},
        ErrorCase{"UnclosedList", R"(["1",null,[)", "EOF while parsing a list at line 1 column 11"},
        ErrorCase{"UnclosedString", R"({"version":"1)",
                  "EOF while parsing a string at line 1 column 13"},
        ErrorCase{"InvalidEscape", R"({"version":"\x"})", "invalid escape at line 1 column 14"},
        ErrorCase{"ShortHexEscape", R"({"version":"\u12)",
                  "EOF while parsing a string at line 1 column 16"},
        ErrorCase{"HexEscapeCutByQuote", R"({"version":"\u12"})",
                  "invalid escape at line 1 column 17"},
        ErrorCase{"BadHexEscape", R"({"version":"\u12g4"})", "invalid escape at line 1 column 17"},
        ErrorCase{"LoneTrailingSurrogate", R"({"version":"\udc00"})",
                  "lone leading surrogate in hex escape at line 1 column 18"},
        ErrorCase{"LeadingSurrogateAlone", R"({"version":"\ud800"})",
                  "unexpected end of hex escape at line 1 column 18"},
        ErrorCase{"LeadingSurrogateThenOther", R"({"version":"\ud800\u0041"})",
                  "lone leading surrogate in hex escape at line 1 column 24"},
        ErrorCase{
            "ControlCharacter", "{\"version\":\"a\tb\"}",
            "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 14"},
        ErrorCase{"LeadingZero", R"(["1",null,[["a",01]]])", "invalid number at line 1 column 18"},
        ErrorCase{"BareMinus", R"(["1",null,[["a",-x]]])", "invalid number at line 1 column 18"},
        ErrorCase{"NoFractionDigits", R"(["1",null,[["a",1.]]])",
                  "invalid number at line 1 column 19"},
        ErrorCase{"NumberOutOfRange", R"({"version":1e400})",
                  "number out of range at line 1 column 16"},
        ErrorCase{"MalformedSkippedValue", R"({"version":"1","x":[1,,2],"files":[]})",
                  "expected value at line 1 column 23"},
        ErrorCase{"TrailingCommaInSkippedList", R"({"x":[1,]})",
                  "expected value at line 1 column 9"},
        ErrorCase{"TrailingCommaInSkippedObject", R"({"x":{"a":1,}})",
                  "key must be a string at line 1 column 13"},
        ErrorCase{"SkippedValueUnclosed", R"({"x":{"a":[1)",
                  "EOF while parsing a list at line 1 column 12"},
        ErrorCase{"SkippedBadNumber", R"({"x":1.e5})", "invalid number at line 1 column 8"}),
    [](const testing::TestParamInfo<ErrorCase>& param_info) {
      // gtest requires each parameter name to be unique and made only of letters, digits and
      // underscores; the row names are.
      return std::string(param_info.param.name);
    });

// A skipped value of any depth is passed over with a heap stack, not the call stack.
TEST(ParseManifest, SkipsValuesNestedMillionsDeep) {
  // Five million brackets would overflow the call stack if skipped by recursion. DEPTH / 5
  // objects, each opening with the five bytes {"a":, give a second run of about the same length.
  constexpr std::size_t DEPTH = 5'000'000;
  std::string text = R"({"version":"1","deep":)";
  text.append(DEPTH, '[');
  text.append(DEPTH, ']');
  text += R"(,"deeper":)";
  for (std::size_t i = 0; i < DEPTH / 5; ++i) text += R"({"a":)";
  text += "0";
  text.append(DEPTH / 5, '}');
  text += R"(,"files":[]})";
  const auto manifest = parse_manifest(text);
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->version, "1");

  // With nothing closed, the reader runs out at the very end. The text is one line, so the column
  // equals its length.
  std::string unclosed = R"({"deep":)";
  unclosed.append(DEPTH, '[');
  EXPECT_EQ(parse_error(unclosed),
            "version.json parse: EOF while parsing a list at line 1 column " +
                std::to_string(unclosed.size()));
}

// When baseUrl is unset, the built-in URL is used. Any set value, even an empty one or one with
// odd case and doubled slashes, is returned unchanged.
TEST(ChooseBaseUrl, TakesTheManifestsTextOrTheBuiltInOne) {
  engine::Manifest manifest;
  EXPECT_EQ(engine::choose_base_url(manifest), engine::DEFAULT_BASE_URL);
  manifest.baseUrl = "";
  EXPECT_EQ(engine::choose_base_url(manifest), "");
  manifest.baseUrl = "http://Other.example//";
  EXPECT_EQ(engine::choose_base_url(manifest), "http://Other.example//");
}

TEST(ChooseBaseUrl, NullOrAbsentBaseUrlMeansTheBuiltInOne) {
  for (const char* text :
       {R"({"version":"1","files":[]})", R"({"version":"1","baseUrl":null,"files":[]})"}) {
    const auto manifest = parse_manifest(text);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(engine::choose_base_url(*manifest), engine::DEFAULT_BASE_URL);
  }
  // The built-in URL uses HTTPS and has no trailing slash.
  EXPECT_TRUE(engine::DEFAULT_BASE_URL.starts_with("https://"));
  EXPECT_FALSE(engine::DEFAULT_BASE_URL.ends_with("/"));
}

}  // namespace
