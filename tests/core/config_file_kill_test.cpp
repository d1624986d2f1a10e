// A process that changes the configuration file over and over (saving configurations,
// or writing one value that grows and shrinks the file) is killed with SIGKILL at random
// moments: each time the file must be exactly one of the two states the changes
// alternate between, never a mixture, and the next open must remove whatever the killed
// process left beside it.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "core/config_file.h"
#include "settings/store_section.h"
#include "support/monitor_configs.h"
#include "support/temp_dir.h"
#include "web/files.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

constexpr int kKills = 60;
constexpr int kReadyTimeoutMs = 10000;  // only a hung child takes this long

// `count` configurations whose keywords are `length` bytes long, so that saving one set
// over the other both grows and shrinks the file.
void Fill(MonitorConfigList& configs, int count, size_t length) {
  for (int i = 1; i <= count; ++i) {
    configs.Append(Config(i % 4, {Text(length, char('a' + i % 26)), std::to_string(i)}, i % 3));
  }
}

std::string Bytes(const Text& path) {
  ByteSet bytes;
  return ReadWholeFile(path, bytes) ? bytes : "<unreadable>";
}

size_t Leftovers(const Text& directory) {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(FsPath(directory))) {
    count += entry.path().filename().string().find(".tmp-") != std::string::npos;
  }
  return count;
}

// One of two changes, chosen by `which`; true when the file holds it.
using Change = std::function<bool(SettingsStore&, int which)>;

// The child: makes change 0 and change 1 in turn for ever, saying so on `ready` after
// the first.
[[noreturn]] void ChangeForEver(const Text& path, const Change& change, int ready) {
  SettingsStore store;
  if (!store.OpenStore(path, kFileOnDisk)) _exit(2);
  for (unsigned i = 0;; ++i) {
    if (!change(store, int(i % 2))) _exit(3);
    if (i == 0 && ::write(ready, "x", 1) != 1) _exit(4);
  }
}

bool WaitUntilReady(int ready) {
  pollfd wait{ready, POLLIN, 0};
  char byte;
  return ::poll(&wait, 1, kReadyTimeoutMs) == 1 && ::read(ready, &byte, 1) == 1;
}

// The two states the file settles into when the changes alternate. The first change 0
// may find the file as it was before any change 1; from the second round on it does not.
void SettledStates(const Text& path, const Change& change, std::string (&states)[2]) {
  SettingsStore store;
  ASSERT_TRUE(store.OpenStore(path, kFileOnDisk));
  for (int round = 0; round < 3; ++round) {
    for (int which : {0, 1}) {
      ASSERT_TRUE(change(store, which));
      if (round == 2) {
        ASSERT_EQ(Bytes(path), states[which]) << "changes settle into two states";
      }
      states[which] = Bytes(path);
    }
  }
  ASSERT_NE(states[0].size(), states[1].size());
}

struct KillCounts {
  int checked = 0, damaged = 0, killedMidChange = 0;
};

// Kills a process making the changes at a random moment; checks the file and opens it.
void KillOnce(const Text& directory, const Change& change, const std::string (&states)[2],
              std::mt19937& random, KillCounts& counts) {
  const Text path = directory + ConfigFileName();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    ChangeForEver(path, change, ready[1]);
  }
  ::close(ready[1]);
  bool started = WaitUntilReady(ready[0]);
  ::close(ready[0]);
  if (started) ::usleep(useconds_t(std::uniform_int_distribution<int>(0, 4000)(random)));
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(started) << "the changing process never changed the file (status " << status << ")";

  std::string bytes = Bytes(path);
  ++counts.checked;
  counts.damaged += bytes != states[0] && bytes != states[1];
  counts.killedMidChange += Leftovers(directory) > 0;
  SettingsStore next;
  ASSERT_TRUE(next.OpenStore(path, kFileOnDisk));
  EXPECT_EQ(Leftovers(directory), 0u);
  MonitorConfigList loaded;
  TreeModel tree;
  bool silenced = false;
  EXPECT_EQ(LoadMonitorConfigs(next, loaded, tree, silenced), "");
}

TEST(ConfigFileKill, ChangeKilledAtAnyMomentLeavesTheFileAsBeforeOrAfter) {
  MonitorConfigList sets[2];
  Fill(sets[0], 40, 300);
  Fill(sets[1], 120, 3);
  const std::pair<const char*, Change> cases[] = {
      {"saving configurations",
       [&sets](SettingsStore& store, int which) {
         return SaveMonitorConfigs(store, sets[which], which != 0);
       }},
      {"writing one value",
       [](SettingsStore& store, int which) {
         return StoreSection(store, "s").WriteText("v", Text(which ? 5 : 50000, 'v'));
       }},
  };
  std::mt19937 random(std::random_device{}());
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    TempDir dir;
    std::string states[2];
    SettledStates(dir.path() + ConfigFileName(), change, states);
    KillCounts counts;
    for (int kill = 0; kill < kKills && !HasFatalFailure(); ++kill) {
      KillOnce(dir.path(), change, states, random, counts);
    }
    std::printf("%s: kills %d, files checked %d, damaged %d, killed while writing a change %d\n",
                name, kKills, counts.checked, counts.damaged, counts.killedMidChange);
    EXPECT_EQ(counts.checked, kKills);
    EXPECT_EQ(counts.damaged, 0);
  }
}

}  // namespace
}  // namespace plexaro
