#include "os/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "tests/support/temp_folder.hpp"

namespace {

class Files : public ::testing::Test {
 protected:
  test_support::TempFolder temp;
};

mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

TEST_F(Files, ExclusiveCreateRefusesExistingFile) {
  auto first = os::create_exclusive(temp / "lock");
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_TRUE(first->write_all(std::string_view("1234\n")));
  ASSERT_TRUE(first->close());
  auto second = os::create_exclusive(temp / "lock");
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), "File exists (os error 17)");
  EXPECT_EQ(os::read_file(temp / "lock").value(), "1234\n");
}

TEST_F(Files, ExclusiveCreateNeverFollowsALinkAtThePath) {
  namespace fs = std::filesystem;
  fs::create_directory(temp / "elsewhere");
  ASSERT_TRUE(os::write_file(temp / "elsewhere" / "target", "theirs"));
  fs::create_symlink(temp / "elsewhere" / "target", temp / "link");
  fs::create_symlink(temp / "elsewhere" / "missing", temp / "dangling");
  for (const char* name : {"link", "dangling"}) {
    auto file = os::create_exclusive(temp / name, true);
    ASSERT_FALSE(file.has_value()) << name;
    EXPECT_EQ(file.error(), "File exists (os error 17)") << name;
  }
  EXPECT_EQ(os::read_file(temp / "elsewhere" / "target").value(), "theirs");
  EXPECT_FALSE(fs::exists(temp / "elsewhere" / "missing"));
  // A link among the folders above is followed.
  fs::create_directory_symlink(temp / "elsewhere", temp / "moved");
  auto file = os::create_exclusive(temp / "moved" / "new", true);
  ASSERT_TRUE(file.has_value()) << file.error();
  EXPECT_TRUE(fs::is_regular_file(temp / "elsewhere" / "new"));
  EXPECT_EQ(mode_of(temp / "elsewhere" / "new") & 0100, 0100u) << "executable asked for";
}

TEST_F(Files, RenameReplacesExistingFile) {
  ASSERT_TRUE(os::write_file(temp / "new", "new"));
  ASSERT_TRUE(os::write_file(temp / "old", "old and longer"));
  ASSERT_TRUE(os::rename_replace(temp / "new", temp / "old"));
  EXPECT_EQ(os::read_file(temp / "old").value(), "new");
  EXPECT_FALSE(std::filesystem::exists(temp / "new"));
}

TEST_F(Files, CopyToNewFileCopiesBytesAndPermissionBits) {
  std::string content(200'000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 % 251);
  ASSERT_TRUE(os::write_file(temp / "program", content));
  std::filesystem::permissions(temp / "program", std::filesystem::perms(0750));
  mode_t old_mask = ::umask(022);
  auto copied = os::copy_to_new_file(temp / "program", temp / "copy");
  ::umask(old_mask);
  ASSERT_TRUE(copied) << copied.error();
  EXPECT_EQ(os::read_file(temp / "copy").value(), content);
  EXPECT_EQ(mode_of(temp / "copy"), 0750U);
}

TEST_F(Files, CopyToNewFileNeverTouchesWhatStandsThereNorFollowsLinks) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(os::write_file(temp / "source", "source bytes"));
  ASSERT_TRUE(os::write_file(temp / "linked", "linked file"));
  const auto make_file = [&](const fs::path& at) { ASSERT_TRUE(os::write_file(at, "there")); };
  const auto make_folder = [](const fs::path& at) { fs::create_directory(at); };
  const auto make_link = [&](const fs::path& at) { fs::create_symlink(temp / "linked", at); };
  const auto make_dangling = [&](const fs::path& at) { fs::create_symlink(temp / "nowhere", at); };
  const struct {
    const char* name;
    std::function<void(const fs::path&)> make;
  } cases[] = {{"a file", make_file},
               {"a folder", make_folder},
               {"a link to a file", make_link},
               {"a dangling link", make_dangling}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path to = temp / (std::string("to ") + c.name);
    c.make(to);
    const auto before = fs::symlink_status(to).type();

    auto copied = os::copy_to_new_file(temp / "source", to);

    ASSERT_FALSE(copied.has_value());
    EXPECT_EQ(copied.error(), "File exists (os error 17)");
    EXPECT_EQ(fs::symlink_status(to).type(), before);
  }
  EXPECT_EQ(os::read_file(temp / "to a file").value(), "there");
  EXPECT_EQ(os::read_file(temp / "linked").value(), "linked file");
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "nowhere")));
}

TEST_F(Files, CopyToNewFileThatFailsLeavesNoFile) {
  namespace fs = std::filesystem;
  fs::create_directory(temp / "folder.exe");
  // Opening a folder for reading works; the first read fails, after the copy was created.
  EXPECT_EQ(os::copy_to_new_file(temp / "folder.exe", temp / "copy").error(),
            "Is a directory (os error 21)");
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "copy")));
  EXPECT_EQ(os::copy_to_new_file(temp / "missing", temp / "copy").error(),
            "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "copy")));
}

TEST_F(Files, TruncateReplacesContentAndSetsModeLessUmask) {
  mode_t old_mask = ::umask(022);
  ASSERT_TRUE(os::write_file(temp / "plain", "a long first content"));
  ASSERT_TRUE(os::write_file(temp / "plain", "b"));
  EXPECT_EQ(os::read_file(temp / "plain").value(), "b");
  EXPECT_EQ(mode_of(temp / "plain"), 0644U);
  ASSERT_TRUE(os::create_truncate(temp / "program", true));
  EXPECT_EQ(mode_of(temp / "program"), 0755U);
  ::umask(077);
  ASSERT_TRUE(os::create_truncate(temp / "private", true));
  EXPECT_EQ(mode_of(temp / "private"), 0700U);
  ::umask(old_mask);
}

TEST_F(Files, FailuresCarrySystemErrorText) {
  std::filesystem::create_directory(temp / "dir");
  ASSERT_TRUE(os::write_file(temp / "file", "x"));
  EXPECT_EQ(os::read_file(temp / "missing").error(), "No such file or directory (os error 2)");
  EXPECT_EQ(os::read_file(temp / "dir").error(), "Is a directory (os error 21)");
  EXPECT_EQ(os::create_truncate(temp / "dir").error(), "Is a directory (os error 21)");
  EXPECT_EQ(os::delete_file(temp / "missing").error(), "No such file or directory (os error 2)");
  EXPECT_EQ(os::rename_replace(temp / "missing", temp / "x").error(),
            "No such file or directory (os error 2)");
  EXPECT_EQ(os::file_info(temp / "missing").error(), "No such file or directory (os error 2)");
  EXPECT_FALSE(os::create_folders(temp / "file" / "sub").has_value());
}

TEST_F(Files, InfoFoldersAndDelete) {
  ASSERT_TRUE(os::write_file(temp / "f", "12345"));
  auto info = os::file_info(temp / "f");
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->length, 5U);
  EXPECT_FALSE(info->is_directory);

  ASSERT_TRUE(os::create_folders(temp / "a" / "b" / "c"));
  ASSERT_TRUE(os::create_folders(temp / "a" / "b" / "c"));
  EXPECT_TRUE(os::file_info(temp / "a" / "b").value().is_directory);

  ASSERT_TRUE(os::delete_file(temp / "f"));
  EXPECT_FALSE(std::filesystem::exists(temp / "f"));
}

TEST_F(Files, WriteAfterCloseIsAnError) {
  auto file = os::create_truncate(temp / "f");
  ASSERT_TRUE(file.has_value());
  ASSERT_TRUE(file->close());
  EXPECT_FALSE(file->is_open());
  EXPECT_FALSE(file->write_all(std::string_view("x")).has_value());
}

}  // namespace
