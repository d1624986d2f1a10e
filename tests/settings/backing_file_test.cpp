/*
 * Holds the two BackingFile kinds, one on disk and one in memory, to the same content changes,
 * then checks the disk file's own rules. The disk file creates a missing file without truncating
 * an existing one. Its lock refuses other openers, even within the same process, and follows the
 * name across replacements. A replacement keeps the target's mode and a symbolic link and leaves
 * no temporary. Opening removes stale temporaries, and a failed open reports why. The fault
 * helpers FileSizeLimit and ReadOnlyFile stand in for a full disk and an unwritable file.
 */
#include "settings/backing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store_test_support.h"
#include "support/file_faults.h"

namespace plexaro {
namespace {

using testing::ReadRaw;
using testing::TempDir;
using testing::WriteRaw;

// Both kinds of file must give the same bytes for the same changes.
TEST(BackingFile, ReplacingTheContentGrowsAndShrinksTheFile) {
  TempDir dir;
  Text path = dir.Path("f.ini");
  WriteRaw(path, "0123456789");
  // Both kinds start from the same ten bytes, so after the same two replacements both must read
  // back the same nine.
  std::unique_ptr<BackingFile> files[] = {OpenDiskFile(path), OpenMemoryFile("0123456789")};
  for (auto& file : files) {
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->ReplaceContent("012XY3456789"));
    EXPECT_TRUE(file->ReplaceContent("ab3456789"));
    ByteSet all;
    EXPECT_TRUE(file->ReadAll(all));
    EXPECT_EQ(all, "ab3456789");
    EXPECT_EQ(file->Size(), 9u);
  }
  EXPECT_EQ(ReadRaw(path), "ab3456789");
  // IsFile is true only for the disk file opened on that path.
  EXPECT_TRUE(files[0]->IsFile(path));
  EXPECT_FALSE(files[1]->IsFile(path));
}

TEST(BackingFile, DiskFileIsCreatedNeverTruncatedAndLockedAgainstWriters) {
  TempDir dir;
  // A name with multibyte characters must create and lock like any other.
  Text path = dir.Path("新建.ini");
  {
    auto created = OpenDiskFile(path);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->Size(), 0u);
    EXPECT_TRUE(created->ReplaceContent("kept"));
    EXPECT_FALSE(OpenDiskFile(path));  // the lock holds within this process too
    ByteSet readers;                   // reading stays possible
    EXPECT_TRUE(ReadWholeFile(path, readers));
    ByteSet still;
    EXPECT_TRUE(created->ReadAll(still));  // reading elsewhere did not drop the lock
    EXPECT_FALSE(OpenDiskFile(path));
  }
  // Closing the block drops the lock. Reopening finds the four bytes, which shows that opening did
  // not truncate.
  auto reopened = OpenDiskFile(path);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->Size(), 4u);
  EXPECT_EQ(ReadRaw(path), "kept");
  // dir.Path("") names the directory itself.
  EXPECT_FALSE(OpenDiskFile(dir.Path("")));  // a directory
  EXPECT_FALSE(OpenDiskFile(dir.Path("missing/x.ini")));
}

// Every change replaces the file; the lock must stay on whatever the name names.
TEST(BackingFile, LockFollowsTheFileAcrossReplacements) {
  TempDir dir;
  Text path = dir.Path("f.ini");
  auto holder = OpenDiskFile(path);
  ASSERT_TRUE(holder);
  // The contents differ in length. After each replacement a second opener must still be refused
  // with kHeldByAnother, and the holder must still own the path.
  for (const char* content : {"one", "two, longer", "3"}) {
    ASSERT_TRUE(holder->ReplaceContent(content));
    OpenFailure why = OpenFailure::kNone;
    EXPECT_FALSE(OpenDiskFile(path, &why));
    EXPECT_EQ(why, OpenFailure::kHeldByAnother);
    EXPECT_TRUE(holder->IsFile(path));
  }
  holder.reset();
  auto next = OpenDiskFile(path);
  ASSERT_TRUE(next);
  ByteSet all;
  EXPECT_TRUE(next->ReadAll(all));
  EXPECT_EQ(all, "3");
}

TEST(BackingFile, ReplacementKeepsModeAndSymbolicLinkAndLeavesNoTemporary) {
  TempDir dir;
  // The file is opened through the link, so the replacement must write through to real.ini rather
  // than swap the link for a plain file.
  Text real = dir.Path("real.ini"), link = dir.Path("link.ini");
  WriteRaw(real, "old");
  ASSERT_EQ(::chmod(FsPath(real).c_str(), 0640), 0);
  ASSERT_EQ(::symlink(FsPath(real).c_str(), FsPath(link).c_str()), 0);
  {
    auto file = OpenDiskFile(link);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->ReplaceContent("new"));
  }
  EXPECT_TRUE(std::filesystem::is_symlink(FsPath(link)));
  EXPECT_EQ(ReadRaw(real), "new");
  struct stat info {};
  ASSERT_EQ(::stat(FsPath(real).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // Only the target and the link may remain, so no temporary is left behind.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(FsPath(dir.Path("")))) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 2u);  // the file and the link
}

TEST(BackingFile, OpeningRemovesTemporariesOfADeadHolderOnly) {
  // A temporary named after this file with the .tmp- suffix is treated as left by a dead holder
  // and removed on open. Files that only share the prefix, or belong to g.ini, stay.
  TempDir dir;
  Text path = dir.Path("f.ini");
  WriteRaw(path, "kept");
  WriteRaw(path + ".tmp-4242", "half a change");
  WriteRaw(dir.Path("f.ini.other"), "not ours");
  WriteRaw(dir.Path("g.ini.tmp-4242"), "another file's");
  auto file = OpenDiskFile(path);
  ASSERT_TRUE(file);
  EXPECT_FALSE(FileExists(path + ".tmp-4242"));
  EXPECT_EQ(ReadRaw(path), "kept");
  EXPECT_TRUE(FileExists(dir.Path("f.ini.other")));
  EXPECT_TRUE(FileExists(dir.Path("g.ini.tmp-4242")));
}

TEST(BackingFile, ReadOnlyFileIsNotOpenedAndSaysWhy) {
  TempDir dir;
  Text path = dir.Path("f.ini");
  WriteRaw(path, "kept");
  ReadOnlyFile readOnly(path);
  // Where the helper cannot make the file read-only, the test is skipped.
  if (!readOnly.Works()) GTEST_SKIP() << "cannot make a file read-only here";
  OpenFailure why = OpenFailure::kNone;
  EXPECT_FALSE(OpenDiskFile(path, &why));
  EXPECT_EQ(why, OpenFailure::kCannotWrite);
}

TEST(BackingFile, RefusedReplacementLeavesTheFileAsItWas) {
  TempDir dir;
  Text path = dir.Path("f.ini");
  WriteRaw(path, "0123456789");
  auto file = OpenDiskFile(path);
  ASSERT_TRUE(file);
  {
    // With the size capped at 12 bytes, the 100-byte replacement is refused and the 5-byte one
    // fits. The file ends as "short", and no temporary named with this process's id remains.
    FileSizeLimit limit(12);
    EXPECT_FALSE(file->ReplaceContent(std::string(100, 'x')));
    EXPECT_TRUE(file->ReplaceContent("short"));
  }
  EXPECT_EQ(ReadRaw(path), "short");
  EXPECT_EQ(file->Size(), 5u);
  EXPECT_FALSE(FileExists(path + ".tmp-" + std::to_string(::getpid())));
}

}  // namespace
}  // namespace plexaro
