// plexaro-cli over configuration files it cannot write or cannot understand: it says so
// on stderr and monitors all the same.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "core/config_file.h"
#include "support/file_faults.h"
#include "support/temp_dir.h"
#include "tools/fake_search_engine.h"
#include "web/files.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

// One monitoring cycle in `dir`; stdout and stderr apart.
Outcome MonitorOnce(const Text& dir) {
  Outcome outcome;
  std::string errFile = GbkToUtf8(dir) + "stderr.txt";
  std::string command = std::string(PLEXARO_CLI_PATH) + " monitor --cycles 1 --dir '" +
                        GbkToUtf8(dir) + "' 2>'" + errFile + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return outcome;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    outcome.out.append(buffer, n);
  int status = pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ByteSet err;
  ReadWholeFile(TextPath(errFile), err);
  outcome.err = err;
  return outcome;
}

class CliConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GT(port_ = engine_.Start(), 0); }
  Text ConfigPath() const { return dir_.path() + ConfigFileName(); }
  // One web configuration of one keyword, with the refresh seconds given.
  std::string OneConfiguration(const std::string& seconds) const {
    std::string host = "127.0.0.1:" + std::to_string(port_);
    return Utf8ToGbk("[搜索主机]\r\n网页=" + host + "\r\n[监测列表]\r\n数量=1\r\n(1)启用=真\r\n" +
                     "(1)数据源=0\r\n(1)关键词=alpha\r\n(1)返回数=10\r\n(1)刷新秒=" + seconds);
  }

  FakeSearchEngine engine_;
  int port_ = 0;
  TempDir dir_;
};

TEST_F(CliConfigFileTest, ReadOnlyFileIsSaidAndMonitoringGoesOn) {
  // The refresh seconds 0 become 20, so the save at the start has something to write.
  const std::string ini = OneConfiguration("0");
  ASSERT_TRUE(WriteWholeFile(ConfigPath(), ini));
  ReadOnlyFile readOnly(ConfigPath());
  if (!readOnly.Works()) GTEST_SKIP() << "cannot make a file read-only here";
  Outcome run = MonitorOnce(dir_.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("alpha"), std::string::npos) << "hits still reported";
  EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("监测配置未能保存"), std::string::npos) << run.err;
  ByteSet after;
  ASSERT_TRUE(ReadWholeFile(ConfigPath(), after));
  EXPECT_EQ(after, ini);
}

TEST_F(CliConfigFileTest, FileNotOfTheProgramIsKeptAsideAndSaid) {
  const std::string garbage("\x7f\x45LF\x02\x01\x01\0\0\0\0\0\0\0\0\0", 16);
  ASSERT_TRUE(WriteWholeFile(ConfigPath(), garbage));
  Outcome run = MonitorOnce(dir_.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find(GbkToUtf8(ConfigPath()) + ".damaged"), std::string::npos) << run.err;
  ByteSet kept;
  ASSERT_TRUE(ReadWholeFile(ConfigPath() + ".damaged", kept));
  EXPECT_EQ(kept, garbage);
}

}  // namespace
}  // namespace plexaro
