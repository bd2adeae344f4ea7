#include "tools/standins/process_table.hpp"

#include "os/ascii_text.hpp"

namespace standins {

std::string image_name(const ProcessEntry& entry) {
  return entry.argv0_name.empty() ? entry.comm : entry.argv0_name;
}

std::string matching_image_name(const ProcessEntry& entry, std::string_view name) {
  if (os::equal_ignoring_ascii_case(entry.comm, name)) return entry.comm;
  if (os::equal_ignoring_ascii_case(entry.argv0_name, name)) return entry.argv0_name;
  return {};
}

}  // namespace standins
