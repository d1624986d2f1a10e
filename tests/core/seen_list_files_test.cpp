/*
 * Tests how seen lists are kept on disk. Each key has an addresses file and a titles file under
 * inibin beside the store. Both are written through temporaries whose names end in .tmp- and the
 * writing process's id, then renamed into place. RecoverSeenListFiles handles temporaries a dead
 * process left: it finishes or undoes the pair by which temporaries remain, and leaves a live
 * process's temporaries alone. SeenListBook::Take returns the new hits and saves them; when saving
 * fails it names the file in a problem text but still remembers the hits.
 */
#include "core/seen_list_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/seen_list_book.h"
#include "support/temp_dir.h"
#include "web/files.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

// The id of a process that has ended (and been reaped), as a killed run's would be.
long EndedProcess() {
  // Reaping the child before returning makes sure the id belongs to no live process when recovery
  // checks it.
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return long(pid);
}

Text Content(const Text& path) {
  ByteSet bytes;
  // A missing file reads as "(missing)", which no expected content equals, so an absent file
  // differs from an empty one.
  return ReadWholeFile(path, bytes) ? bytes : Text("(missing)");
}

TEST(SeenListFiles, LieWhereTheStoreKeepsSideFilesAndReplaceBothLists) {
  TempDir dir;
  SeenListPaths paths = SeenListFilesOf(dir.path(), "K");
  // Both files sit in inibin under the given directory, named from the section, the key and the
  // list kind, with the .ibn extension.
  EXPECT_EQ(paths.addresses, dir.path() + gbk("inibin/更新列表-K#网址.ibn"));
  EXPECT_EQ(paths.titles, dir.path() + gbk("inibin/更新列表-K#标题.ibn"));
  // Lists are CR LF-joined texts; writing and reading them back must give the same two texts, byte
  // for byte.
  SeenLists lists = SeenLists::FromStored("a2\r\na1", "t2\r\nt1");
  ASSERT_TRUE(WriteSeenLists(paths, lists));
  EXPECT_EQ(Content(paths.addresses), "a2\r\na1");
  EXPECT_EQ(Content(paths.titles), "t2\r\nt1");
  SeenLists read = ReadSeenLists(paths);
  EXPECT_EQ(read.addresses, lists.addresses);
  EXPECT_EQ(read.titles, lists.titles);
}

// What a kill left, and what the next start makes of it.
TEST(SeenListFiles, RecoveryCompletesCommittedPairsAndUndoesTheRest) {
  struct Case {
    const char* name;
    bool addressesTemporary;  // the kill came before the commit
    bool titlesTemporary;
    const char* addresses;  // after recovery
    const char* titles;
  } cases[] = {
      {"killed while writing the temporaries", true, true, "old-a", "old-t"},
      {"killed while writing the addresses' temporary", true, false, "old-a", "old-t"},
      {"killed between the two renames", false, true, "new-a", "new-t"},
  };
  // A remaining addresses temporary means the pair was never committed, so every temporary is
  // dropped. A titles temporary alone means the addresses were already renamed, so recovery
  // renames the titles as well.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    SeenListPaths paths = SeenListFilesOf(dir.path(), "K");
    ASSERT_TRUE(MakeDirectories(paths.addresses));
    // The suffix carries an ended process's id, so recovery treats these temporaries as left by a
    // kill.
    long pid = EndedProcess();
    Text suffix = ".tmp-" + std::to_string(pid);
    WriteWholeFile(paths.addresses, c.addressesTemporary ? "old-a" : "new-a");
    WriteWholeFile(paths.titles, "old-t");
    if (c.addressesTemporary) WriteWholeFile(paths.addresses + suffix, "new-a");
    if (c.titlesTemporary) WriteWholeFile(paths.titles + suffix, "new-t");
    RecoverSeenListFiles(dir.path());
    EXPECT_EQ(Content(paths.addresses), c.addresses);
    EXPECT_EQ(Content(paths.titles), c.titles);
    // In every case, no temporary survives recovery.
    EXPECT_FALSE(FileExists(paths.addresses + suffix));
    EXPECT_FALSE(FileExists(paths.titles + suffix));
  }
}

// A temporary named with the test's own, living process id must not be touched.
TEST(SeenListFiles, RecoveryLeavesTheTemporariesOfARunningProcess) {
  TempDir dir;
  SeenListPaths paths = SeenListFilesOf(dir.path(), "K");
  ASSERT_TRUE(MakeDirectories(paths.addresses));
  Text mine = paths.titles + ".tmp-" + std::to_string(::getpid());
  WriteWholeFile(mine, "being written");
  RecoverSeenListFiles(dir.path());
  EXPECT_EQ(Content(mine), "being written");
}

TEST(SeenListBook, SavesNewHitsAndSaysWhenItCannot) {
  TempDir dir;
  SeenListBook book(dir.path());
  std::vector<HitRecord> hits = {{"t1", "a1", ""}};
  SeenListBook::Update first = book.Take("K", hits);
  EXPECT_EQ(first.fresh.hits, hits);
  EXPECT_TRUE(first.problem.empty());
  // The one new hit was saved, so the addresses file holds just a1.
  EXPECT_EQ(Content(SeenListFilesOf(dir.path(), "K").addresses), "a1");

  // A file where the side-file directory should be: nothing can be saved.
  ASSERT_TRUE(MakeDirectories(dir.path() + "elsewhere/"));
  // This test book is rooted in a directory where inibin is a regular file.
  ASSERT_TRUE(WriteWholeFile(dir.path() + "elsewhere/inibin", "not a directory"));
  SeenListBook blocked(dir.path() + "elsewhere/");
  SeenListBook::Update failed = blocked.Take("K", hits);
  EXPECT_EQ(failed.fresh.hits, hits);
  // The problem text names the addresses file that could not be written.
  EXPECT_NE(failed.problem.find(gbk("更新列表-K#网址.ibn")), Text::npos);
  // The run still remembers them.
  EXPECT_TRUE(blocked.Take("K", hits).fresh.hits.empty());
}

}  // namespace
}  // namespace plexaro
