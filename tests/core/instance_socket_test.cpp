/*
 * Checks that InstanceSocketPath gives one socket path for every spelling of a directory, short
 * enough for a Unix socket address. Also checks that InstanceRunning sees a listener only on the
 * directory it was made for, and only while that listener lives.
 */
#include "core/instance_socket.h"

#include <gtest/gtest.h>

#include "support/instance_listener.h"
#include "support/temp_dir.h"
#include "web/files.h"

namespace plexaro {
namespace {

TEST(InstanceSocket, EverySpellingOfADirectoryNamesOneSocket) {
  TempDir dir;
  ASSERT_TRUE(CreateOneDirectory(dir.path() + "a"));
  Text plain = dir.path() + "a/";
  std::string path = InstanceSocketPath(plain);
  EXPECT_EQ(InstanceSocketPath(dir.path() + "a"), path);
  EXPECT_EQ(InstanceSocketPath(dir.path() + "a/../a/./"), path);
  EXPECT_NE(InstanceSocketPath(dir.path()), path);
  EXPECT_LT(path.size(), sizeof(sockaddr_un{}.sun_path));
}

TEST(InstanceSocket, ARunningWindowIsSeenOnlyOnItsDirectory) {
  TempDir dir;
  ASSERT_TRUE(CreateOneDirectory(dir.path() + "watched"));
  Text watched = dir.path() + "watched/";
  EXPECT_FALSE(InstanceRunning(watched));
  {
    InstanceListener window(watched);
    ASSERT_TRUE(window.listening());
    EXPECT_TRUE(InstanceRunning(watched));
    EXPECT_TRUE(InstanceRunning(dir.path() + "watched"));
    EXPECT_FALSE(InstanceRunning(dir.path()));
  }
  EXPECT_FALSE(InstanceRunning(watched)) << "a closed window is not running";
}

}  // namespace
}  // namespace plexaro
