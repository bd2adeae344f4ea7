// Reads "version.json" into a Manifest: object or array form, unknown keys skipped, strict types.
#include <string>
#include <utility>

#include "engine/json_reader.hpp"
#include "engine/manifest.hpp"

namespace engine {
namespace {

template <class T>
using Read = std::expected<T, JsonError>;

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";           // U+FEFF
constexpr std::string_view UTF8_REVERSED_BOM = "\xEF\xBF\xBE";  // U+FFFE

JsonError duplicate_field(std::string_view key) {
  return JsonError{"duplicate field `" + std::string(key) + "`", std::nullopt};
}

JsonError missing_field(std::string_view key) {
  return JsonError{"missing field `" + std::string(key) + "`", std::nullopt};
}

// A record in either form; a type error found inside takes its place from where reading
// stopped, after the record's closing bracket when that was reached.
template <class T, class FromArray, class FromObject>
Read<T> read_record(JsonReader& reader, std::string_view expected, FromArray from_array,
                    FromObject from_object) {
  const auto next = reader.peek_value();
  if (!next) return std::unexpected(next.error());
  Read<T> value;
  if (*next == '[') {
    reader.eat();
    value = from_array(reader);
    const auto end = reader.end_array();
    if (value && !end) value = std::unexpected(end.error());
  } else if (*next == '{') {
    reader.eat();
    value = from_object(reader);
    const auto end = reader.end_object();
    if (value && !end) value = std::unexpected(end.error());
  } else {
    value = std::unexpected(reader.invalid_type(expected));
  }
  if (!value) reader.fix_position(value.error());
  return value;
}

Read<std::string> read_string(JsonReader& reader) {
  const auto next = reader.peek_value();
  if (!next) return std::unexpected(next.error());
  if (*next != '"') return std::unexpected(reader.invalid_type("a string"));
  reader.eat();
  std::string scratch;
  const auto text = reader.parse_string(scratch);
  if (!text) return std::unexpected(text.error());
  return std::string(*text);
}

Read<std::optional<std::string>> read_optional_string(JsonReader& reader) {
  if (reader.peek_after_whitespace() == 'n') {
    reader.eat();
    if (auto ident = reader.parse_ident("ull"); !ident) return std::unexpected(ident.error());
    return std::nullopt;
  }
  return read_string(reader);
}

Read<std::uint64_t> read_u64(JsonReader& reader) {
  const auto next = reader.peek_value();
  if (!next) return std::unexpected(next.error());
  if (*next != '-' && (*next < '0' || *next > '9'))
    return std::unexpected(reader.invalid_type("u64"));
  const bool positive = *next != '-';
  if (!positive) reader.eat();
  const auto number = reader.parse_number(positive);
  if (!number) return std::unexpected(number.error());
  if (const auto* value = std::get_if<std::uint64_t>(&*number)) return *value;
  JsonError error{std::holds_alternative<std::int64_t>(*number)
                      ? "invalid value: " + describe_found(*number) + ", expected u64"
                      : "invalid type: " + describe_found(*number) + ", expected u64",
                  std::nullopt};
  reader.fix_position(error);
  return std::unexpected(std::move(error));
}

Read<ManifestFile> read_file_array(JsonReader& reader) {
  constexpr std::string_view EXPECTED = "struct ManifestFile with 2 elements";
  ManifestFile file;
  bool first = true;
  auto more = reader.has_next_element(first);
  if (!more) return std::unexpected(more.error());
  if (!*more) return std::unexpected(JsonReader::invalid_length(0, EXPECTED));
  auto path = read_string(reader);
  if (!path) return std::unexpected(path.error());
  file.path = std::move(*path);
  more = reader.has_next_element(first);
  if (!more) return std::unexpected(more.error());
  if (!*more) return std::unexpected(JsonReader::invalid_length(1, EXPECTED));
  auto size = read_u64(reader);
  if (!size) return std::unexpected(size.error());
  file.size = *size;
  return file;
}

Read<ManifestFile> read_file_object(JsonReader& reader) {
  std::optional<std::string> path;
  std::optional<std::uint64_t> size;
  std::string scratch;
  bool first = true;
  for (;;) {
    const auto key = reader.next_key(first, scratch);
    if (!key) return std::unexpected(key.error());
    if (!*key) break;
    const bool is_path = **key == "path";
    const bool is_size = **key == "size";
    if ((is_path && path) || (is_size && size)) {
      return std::unexpected(duplicate_field(is_path ? "path" : "size"));
    }
    if (auto colon = reader.parse_colon(); !colon) return std::unexpected(colon.error());
    if (is_path) {
      auto value = read_string(reader);
      if (!value) return std::unexpected(value.error());
      path = std::move(*value);
    } else if (is_size) {
      auto value = read_u64(reader);
      if (!value) return std::unexpected(value.error());
      size = *value;
    } else if (auto skipped = reader.ignore_value(); !skipped) {
      return std::unexpected(skipped.error());
    }
  }
  if (!path) return std::unexpected(missing_field("path"));
  if (!size) return std::unexpected(missing_field("size"));
  return ManifestFile{std::move(*path), *size};
}

Read<ManifestFile> read_manifest_file(JsonReader& reader) {
  return read_record<ManifestFile>(reader, "struct ManifestFile", read_file_array,
                                   read_file_object);
}

Read<Manifest> read_manifest_array(JsonReader& reader) {
  constexpr std::string_view EXPECTED = "struct Manifest with 3 elements";
  Manifest manifest;
  bool first = true;
  auto more = reader.has_next_element(first);
  if (!more) return std::unexpected(more.error());
  if (!*more) return std::unexpected(JsonReader::invalid_length(0, EXPECTED));
  auto version = read_string(reader);
  if (!version) return std::unexpected(version.error());
  manifest.version = std::move(*version);
  more = reader.has_next_element(first);
  if (!more) return std::unexpected(more.error());
  if (!*more) return std::unexpected(JsonReader::invalid_length(1, EXPECTED));
  auto base_url = read_optional_string(reader);
  if (!base_url) return std::unexpected(base_url.error());
  manifest.baseUrl = std::move(*base_url);
  more = reader.has_next_element(first);
  if (!more) return std::unexpected(more.error());
  if (!*more) return std::unexpected(JsonReader::invalid_length(2, EXPECTED));
  auto files = read_manifest_files(reader);
  if (!files) return std::unexpected(files.error());
  manifest.files = std::move(*files);
  return manifest;
}

Read<Manifest> read_manifest_object(JsonReader& reader) {
  enum class Field { Version, BaseUrl, Files, Unknown };
  std::optional<std::string> version;
  std::optional<std::optional<std::string>> base_url;  // present-but-null counts as given
  std::optional<std::vector<ManifestFile>> files;
  std::string scratch;
  bool first = true;
  for (;;) {
    const auto key = reader.next_key(first, scratch);
    if (!key) return std::unexpected(key.error());
    if (!*key) break;
    const Field field = **key == "version"   ? Field::Version
                        : **key == "baseUrl" ? Field::BaseUrl
                        : **key == "files"   ? Field::Files
                                             : Field::Unknown;
    if (field == Field::Version && version) return std::unexpected(duplicate_field("version"));
    if (field == Field::BaseUrl && base_url) return std::unexpected(duplicate_field("baseUrl"));
    if (field == Field::Files && files) return std::unexpected(duplicate_field("files"));
    if (auto colon = reader.parse_colon(); !colon) return std::unexpected(colon.error());
    switch (field) {
      case Field::Version: {
        auto value = read_string(reader);
        if (!value) return std::unexpected(value.error());
        version = std::move(*value);
        break;
      }
      case Field::BaseUrl: {
        auto value = read_optional_string(reader);
        if (!value) return std::unexpected(value.error());
        base_url = std::move(*value);
        break;
      }
      case Field::Files: {
        auto value = read_manifest_files(reader);
        if (!value) return std::unexpected(value.error());
        files = std::move(*value);
        break;
      }
      case Field::Unknown:
        if (auto skipped = reader.ignore_value(); !skipped) return std::unexpected(skipped.error());
        break;
    }
  }
  if (!version) return std::unexpected(missing_field("version"));
  if (!files) return std::unexpected(missing_field("files"));
  return Manifest{std::move(*version), base_url.value_or(std::nullopt), std::move(*files)};
}

}  // namespace

std::expected<std::vector<ManifestFile>, JsonError> read_manifest_files(JsonReader& reader) {
  const auto next = reader.peek_value();
  if (!next) return std::unexpected(next.error());
  if (*next != '[') return std::unexpected(reader.invalid_type("a sequence"));
  reader.eat();
  Read<std::vector<ManifestFile>> files{std::in_place};
  bool first = true;
  for (;;) {
    const auto more = reader.has_next_element(first);
    if (!more) {
      files = std::unexpected(more.error());
      break;
    }
    if (!*more) break;
    auto file = read_manifest_file(reader);
    if (!file) {
      files = std::unexpected(file.error());
      break;
    }
    files->push_back(std::move(*file));
  }
  const auto end = reader.end_array();
  if (files && !end) files = std::unexpected(end.error());
  if (!files) reader.fix_position(files.error());
  return files;
}

std::expected<Manifest, std::string> parse_manifest(std::string_view text) {
  while (text.starts_with(UTF8_BOM)) text.remove_prefix(UTF8_BOM.size());
  while (text.starts_with(UTF8_REVERSED_BOM)) text.remove_prefix(UTF8_REVERSED_BOM.size());
  JsonReader reader(text);
  auto manifest =
      read_record<Manifest>(reader, "struct Manifest", read_manifest_array, read_manifest_object);
  if (manifest) {
    if (auto end = reader.end_document(); !end) manifest = std::unexpected(end.error());
  }
  if (!manifest) {
    return std::unexpected("version.json parse: " + describe_json_error(text, manifest.error()));
  }
  return std::move(*manifest);
}

std::string choose_base_url(const Manifest& manifest) {
  return manifest.baseUrl ? *manifest.baseUrl : std::string(DEFAULT_BASE_URL);
}

}  // namespace engine
