#pragma once
// A semantic version (major.minor.patch, optional pre-release and build metadata).
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace host {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // empty when none, e.g. "beta" or "rc.1"
  std::string build;        // empty when none

  bool operator==(const SemanticVersion&) const = default;
};

std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text);

}  // namespace host
