// The window icon from the program's own icon resource, as Windows scales it.
#include <windows.h>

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
  int size = large_icon_size();
  if (size < 1) size = 32;
  IconHandles handles;
  handles.icon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr),
                                                 MAKEINTRESOURCEW(PROGRAM_ICON_ID), IMAGE_ICON,
                                                 size, size, LR_DEFAULTCOLOR));
  // A missing icon only leaves the window without one.
  if (handles.icon == nullptr || !::GetIconInfo(handles.icon, &handles.info) ||
      handles.info.hbmColor == nullptr) {
    return std::nullopt;
  }
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  format.bmiHeader.biWidth = size;
  format.bmiHeader.biHeight = -size;  // top-down rows
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  WindowIcon icon{static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size),
                  std::vector<unsigned char>(static_cast<std::size_t>(size) * size * 4)};
  ScreenDc screen;
  if (screen.dc == nullptr ||
      ::GetDIBits(screen.dc, handles.info.hbmColor, 0, static_cast<UINT>(size), icon.rgba.data(),
                  &format, DIB_RGB_COLORS) != size) {
    return std::nullopt;
  }
  for (std::size_t at = 0; at < icon.rgba.size(); at += 4)
    std::swap(icon.rgba[at], icon.rgba[at + 2]);
  return icon;
}

}  // namespace host
