// The Win32 file operations and their error texts, on Wine's real file system.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "os/clock.hpp"
#include "os/error.hpp"
#include "os/files.hpp"
#include "tests/windows/win_support.hpp"

namespace {

using test_support::TempFolder;

// Wine words some errors differently from Windows: the number is what must be exact, and the
// text before it must be the system's own words, on one line.
void expect_system_error(const std::string& text, int code) {
  const std::string suffix = " (os error " + std::to_string(code) + ")";
  ASSERT_TRUE(text.ends_with(suffix)) << text;
  const std::string words = text.substr(0, text.size() - suffix.size());
  EXPECT_FALSE(words.empty()) << text;
  EXPECT_EQ(words.find_first_of("\r\n"), std::string::npos) << text;
  EXPECT_EQ(text, os::system_error_text(code));
}

// The error text, or a note that the call did not fail.
template <typename T>
std::string error_of(const std::expected<T, std::string>& result) {
  return result ? std::string("<no error>") : result.error();
}

std::string read_back(const std::filesystem::path& path) {
  auto text = os::read_file(path);
  return text ? *text : "<" + text.error() + ">";
}

TEST(WindowsFiles, WriteReadRenameCopyDeleteWithNonAsciiNames) {
  TempFolder folder;
  const auto first = folder / L"ilk dosya \u00fc\u011f\u0131.txt";
  const auto second = folder / L"\u0130kinci \u2019.txt";
  ASSERT_TRUE(os::write_file(first, "one"));
  ASSERT_TRUE(os::write_file(second, "two, longer"));
  EXPECT_EQ(read_back(first), "one");

  auto info = os::file_info(second);
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->length, 11u);
  EXPECT_FALSE(info->is_directory);
  auto folder_info = os::file_info(folder.path());
  ASSERT_TRUE(folder_info);
  EXPECT_TRUE(folder_info->is_directory);

  // Rename over an existing file replaces it.
  ASSERT_TRUE(os::rename_replace(first, second));
  EXPECT_EQ(read_back(second), "one");
  EXPECT_FALSE(std::filesystem::exists(first));

  // A copy goes only to a new file; whatever stands there already stays.
  const auto copy = folder / L"kopya \u00e7.txt";
  ASSERT_TRUE(os::copy_to_new_file(second, copy));
  EXPECT_EQ(read_back(copy), "one");
  ASSERT_TRUE(os::write_file(second, "changed"));
  expect_system_error(error_of(os::copy_to_new_file(second, copy)), ERROR_FILE_EXISTS);
  EXPECT_EQ(read_back(copy), "one");
  expect_system_error(error_of(os::copy_to_new_file(second, folder.path())), ERROR_FILE_EXISTS);

  ASSERT_TRUE(os::delete_file(copy));
  EXPECT_FALSE(std::filesystem::exists(copy));
}

TEST(WindowsFiles, ExclusiveCreateRefusesAnExistingFile) {
  TempFolder folder;
  const auto path = folder / L"lock";
  auto file = os::create_exclusive(path);
  ASSERT_TRUE(file) << file.error();
  ASSERT_TRUE(file->write_all(std::string_view("123\n")));
  // A second open while the first is still open, as another instance would try it.
  expect_system_error(error_of(os::create_exclusive(path)), ERROR_FILE_EXISTS);
  ASSERT_TRUE(file->close());
  EXPECT_EQ(read_back(path), "123\n");
  // Truncating creation replaces the content.
  auto truncated = os::create_truncate(path);
  ASSERT_TRUE(truncated);
  ASSERT_TRUE(truncated->close());
  EXPECT_EQ(read_back(path), "");
}

TEST(WindowsFiles, MissingFilesAndFoldersGiveTheirWindowsCodes) {
  TempFolder folder;
  const auto missing = folder / L"yok.txt";
  const std::string errors[] = {
      error_of(os::read_file(missing)),
      error_of(os::file_info(missing)),
      error_of(os::delete_file(missing)),
      error_of(os::last_write_time_100ns(missing)),
      error_of(os::rename_replace(missing, folder / L"x")),
      error_of(os::copy_to_new_file(missing, folder / L"x")),
  };
  for (const auto& error : errors) expect_system_error(error, ERROR_FILE_NOT_FOUND);
  expect_system_error(error_of(os::write_file(folder / L"no\\such\\folder.txt", "x")),
                      ERROR_PATH_NOT_FOUND);
}

TEST(WindowsFiles, RefusedAccessIsErrorFive) {
  TempFolder folder;
  const auto inner = folder / L"klas\u00f6r";
  ASSERT_TRUE(os::create_folders(inner));
  const auto file = folder / L"dosya";
  ASSERT_TRUE(os::write_file(file, "kept"));
  // A folder is no file: opening, deleting or replacing it as one is refused.
  expect_system_error(error_of(os::write_file(inner, "x")), ERROR_ACCESS_DENIED);
  expect_system_error(error_of(os::read_file(inner)), ERROR_ACCESS_DENIED);
  expect_system_error(error_of(os::delete_file(inner)), ERROR_ACCESS_DENIED);
  expect_system_error(error_of(os::rename_replace(file, inner)), ERROR_ACCESS_DENIED);
  EXPECT_EQ(read_back(file), "kept");
  EXPECT_TRUE(std::filesystem::is_directory(inner));
}

// scripts/test-windows maps a 256 KiB tmpfs as drive N: where it can mount one.
TEST(WindowsFiles, AFullDiskIsErrorOneHundredTwelve) {
  if (::GetDriveTypeW(L"N:\\") == DRIVE_NO_ROOT_DIR) GTEST_SKIP() << "no small drive N:";
  const std::filesystem::path path = L"N:\\dolu.bin";
  const std::string megabyte(1 << 20, 'x');
  expect_system_error(error_of(os::write_file(path, megabyte)), ERROR_DISK_FULL);
  EXPECT_TRUE(os::delete_file(path));
}

TEST(WindowsFiles, ErrorTextHasTheSystemWordsAndNoLineBreak) {
  const std::string text = os::system_error_text(ERROR_ACCESS_DENIED);
  EXPECT_TRUE(text.ends_with(". (os error 5)")) << text;
  // Windows: "Access is denied.", Wine: "Access denied.".
  EXPECT_NE(text.find("ccess"), std::string::npos) << text;
  // A code the system has no words for still carries its number.
  EXPECT_TRUE(os::system_error_text(0x7FFF1234).ends_with(" (os error 2147422772)"));
}

TEST(WindowsFiles, CreateFoldersMakesEveryMissingParent) {
  TempFolder folder;
  const auto deep = folder / L"a\\b \u00e7\\c";
  ASSERT_TRUE(os::create_folders(deep));
  EXPECT_TRUE(std::filesystem::is_directory(deep));
  EXPECT_TRUE(os::create_folders(deep)) << "an existing folder is success";
  EXPECT_TRUE(os::create_folders(folder.path() / L"a\\")) << "a trailing separator";
  ASSERT_TRUE(os::write_file(folder / L"file", "x"));
  auto blocked = os::create_folders(folder / L"file\\inner");
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().find("(os error ") != std::string::npos) << blocked.error();
}

TEST(WindowsClock, LastWriteTimeIsTheFileTimeInHundredNanoseconds) {
  TempFolder folder;
  const auto path = folder / L"saat";
  ASSERT_TRUE(os::write_file(path, "x"));
  // 2001-02-03 04:05:06.7 UTC as a FILETIME.
  constexpr std::uint64_t SET = 126'256'839'067'000'000ull;
  {
    HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME time{static_cast<DWORD>(SET & 0xFFFFFFFFu), static_cast<DWORD>(SET >> 32)};
    ASSERT_TRUE(::SetFileTime(file, nullptr, nullptr, &time));
    ::CloseHandle(file);
  }
  auto read = os::last_write_time_100ns(path);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, static_cast<std::int64_t>(SET));

  // A fresh write lies between two readings of the clock (coarse file-system times allowed).
  const std::int64_t before = os::system_time_100ns();
  ASSERT_TRUE(os::write_file(path, "y"));
  const std::int64_t after = os::system_time_100ns();
  auto written = os::last_write_time_100ns(path);
  ASSERT_TRUE(written);
  EXPECT_GE(*written, before - 20'000'000);
  EXPECT_LE(*written, after + 20'000'000);
}

}  // namespace
