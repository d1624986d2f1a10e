/*
 * Checks how the data directory is chosen. A table of cases runs ChooseDataDirectory over a
 * hand-built DataDirectorySetting whose writability probe is stubbed. A second test calls
 * ResolveDataDirectory against the real environment, with XDG_DATA_HOME pointed into a temporary
 * directory. The table shows the order of choice: a given directory first, then a writable program
 * directory unless it is the installed location, then XDG_DATA_HOME when it is absolute, then the
 * home directory's .local/share, each ending in a separator.
 */
#include "core/data_directory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/temp_dir.h"
#include "web/files.h"

namespace plexaro {
namespace {

// One row of the table; every pointer except xdgDataHome must be non-null, since the loop
// dereferences given and installed.
struct DirectoryCase {
  const char* name;
  const char* given;
  bool programWritable;
  const char* installed;
  const char* xdgDataHome;  // nullptr: unset
  const char* home;
  const char* expected;
};

TEST(DataDirectory, FollowsTheRuleForEveryCase) {
  const DirectoryCase cases[] = {
      {"--dir wins over a writable program directory", "/srv/watch", true, "", "/x", "/home/u",
       "/srv/watch/"},
      {"--dir wins over the per-user directory", "/srv/watch/", false, "", "/x", "/home/u",
       "/srv/watch/"},
      {"a writable program directory keeps the files", "", true, "/usr/bin", "/x", "/home/u",
       "/opt/plexaro/bin/"},
      {"a read-only one sends them to XDG_DATA_HOME", "", false, "", "/data/u", "/home/u",
       "/data/u/plexaro/"},
      {"XDG_DATA_HOME with a trailing separator", "", false, "", "/data/u/", "/home/u",
       "/data/u/plexaro/"},
      {"unset XDG_DATA_HOME means ~/.local/share", "", false, "", nullptr, "/home/u",
       "/home/u/.local/share/plexaro/"},
      {"an empty one too", "", false, "", "", "/home/u", "/home/u/.local/share/plexaro/"},
      {"a relative one is ignored", "", false, "", "data", "/home/u",
       "/home/u/.local/share/plexaro/"},
      {"the installed location, even when writable", "", true, "/opt/plexaro/bin", nullptr, "/root",
       "/root/.local/share/plexaro/"},
  };
  for (const DirectoryCase& c : cases) {
    DataDirectorySetting setting;
    setting.given = c.given;
    setting.programDirectory = "/opt/plexaro/bin/";
    setting.installedDirectory = c.installed;
    setting.xdgDataHome = c.xdgDataHome;
    setting.home = c.home;
    std::string asked;
    // The stub records which directory was probed, so the loop can check that the program
    // directory itself, with its trailing separator, is what gets asked.
    setting.writable = [&](std::string_view directory) {
      asked = directory;
      return c.programWritable;
    };
    EXPECT_EQ(ChooseDataDirectory(setting), c.expected) << c.name;
    // The probe is required only when neither a given nor an installed directory is set; the other
    // rows leave it unchecked.
    if (!*c.given && !*c.installed) {
      EXPECT_EQ(asked, "/opt/plexaro/bin/") << c.name;
    }
  }
}

// The process's own choice, away from its (writable) build directory: an installed copy
// makes the per-user directory on first start.
TEST(DataDirectory, MakesThePerUserDirectoryFromTheEnvironment) {
  TempDir dir;
  const char* before = std::getenv("XDG_DATA_HOME");
  std::string saved = before ? before : "";
  ::setenv("XDG_DATA_HOME", (dir.path() + "share").c_str(), 1);
  Text directory;
  bool made = ResolveDataDirectory("", RunDirectory(), directory);
  // Restores or removes the variable straight after the call, before any expectation, so later
  // tests in the process see the environment as it was.
  before ? ::setenv("XDG_DATA_HOME", saved.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
  EXPECT_TRUE(made);
  EXPECT_EQ(directory, dir.path() + "share/plexaro/");
  EXPECT_TRUE(DirectoryExists(directory));

  Text given;
  EXPECT_TRUE(ResolveDataDirectory(dir.path() + "elsewhere", RunDirectory(), given));
  EXPECT_EQ(given, dir.path() + "elsewhere/");
  EXPECT_FALSE(DirectoryExists(given)) << "--dir is taken as given, not made here";
}

}  // namespace
}  // namespace plexaro
