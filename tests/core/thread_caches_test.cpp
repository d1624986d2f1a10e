// Starting again without glibc's per-thread caches: what the restarted process starts
// with, and what it hands on to the programs it starts.
#include "core/thread_caches.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace plexaro {
namespace {

constexpr const char* kReportVariable = "PLEXARO_TEST_THREAD_CACHES_REPORT";

// True when a block another thread freed is handed out again at once: glibc's cache
// would have kept it for the freeing thread. Sanitizers bring their own malloc.
bool ThreadCachesOff() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#else
  void* block = std::malloc(500);
  void* guard = std::malloc(500);  // keeps the block from merging into free space
  // The freeing thread lives on until the block is asked for again: a thread that
  // ends gives its cache back.
  std::promise<void> freed, asked;
  std::thread freeing([&] {
    std::free(block);
    freed.set_value();
    asked.get_future().wait();
  });
  freed.get_future().wait();
  void* again = std::malloc(500);
  asked.set_value();
  freeing.join();
  bool off = again == block;
  std::free(again);
  std::free(guard);
  return off;
#endif
}

// The test program started again by a child below reports, before any test runs, what
// it started with and what it hands on after the call main() makes, then ends.
const bool kReported = [] {
  const char* report = std::getenv(kReportVariable);
  if (!report) return false;
  char* argv[] = {nullptr};
  RestartWithoutThreadCaches(argv);
  const char* handed = std::getenv("GLIBC_TUNABLES");
  std::ofstream(report) << "restarted, caches " << (ThreadCachesOff() ? "off" : "on")
                        << ", hands on " << (handed ? handed : "-")
                        << (std::getenv("PLEXARO_THREAD_CACHES") ? " marker" : "");
  std::_Exit(0);
}();

// Runs RestartWithoutThreadCaches in a child with these variables; gives the report of
// the restarted program, or "not restarted".
std::string RunChild(const char* tunables, const char* marker, const std::string& report) {
  pid_t child = fork();
  if (child == 0) {
    setenv(kReportVariable, report.c_str(), 1);
    tunables ? setenv("GLIBC_TUNABLES", tunables, 1) : unsetenv("GLIBC_TUNABLES");
    marker ? setenv("PLEXARO_THREAD_CACHES", marker, 1) : unsetenv("PLEXARO_THREAD_CACHES");
    char name[] = "thread_caches_child";
    char* argv[] = {name, nullptr};
    RestartWithoutThreadCaches(argv);
    std::ofstream(report) << "not restarted";
    std::_Exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  std::ostringstream text;
  text << std::ifstream(report).rdbuf();
  return text.str();
}

TEST(ThreadCachesTest, RestartsWithTheCacheOffAndHandsTheUsersTunablesOn) {
  ASSERT_FALSE(kReported);
  struct Case {
    const char* tunables;
    const char* marker;
    std::string report;
  } cases[] = {
      {nullptr, nullptr, "restarted, caches off, hands on -"},
      {"glibc.malloc.arena_max=2", nullptr,
       "restarted, caches off, hands on glibc.malloc.arena_max=2"},
      // The user chose a cache size, or asked to keep the caches: no restart.
      {"glibc.malloc.tcache_count=3", nullptr, "not restarted"},
      {nullptr, "keep", "not restarted"},
  };
  TempDir dir;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.tunables ? test.tunables : test.marker ? test.marker : "none");
    EXPECT_EQ(RunChild(test.tunables, test.marker, dir.path() + "report"), test.report);
  }
}

}  // namespace
}  // namespace plexaro
