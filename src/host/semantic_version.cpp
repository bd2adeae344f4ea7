#include "host/semantic_version.hpp"

#include <charconv>
#include <vector>

namespace host {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

std::expected<std::uint64_t, std::string> parse_number(std::string_view part,
                                                       std::string_view what) {
  if (part.empty()) return std::unexpected(std::string(what) + " version is empty");
  for (char c : part) {
    if (!is_digit(c)) return std::unexpected(std::string(what) + " version is not a number");
  }
  if (part.size() > 1 && part.front() == '0') {
    return std::unexpected(std::string(what) + " version has a leading zero");
  }
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (error != std::errc() || end != part.data() + part.size()) {
    return std::unexpected(std::string(what) + " version is too large");
  }
  return value;
}

// Dot-separated identifiers, none empty; numeric ones of the pre-release without leading zeros.
std::expected<void, std::string> check_identifiers(std::string_view text, bool pre_release) {
  std::string_view what = pre_release ? "pre-release" : "build metadata";
  std::size_t start = 0;
  for (;;) {
    auto end = text.find('.', start);
    auto part = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (part.empty()) return std::unexpected(std::string(what) + " has an empty identifier");
    bool numeric = true;
    for (char c : part) {
      if (!is_identifier_char(c)) {
        return std::unexpected(std::string(what) + " has an invalid character");
      }
      numeric = numeric && is_digit(c);
    }
    if (pre_release && numeric && part.size() > 1 && part.front() == '0') {
      return std::unexpected("pre-release identifier has a leading zero");
    }
    if (end == std::string_view::npos) return {};
    start = end + 1;
  }
}

}  // namespace

std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  auto plus = text.find('+');
  if (plus != std::string_view::npos) {
    version.build = std::string(text.substr(plus + 1));
    if (auto checked = check_identifiers(version.build, false); !checked) {
      return std::unexpected(checked.error());
    }
    text = text.substr(0, plus);
  }
  auto hyphen = text.find('-');
  if (hyphen != std::string_view::npos) {
    version.pre_release = std::string(text.substr(hyphen + 1));
    if (auto checked = check_identifiers(version.pre_release, true); !checked) {
      return std::unexpected(checked.error());
    }
    text = text.substr(0, hyphen);
  }
  auto first = text.find('.');
  auto second = first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos || text.find('.', second + 1) != std::string_view::npos) {
    return std::unexpected("expected major.minor.patch");
  }
  auto major = parse_number(text.substr(0, first), "major");
  if (!major) return std::unexpected(major.error());
  auto minor = parse_number(text.substr(first + 1, second - first - 1), "minor");
  if (!minor) return std::unexpected(minor.error());
  auto patch = parse_number(text.substr(second + 1), "patch");
  if (!patch) return std::unexpected(patch.error());
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

}  // namespace host
