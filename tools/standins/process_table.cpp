#include "tools/standins/process_table.hpp"

#include <cctype>

namespace standins {
namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string image_name(const ProcessEntry& entry) {
  return entry.argv0_name.empty() ? entry.comm : entry.argv0_name;
}

std::string matching_image_name(const ProcessEntry& entry, std::string_view name) {
  if (equal_ignoring_case(entry.comm, name)) return entry.comm;
  if (equal_ignoring_case(entry.argv0_name, name)) return entry.argv0_name;
  return {};
}

}  // namespace standins
