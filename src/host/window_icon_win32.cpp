// The window icon from the program's own icon resource, as Windows scales it.
#include <windows.h>

#include <utility>

#include "host/window_icon.hpp"

namespace host {
namespace {

// The icon group that the resource script gives the program.
constexpr int PROGRAM_ICON_ID = 32512;

struct IconHandles {
  HICON icon = nullptr;
  ICONINFO info{};
  ~IconHandles() {
    if (info.hbmColor != nullptr) ::DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) ::DeleteObject(info.hbmMask);
    if (icon != nullptr) ::DestroyIcon(icon);
  }
};

struct ScreenDc {
  HDC dc = ::GetDC(nullptr);
  ~ScreenDc() {
    if (dc != nullptr) ::ReleaseDC(nullptr, dc);
  }
};

}  // namespace

int large_icon_size() { return ::GetSystemMetrics(SM_CXICON); }

std::optional<WindowIcon> load_default_window_icon() {
  int width = large_icon_size();
  int height = ::GetSystemMetrics(SM_CYICON);
  if (width < 1) width = 32;
  if (height < 1) height = 32;
  IconHandles handles;
  handles.icon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr),
                                                 MAKEINTRESOURCEW(PROGRAM_ICON_ID), IMAGE_ICON,
                                                 width, height, LR_CREATEDIBSECTION));
  // (Wine hands out no colour bitmap for an icon loaded without LR_CREATEDIBSECTION.)
  // A missing icon, or a monochrome one, only leaves the window without one.
  if (handles.icon == nullptr || !::GetIconInfo(handles.icon, &handles.info) ||
      handles.info.hbmColor == nullptr) {
    return std::nullopt;
  }
  ScreenDc screen;
  if (screen.dc == nullptr) return std::nullopt;
  auto read = [&](HBITMAP bitmap, std::vector<unsigned char>& pixels) {
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;  // top-down rows
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    return ::GetDIBits(screen.dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &format,
                       DIB_RGB_COLORS) == height;
  };
  WindowIcon icon{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
  if (!read(handles.info.hbmColor, icon.rgba)) return std::nullopt;
  bool any_alpha = false;
  for (std::size_t at = 3; at < icon.rgba.size() && !any_alpha; at += 4) {
    any_alpha = icon.rgba[at] != 0;
  }
  if (!any_alpha) {
    // An icon without alpha: the mask says which pixels are transparent.
    std::vector<unsigned char> mask;
    if (handles.info.hbmMask == nullptr || !read(handles.info.hbmMask, mask)) return std::nullopt;
    for (std::size_t at = 0; at < icon.rgba.size(); at += 4) {
      icon.rgba[at + 3] = mask[at] == 0 ? 255 : 0;
    }
  }
  // Blue, green, red, alpha becomes red, green, blue, alpha.
  for (std::size_t at = 0; at < icon.rgba.size(); at += 4) {
    std::swap(icon.rgba[at], icon.rgba[at + 2]);
  }
  return icon;
}

}  // namespace host
