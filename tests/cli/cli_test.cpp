// End-to-end runs of plexaro-cli against the fake search engine.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <httplib.h>
#include <cstdio>
#include <regex>
#include <set>
#include <thread>

#include "support/instance_listener.h"
#include "support/temp_dir.h"
#include "tools/fake_search_engine.h"
#include "web/files.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

// One run's result: the exit status, or -1 when the process could not start or did not exit
// normally, and its stdout lines without their newlines.
struct CliRun {
  int status = -1;
  std::vector<std::string> lines;
};

// `environment` goes before the program ("TZ=... "), `errors` replaces the default
// discarding of stderr.
CliRun RunCli(const std::string& arguments, const std::string& environment = "",
              const std::string& errors = " 2>/dev/null") {
  CliRun run;
  // The command runs through the shell, so assignments in `environment` and redirections in
  // `errors` take effect.
  std::string command = environment + PLEXARO_CLI_PATH + " " + arguments + errors;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[8192];
  // A line longer than the buffer arrives in pieces, and each piece is pushed as a line of its
  // own.
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    run.lines.push_back(line);
  }
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Matches a pattern rather than parsing JSON: the first "key":"value" pair wins, a value
// containing an escaped quote is cut short, and a missing key gives the empty string.
std::string Field(const std::string& json, const std::string& key) {
  std::smatch match;
  std::regex pattern("\"" + key + "\":\"([^\"]*)\"");
  return std::regex_search(json, match, pattern) ? match[1].str() : "";
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = engine_.Start();
    ASSERT_GT(port_, 0);
  }

  // Two configurations of two keywords each, polling every second, on the engine at
  // `port` (0: the test's own); `hostKeys` are further lines of the hosts' section.
  void WriteConfiguration(int port = 0, const std::string& hostKeys = "") {
    // Port 0 means the fixture's engine; all three host keys point at that one engine.
    std::string host = "127.0.0.1:" + std::to_string(port ? port : port_);
    std::string ini =
        "[搜索主机]\r\n" + hostKeys + "网页=" + host + "\r\n新闻=" + host + "\r\n微信=" + host +
        "\r\n[监测列表]\r\n数量=2\r\n"
        "(1)启用=真\r\n(1)数据源=0\r\n(1)关键词=alpha|beta\r\n(1)返回数=10\r\n(1)刷新秒=1\r\n"
        "(2)启用=真\r\n(2)数据源=1\r\n(2)关键词=gamma|中国\r\n(2)返回数=10\r\n(2)刷新秒=1";
    // The file is written GBK-encoded, as the program reads it.
    ASSERT_TRUE(WriteWholeFile(dir_.path() + gbk("Zavrin·Plexaro.ini"), Utf8ToGbk(ini)));
  }

  std::string Monitor(int cycles, bool json = true) {
    // The directory is converted from GBK to UTF-8 for the command line.
    return std::string("monitor ") + (json ? "--json " : "") + "--cycles " +
           std::to_string(cycles) + " --dir " + GbkToUtf8(dir_.path());
  }

  FakeSearchEngine engine_;
  int port_ = 0;
  TempDir dir_;
};

TEST_F(CliTest, MonitorSaysOnStderrWhenSeenListsCannotBeSavedAndGoesOn) {
  WriteConfiguration();
  // A plain file takes the name the program needs for a directory, so saving any seen list fails.
  ASSERT_TRUE(WriteWholeFile(dir_.path() + "inibin", "a file where the directory should be"));
  // The redirections apply in order: 2>&1 sends stderr into the pipe, then >/dev/null discards
  // stdout, so only error lines are read.
  CliRun run = RunCli(Monitor(2), "", " 2>&1 >/dev/null");
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.lines.size(), 4u);  // one per keyword, said once in the run
  for (const std::string& line : run.lines) {
    EXPECT_TRUE(line.starts_with("plexaro-cli: ")) << line;
    EXPECT_NE(line.find("#网址.ibn"), std::string::npos) << line;
  }
}

TEST_F(CliTest, MonitorReportsEveryHitOnceAndRemembersThemAcrossRuns) {
  WriteConfiguration();
  CliRun first = RunCli(Monitor(2));
  ASSERT_EQ(first.status, 0);
  // Two polls of four workers, two new hits each time.
  std::set<std::string> addresses;
  for (const std::string& line : first.lines) {
    // insert returns false in second for an address already seen, and that fails the test.
    EXPECT_TRUE(addresses.insert(Field(line, "address")).second) << "reported twice: " << line;
  }
  EXPECT_EQ(addresses.size(), 16u);
  EXPECT_NE(first.lines[0].find("\"source\":\""), std::string::npos);

  // The refresh list of a keyword starts with its newest hit.
  ByteSet txt;
  ASSERT_TRUE(ReadWholeFile(dir_.path() + gbk("刷新列表/[新闻源]中国.txt"), txt));
  std::vector<Text> lines = SplitText(txt, "\r\n");
  // Two polls that find two new hits each leave four entries, newest first: item 4 at the top,
  // item 1 at the bottom.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("/item/4.html"), Text::npos) << lines[0];
  EXPECT_NE(lines[3].find("/item/1.html"), Text::npos) << lines[3];

  // A second run in the same directory must load the first run's saved hits and report only new
  // ones: one poll of 4 workers with 2 hits each gives 8.
  CliRun second = RunCli(Monitor(1));
  ASSERT_EQ(second.status, 0);
  EXPECT_EQ(second.lines.size(), 8u);
  for (const std::string& line : second.lines) {
    EXPECT_EQ(addresses.count(Field(line, "address")), 0u) << "old hit again: " << line;
  }
}

TEST_F(CliTest, MonitorGivesWorkingAddressesOnTodaysPages) {
  FakeSearchEngine::Options options;
  options.todaysLayouts = true;
  FakeSearchEngine todays(options);
  int port = todays.Start();
  ASSERT_GT(port, 0);
  WriteConfiguration(port);
  CliRun run = RunCli(Monitor(1));
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.lines.size(), 8u);
  // The pages link "/link?url=…&amp;type=…"; the hits lead to the engine's link page.
  std::string linkPage = "http://127.0.0.1:" + std::to_string(port) + "/link?url=";
  for (const std::string& line : run.lines) {
    std::string address = Field(line, "address");
    EXPECT_TRUE(address.starts_with(linkPage)) << line;
    EXPECT_NE(address.find("&type="), std::string::npos) << line;
    // The page's &amp; must come out decoded as & in the address.
    EXPECT_EQ(address.find("&amp;"), std::string::npos) << line;
  }
}

TEST_F(CliTest, MonitorTellsWhenTheEngineBlocksAndWhenItAnswersAgain) {
  FakeSearchEngine::Options options;
  options.verificationPages = true;
  FakeSearchEngine engine(options);
  int port = engine.Start();
  ASSERT_GT(port, 0);
  // The plain-text case calls BlockNext again below, so each of the two runs gets its own block.
  engine.BlockNext(1, "S1");
  // The extra host line sets the one-second wait that both patterns expect, as retry_in 1 and as
  // next try in 1 s.
  WriteConfiguration(port, "拦截等待秒=1\r\n");
  // The dots are escaped because the host goes into regular expressions.
  std::string host = "127\\.0\\.0\\.1:" + std::to_string(port);
  struct Case {
    bool json;
    std::string redirect;  // which stream the lines are read from
    std::regex blocked, unblocked;
  } cases[] = {
      {true, " 2>/dev/null",
       std::regex("\\{\"event\":\"blocked\",\"host\":\"" + host +
                  "\",\"source\":\"[^\"]+\",\"keyword\":\"[^\"]+\",\"retry_in\":1\\}"),
       std::regex("\\{\"event\":\"unblocked\",\"host\":\"" + host + "\"\\}")},
      {false, " 2>&1 >/dev/null",
       std::regex("plexaro-cli: " + host + " asks for verification \\(.+\\); next try in 1 s"),
       std::regex("plexaro-cli: " + host + " answers again")},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.json);
    if (!c.json) engine.BlockNext(1, "S2");
    CliRun run = RunCli(Monitor(2, c.json), "", c.redirect);
    ASSERT_EQ(run.status, 0);
    // With --json the notes come between the hit lines; without, alone on stderr.
    std::vector<std::string> notes;
    for (const std::string& line : run.lines) {
      // In the JSON case a line with an address is a hit and must carry no event field; every
      // other line counts as a note.
      if (c.json && line.find("\"address\"") != std::string::npos) {
        EXPECT_EQ(line.find("\"event\""), std::string::npos) << line;
      } else {
        notes.push_back(line);
      }
    }
    // Exactly two notes, the block first and the unblock second.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_TRUE(std::regex_match(notes[0], c.blocked)) << notes[0];
    EXPECT_TRUE(std::regex_match(notes[1], c.unblocked)) << notes[1];
  }
}

TEST_F(CliTest, MonitorRefusesAMissingDirectory) {
  // A missing directory gives status 1; a non-numeric cycle count or an unknown option is a usage
  // error, status 2.
  CliRun run = RunCli("monitor --dir " + GbkToUtf8(dir_.path()) + "missing");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(RunCli("monitor --cycles zero").status, 2);
  EXPECT_EQ(RunCli("monitor --bogus").status, 2);
}

TEST_F(CliTest, MonitorRefusesADirectoryARunningWindowMonitors) {
  WriteConfiguration();
  {
    InstanceListener window(dir_.path());
    ASSERT_TRUE(window.listening());
    // While something listens on the directory's instance socket, monitor exits with 4, prints
    // nothing and makes no refresh-list directory.
    CliRun refused = RunCli(Monitor(1));
    EXPECT_EQ(refused.status, 4);
    EXPECT_TRUE(refused.lines.empty());
    EXPECT_FALSE(DirectoryExists(dir_.path() + gbk("刷新列表"))) << "nothing was monitored";
  }
  EXPECT_EQ(RunCli(Monitor(1)).status, 0) << "the window has gone";
}

TEST_F(CliTest, ParsePrintsTheHitsOfASavedPage) {
  // String literal concatenation joins the fixture directory into the path at compile time.
  CliRun run = RunCli("parse " PLEXARO_FIXTURES "/sogou/web-2021-results.html --source 1");
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.lines.size(), 12u);
  EXPECT_EQ(Field(run.lines[1], "title"), "jay_搜狗翻译");
  EXPECT_EQ(Field(run.lines[1], "address"), "http://www.sogou.com");
  // An unreadable file gives 1; a source code of 7, or no source at all, gives the usage status 2.
  EXPECT_EQ(RunCli("parse missing.html --source 0").status, 1);
  EXPECT_EQ(RunCli("parse x.html --source 7").status, 2);
  EXPECT_EQ(RunCli("parse x.html").status, 2);
}

TEST_F(CliTest, ParseMakesAddressesAbsoluteAgainstTheBase) {
  struct Case {
    const char* options;
    const char* firstAddress;
  } cases[] = {
      {"--source 0",
       "http://www.sogou.com/link?url=DSOYnZeCC_rwwlqw5z9AL2ZJC94Zz5sJ9wuX43RI4h9YZBju"},
      {"--source 1 --base https://www.sogou.com/web?query=jay",
       "https://www.sogou.com/link?url=DSOYnZeCC_rwwlqw5z9AL2ZJC94Zz5sJ9wuX43RI4h9YZBju"},
  };
  // Without --base the relative links resolve against an http default; with --base they take the
  // scheme and host of the given page.
  for (const Case& c : cases) {
    CliRun run =
        RunCli(std::string("parse " PLEXARO_FIXTURES "/sogou/web-2021-results.html ") + c.options);
    ASSERT_EQ(run.status, 0) << c.options;
    ASSERT_EQ(run.lines.size(), 12u) << c.options;
    EXPECT_EQ(Field(run.lines[0], "title"), "周杰伦为什么叫jay 其中含义竟如此的简单_尚之潮");
    EXPECT_TRUE(Field(run.lines[0], "address").starts_with(c.firstAddress)) << run.lines[0];
    for (const std::string& line : run.lines) {
      EXPECT_TRUE(Field(line, "address").starts_with("http")) << line;
      EXPECT_EQ(line.find("&amp;"), std::string::npos) << line;
    }
  }
  // --base with no value after it is a usage error.
  EXPECT_EQ(RunCli("parse x.html --source 0 --base").status, 2);
}

TEST_F(CliTest, ParseReadsTheRealWeChatListPage) {
  CliRun run =
      RunCli("parse " PLEXARO_FIXTURES "/sogou/weixin-2017-articles.html --source 3", "TZ=CST-8 ");
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.lines.size(), 10u);
  EXPECT_EQ(Field(run.lines[0], "title"), "高考有多重要,为什么要重视高考?丨微观点");
  EXPECT_TRUE(Field(run.lines[0], "address")
                  .starts_with("http://mp.weixin.qq.com/s?src=3&timestamp=1500052504&ver=1&"))
      << run.lines[0];
  EXPECT_EQ(Field(run.lines[0], "time"), "19:35:51");
  EXPECT_EQ(Field(run.lines[9], "title"), "高考填志愿,如何选专业?学长学姐有话说");
  EXPECT_EQ(Field(run.lines[9], "time"), "17:31:02");
}

TEST_F(CliTest, ParseTellsVerificationAndEmptyPages) {
  // stderr goes to a file so the message can be checked; each later run writes that file over
  // again.
  std::string errors = GbkToUtf8(dir_.path()) + "errors.txt";
  CliRun blocked = RunCli("parse " PLEXARO_FIXTURES "/sogou/weixin-2017-antispider.html --source 3",
                          "", " 2>" + errors);
  // A verification page prints no hits and exits with 3.
  EXPECT_EQ(blocked.status, 3);
  EXPECT_TRUE(blocked.lines.empty());
  ByteSet said;
  ASSERT_TRUE(ReadWholeFile(dir_.path() + "errors.txt", said));
  EXPECT_NE(said.find("verification page"), std::string::npos) << said;

  ASSERT_TRUE(WriteWholeFile(dir_.path() + "empty.html",
                             "<html><body><div id=\"noresult_part1_container\">none</div>"
                             "</body></html>"));
  CliRun empty =
      RunCli("parse " + GbkToUtf8(dir_.path()) + "empty.html --source 0", "", " 2>" + errors);
  // An empty result page is not an error: status 0, no lines and nothing on stderr.
  EXPECT_EQ(empty.status, 0);
  EXPECT_TRUE(empty.lines.empty());
  ASSERT_TRUE(ReadWholeFile(dir_.path() + "errors.txt", said));
  EXPECT_EQ(said, "");

  // Results come first: a hit may quote the engine's refusal.
  ASSERT_TRUE(
      WriteWholeFile(dir_.path() + "quote.html",
                     Utf8ToGbk("<meta charset=gbk><div class=\"results\"><div class=\"rb\">"
                               "<h3><a href=\"/q\">您的访问过于频繁怎么办</a></h3></div></div>")));
  CliRun quoted = RunCli("parse " + GbkToUtf8(dir_.path()) + "quote.html --source 1");
  EXPECT_EQ(quoted.status, 0);
  ASSERT_EQ(quoted.lines.size(), 1u);
  // The relative link resolves against the default host of source 1.
  EXPECT_EQ(Field(quoted.lines[0], "address"), "http://news.sogou.com/q");
}

TEST_F(CliTest, ExtractPrintsTheBodyOfASavedPage) {
  ASSERT_TRUE(WriteWholeFile(dir_.path() + "page.html",
                             Utf8ToGbk("<html><head><meta charset=gb2312></head><body>"
                                       "<div class=\"post\">第一段</div><div class=\"post\">第二段"
                                       "</div></body></html>")));
  std::string file = GbkToUtf8(dir_.path()) + "page.html";
  CliRun first =
      RunCli("extract " + file + " --mode marker-first --markers '<div class=\"post\">'");
  ASSERT_EQ(first.status, 0);
  ASSERT_EQ(first.lines.size(), 1u);
  EXPECT_NE(first.lines[0].find("第一段"), std::string::npos);
  EXPECT_EQ(first.lines[0].find("第二段"), std::string::npos);
  CliRun all = RunCli("extract " + file + " --mode marker-all --markers '<div class=\"post\">'");
  std::string joined;
  for (const std::string& line : all.lines) joined += line;
  EXPECT_NE(joined.find("第二段"), std::string::npos);
  // An unknown mode and a missing mode are both usage errors.
  EXPECT_EQ(RunCli("extract " + file + " --mode fast").status, 2);
  EXPECT_EQ(RunCli("extract " + file).status, 2);
}

TEST_F(CliTest, ReadCachesThePageAndServesItWithoutTheNetwork) {
  httplib::Server server;
  std::string article =
      "<html><head><title>t</title></head><body><div><a href=\"/\">home</a>"
      "</div><div>" +
      std::string(300, 'z') + " 正文</div></body></html>";
  server.Get("/article", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(article, "text/html; charset=utf-8");
  });
  // bind_to_any_port picks a free port; listen_after_bind then serves on the thread until stop is
  // called.
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/article";
  std::string read = "read " + url + " --dir " + GbkToUtf8(dir_.path());
  CliRun first = RunCli(read);
  // The server is stopped and the thread joined before the second read, because the thread
  // captures the server and the article by reference.
  server.stop();
  thread.join();
  ASSERT_EQ(first.status, 0);
  ASSERT_FALSE(first.lines.empty());
  EXPECT_NE(first.lines[0].find(std::string(300, 'z') + " 正文"), std::string::npos);
  CliRun second = RunCli(read);  // the server is gone: only the cache can answer
  EXPECT_EQ(second.lines, first.lines);
}

// A read that shows the failure text says so in its status: 3, and nothing is cached,
// so the next read tries again. Bad options are usage errors (2).
TEST_F(CliTest, AFailedReadExitsWithStatusThreeAndCachesNothing) {
  int port;
  {
    httplib::Server gone;
    port = gone.bind_to_any_port("127.0.0.1");
  }
  std::string read = "read http://127.0.0.1:" + std::to_string(port) + "/p --timeout 5 --dir " +
                     GbkToUtf8(dir_.path());
  CliRun failed = RunCli(read);
  EXPECT_EQ(failed.status, 3);
  ASSERT_FALSE(failed.lines.empty());
  EXPECT_NE(failed.lines[0].find("读取网页失败..请打开原网页查看"), std::string::npos);
  // Nothing was cached, so the cache directory was never created.
  EXPECT_FALSE(DirectoryExists(dir_.path() + Utf8ToGbk("速阅缓存")));
  // A second read fails the same way, as there is no cache entry to serve it.
  EXPECT_EQ(RunCli(read).status, 3);
  // Zero, a letter, 86401 and a value with a unit suffix are all usage errors.
  for (const char* bad : {"0", "x", "86401", "5s"}) {
    EXPECT_EQ(RunCli("read http://127.0.0.1/ --timeout " + std::string(bad)).status, 2) << bad;
  }
  // The help text must document the exit statuses, including 3 for a failed read.
  CliRun help = RunCli("--help");
  std::string text;
  for (const std::string& line : help.lines) text += line + "\n";
  EXPECT_NE(text.find("Exit status"), std::string::npos);
  EXPECT_NE(text.find("3  read: the page could not be read"), std::string::npos);
}

}  // namespace
}  // namespace plexaro
