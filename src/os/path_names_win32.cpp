#include <windows.h>

#include <algorithm>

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

}  // namespace os
