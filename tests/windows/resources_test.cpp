// The program file's resources, read back from nolt-bootstrapper.exe as Windows loads them, and the
// window icon that the context makes of them.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/window_icon.hpp"
#include "tests/windows/win_support.hpp"

namespace {

struct ModuleFree {
  void operator()(HMODULE module) const { ::FreeLibrary(module); }
};
using Module = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFree>;

Module load_program() {
  const auto path = win_test::own_folder() / L"nolt-bootstrapper.exe";
  return Module(::LoadLibraryExW(path.c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
}

std::string_view resource(HMODULE module, const wchar_t* name, const wchar_t* type) {
  HRSRC found = ::FindResourceW(module, name, type);
  if (found == nullptr) return {};
  HGLOBAL loaded = ::LoadResource(module, found);
  if (loaded == nullptr) return {};
  return {static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(module, found)};
}

#pragma pack(push, 2)
struct GroupEntry {
  BYTE width, height, colors, reserved;
  WORD planes, bit_count;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST(WindowsResources, IconGroupHoldsSevenPngImages) {
  Module program = load_program();
  ASSERT_TRUE(program) << ::GetLastError();
  const auto group = resource(program.get(), MAKEINTRESOURCEW(32512), MAKEINTRESOURCEW(14));
  ASSERT_GE(group.size(), 6u);
  WORD count = 0;
  std::memcpy(&count, group.data() + 4, 2);
  ASSERT_EQ(count, 7);
  ASSERT_EQ(group.size(), 6 + count * sizeof(GroupEntry));
  std::vector<int> sizes;
  for (WORD i = 0; i < count; ++i) {
    GroupEntry entry{};
    std::memcpy(&entry, group.data() + 6 + i * sizeof(GroupEntry), sizeof entry);
    sizes.push_back(entry.width == 0 ? 256 : entry.width);
    EXPECT_EQ(entry.bit_count, 32);
    const auto image = resource(program.get(), MAKEINTRESOURCEW(entry.id), MAKEINTRESOURCEW(3));
    ASSERT_EQ(image.size(), entry.bytes);
    EXPECT_TRUE(image.starts_with("\x89PNG")) << "image " << entry.id;
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
}

std::wstring version_string(const std::vector<char>& block, const wchar_t* name) {
  std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
  void* value = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0) return {};
  return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

TEST(WindowsResources, VersionInformation) {
  const auto path = win_test::own_folder() / L"nolt-bootstrapper.exe";
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
  EXPECT_EQ(version_string(block, L"ProductName"), L"Nolt Bootstrapper");
  EXPECT_EQ(version_string(block, L"FileDescription"), L"Nolt Bootstrapper");
  EXPECT_EQ(version_string(block, L"ProductVersion"), L"1.0.0-beta");
  EXPECT_EQ(version_string(block, L"FileVersion"), L"1.0.0-beta");
  EXPECT_EQ(version_string(block, L"CompanyName"), L"nolt");
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
}

TEST(WindowsResources, ManifestAsksForCommonControlsSixAsInvoker) {
  Module program = load_program();
  ASSERT_TRUE(program);
  const std::string manifest(resource(program.get(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)));
  for (const char* part :
       {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", "level=\"asInvoker\"",
        ">UTF-8</activeCodePage>", ">PerMonitorV2</dpiAwareness>"}) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }
}

// This test program carries the same resources, so the context's icon comes from them.
TEST(WindowsResources, DefaultWindowIconIsTheLargeIconFromTheResource) {
  const auto icon = host::load_default_window_icon();
  ASSERT_TRUE(icon.has_value());
  const int width = ::GetSystemMetrics(SM_CXICON);
  EXPECT_EQ(icon->width, static_cast<std::uint32_t>(width));
  EXPECT_EQ(icon->height, static_cast<std::uint32_t>(::GetSystemMetrics(SM_CYICON)));
  ASSERT_EQ(icon->rgba.size(), std::size_t{icon->width} * icon->height * 4);
  // The logo is round: transparent in the corner, opaque in the middle.
  EXPECT_EQ(icon->rgba[3], 0);
  const std::size_t middle = (std::size_t{icon->height / 2} * icon->width + icon->width / 2) * 4;
  EXPECT_EQ(icon->rgba[middle + 3], 255);
}

}  // namespace
