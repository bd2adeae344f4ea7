# Writes OUTPUT, a C++ file that holds the PEM files in INPUTS (a ";" list) as one text.
# Run at build time: cmake -DOUTPUT=... -DINPUTS=... -P embed_roots.cmake
set(hex "")
foreach(input IN LISTS INPUTS)
  file(READ "${input}" part HEX)
  # A line feed between files keeps the last certificate of one apart from the next.
  string(APPEND hex "${part}0a")
endforeach()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp" "// Generated at build time from the trusted root bundles; do not edit.
#include \"net/builtin_roots_pem.hpp\"

namespace net {
namespace {
constexpr unsigned char PEM[] = {
${bytes}};
}  // namespace

std::string_view builtin_roots_pem() { return {reinterpret_cast<const char*>(PEM), sizeof PEM}; }

}  // namespace net
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
