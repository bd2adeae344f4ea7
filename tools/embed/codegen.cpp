#include "codegen.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

namespace embed {

std::expected<std::vector<unsigned char>, std::string> read_file(
    const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("cannot open " + path.string());
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  if (in.bad()) return std::unexpected("cannot read " + path.string());
  return bytes;
}

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path,
                                                       std::string_view text) {
  auto temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return std::unexpected("cannot write " + temporary.string());
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) return std::unexpected("cannot rename to " + path.string() + ": " + error.message());
  return {};
}

void append_byte_array(std::string& out, std::string_view name,
                       std::span<const unsigned char> bytes) {
  out += "const unsigned char ";
  out += name;
  out += "[] = {";
  if (bytes.empty()) out += "0";
  char buffer[8];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 24 == 0) out += "\n";
    int length = std::snprintf(buffer, sizeof buffer, "%u,", static_cast<unsigned>(bytes[i]));
    out.append(buffer, static_cast<std::size_t>(length));
  }
  out += "\n};\n";
}

std::string string_literal(std::string_view text) {
  std::string out = "\"";
  char buffer[8];
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out += static_cast<char>(c);
    } else {
      // Octal escapes end after three digits, so a following digit cannot join them.
      std::snprintf(buffer, sizeof buffer, "\\%03o", static_cast<unsigned>(c));
      out += buffer;
    }
  }
  out += "\"";
  return out;
}

QualifiedName split_qualified(std::string_view qualified) {
  auto cut = qualified.rfind("::");
  if (cut == std::string_view::npos) return {"", std::string(qualified)};
  return {std::string(qualified.substr(0, cut)), std::string(qualified.substr(cut + 2))};
}

}  // namespace embed
