#include <windows.h>

#include <algorithm>
#include <array>

#include "os/ascii_text.hpp"
#include "os/path_names.hpp"
#include "os/utf16_win32.hpp"

namespace os {

// Windows matches names through its own upper-case table, for every letter, not only ASCII.
std::string path_name_key(std::string_view name) {
  const bool ascii = std::all_of(name.begin(), name.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return ascii_uppercase(name);
  const std::wstring wide = to_utf16(name);
  const int size = static_cast<int>(wide.size());
  const int needed = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), size,
                                     nullptr, 0, nullptr, nullptr, 0);
  if (needed <= 0) return to_utf8(wide);
  std::wstring upper(static_cast<std::size_t>(needed), L'\0');
  const int length = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), size,
                                     upper.data(), needed, nullptr, nullptr, 0);
  if (length <= 0) return to_utf8(wide);
  upper.resize(static_cast<std::size_t>(length));
  return to_utf8(upper);
}

namespace {

// The longest name NTFS and FAT hold, in UTF-16 units.
constexpr std::size_t MAX_NAME_UNITS = 255;

// A name whose part before the first dot, blanks dropped, is one of these opens a device, not a
// file: "nul.txt" is NUL.
bool is_device_name(std::string_view name) {
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  const std::string upper = ascii_uppercase(base);
  static constexpr std::array<std::string_view, 6> DEVICES = {"CON", "PRN",    "AUX",
                                                              "NUL", "CONIN$", "CONOUT$"};
  if (std::find(DEVICES.begin(), DEVICES.end(), upper) != DEVICES.end()) return true;
  if (!upper.starts_with("COM") && !upper.starts_with("LPT")) return false;
  const std::string_view number = std::string_view(upper).substr(3);
  // A digit, or the superscripts one, two and three, which Windows reads as digits here.
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
         number == "\xC2\xB2" || number == "\xC2\xB3";
}

}  // namespace

std::string_view stored_file_name(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  return name;
}

std::expected<void, std::string> check_file_name(std::string_view name) {
  if (stored_file_name(name).empty()) return std::unexpected("is only dots and blanks");
  for (const char c : name) {
    if (std::string_view("<>\"|?*:").find(c) != std::string_view::npos) {
      return std::unexpected(std::string("holds \"") + c + "\", which Windows refuses in a name");
    }
  }
  if (is_device_name(name)) return std::unexpected("is a device name on Windows");
  if (to_utf16(name).size() > MAX_NAME_UNITS) {
    return std::unexpected("is longer than " + std::to_string(MAX_NAME_UNITS) + " characters");
  }
  return {};
}

std::optional<std::size_t> removal_path_limit() { return MAX_PATH - 1; }

}  // namespace os
