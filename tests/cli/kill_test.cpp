// plexaro-cli monitor killed with SIGKILL at random moments: every list it keeps stays
// whole, the two seen lists of a keyword agree once the next start has completed a pair
// whose second rename the kill cut off, no temporary file outlives the next start, and
// no hit is ever reported twice.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "core/seen_list_files.h"
#include "support/temp_dir.h"
#include "tools/fake_search_engine.h"
#include "web/files.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

constexpr int kKills = 50;

// Runs plexaro-cli with its standard output in `output`; returns its process id.
pid_t StartCli(const std::vector<std::string>& arguments, const std::string& output) {
  std::vector<char*> argv;
  std::string program = PLEXARO_CLI_PATH;
  argv.push_back(program.data());
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = ::open("/dev/null", O_WRONLY);
    if (out < 0 || null < 0) ::_exit(127);
    ::dup2(out, 1);
    ::dup2(null, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

int WaitFor(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// The addresses of the complete lines a run printed (a line cut by the kill is left out).
std::vector<std::string> PrintedAddresses(const std::string& output) {
  ByteSet text;
  ReadWholeFile(TextPath(output), text);
  std::vector<std::string> addresses;
  static const std::regex kAddress("\"address\":\"([^\"]*)\"");
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != Text::npos; start = end + 1) {
    std::smatch match;
    std::string line = text.substr(start, end - start);
    if (std::regex_search(line, match, kAddress)) addresses.push_back(match[1].str());
  }
  return addresses;
}

// The hit number at the end of a fake engine's address or title, -1 when there is none.
long TrailingNumber(std::string_view text, std::string_view suffix) {
  if (!text.ends_with(suffix)) return -1;
  text.remove_suffix(suffix.size());
  size_t digits = text.find_last_not_of("0123456789") + 1;
  if (digits == text.size()) return -1;
  return std::stol(std::string(text.substr(digits)));
}

bool IsAddress(std::string_view line) {
  return line.starts_with("http://site") && TrailingNumber(line, ".html") >= 0;
}

struct Census {
  int filesChecked = 0;
  int filesDamaged = 0;
  std::vector<std::string> damage;
  std::set<std::string> seen;               // every address in a seen list
  std::vector<std::string> temporaryFiles;  // names
};

std::vector<Text> Lines(const Text& path) {
  ByteSet content;
  ReadWholeFile(path, content);
  return SplitText(content, "\r\n");
}

void Damaged(Census& census, const std::string& what) {
  ++census.filesDamaged;
  census.damage.push_back(what);
}

// A seen list pair: every line an address or a title of the same hit, position by position.
void CheckSeenPair(Census& census, const Text& addressesPath) {
  Text titlesPath =
      addressesPath.substr(0, addressesPath.size() - gbk("#网址.ibn").size()) + gbk("#标题.ibn");
  std::vector<Text> addresses = Lines(addressesPath);
  std::vector<Text> titles = Lines(titlesPath);
  census.filesChecked += 2;
  if (addresses.size() != titles.size()) {
    Damaged(census, "lists of different lengths: " + GbkToUtf8(addressesPath));
    return;
  }
  for (size_t i = 0; i < addresses.size(); ++i) {
    census.seen.insert(addresses[i]);
    long number = TrailingNumber(addresses[i], ".html");
    if (!IsAddress(addresses[i]) || number != TrailingNumber(titles[i], "")) {
      Damaged(census,
              "pair disagrees at line " + std::to_string(i) + ": " + GbkToUtf8(addressesPath));
      return;
    }
  }
}

void CheckRefreshList(Census& census, const Text& path) {
  ++census.filesChecked;
  bool html = path.ends_with(".html");
  for (const Text& line : Lines(path)) {
    bool whole = html ? line.starts_with("<a href=\"http://site") && line.ends_with("</a><br>")
                      : IsAddress(line);
    if (!whole) return Damaged(census, "cut line in " + GbkToUtf8(path));
  }
}

Census TakeCensus(const Text& directory) {
  Census census;
  for (const char* folder : {"inibin", "刷新列表"}) {
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(FsPath(directory + gbk(folder)), error)) {
      Text path = TextPath(entry.path());
      Text name = TextPath(entry.path().filename());
      if (name.find(".tmp-") != Text::npos || name.ends_with(".new")) {
        census.temporaryFiles.push_back(GbkToUtf8(name));
      } else if (name.ends_with(gbk("#网址.ibn"))) {
        CheckSeenPair(census, path);
      } else if (name.ends_with(".txt") || name.ends_with(".html")) {
        CheckRefreshList(census, path);
      }
    }
  }
  return census;
}

// Twenty keywords of the web and news searches, polling every second.
std::string Configuration(int port) {
  std::string host = "127.0.0.1:" + std::to_string(port);
  std::string ini = "[搜索主机]\r\n网页=" + host + "\r\n新闻=" + host + "\r\n微信=" + host +
                    "\r\n[监测列表]\r\n数量=2\r\n";
  for (int config = 1; config <= 2; ++config) {
    std::string prefix = "(" + std::to_string(config) + ")";
    std::string keywords;
    for (int k = 0; k < 10; ++k) keywords += (k ? "|" : "") + std::to_string(config * 100 + k);
    ini += prefix + "启用=真\r\n" + prefix + "数据源=" + std::to_string(config - 1) + "\r\n" +
           prefix + "关键词=" + keywords + "\r\n" + prefix + "返回数=10\r\n" + prefix +
           "刷新秒=1\r\n";
  }
  return ini;
}

TEST(MonitorKilled, ListsStayWholeAndNoHitIsReportedTwice) {
  FakeSearchEngine engine;
  int port = engine.Start();
  ASSERT_GT(port, 0);
  TempDir dir;
  ASSERT_TRUE(
      WriteWholeFile(dir.path() + gbk("Zavrin·Plexaro.ini"), Utf8ToGbk(Configuration(port))));
  std::string directory = GbkToUtf8(dir.path());
  std::string output = directory + "output.txt";
  std::mt19937 random(2026);
  std::uniform_int_distribution<int> delayMs(150, 900);
  std::set<std::string> reported;
  int filesChecked = 0, filesDamaged = 0, hitsReported = 0;

  for (int kill = 0; kill < kKills; ++kill) {
    pid_t pid = StartCli({"monitor", "--json", "--dir", directory}, output);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
    ::kill(pid, SIGKILL);
    WaitFor(pid);
    std::vector<std::string> printed = PrintedAddresses(output);
    std::vector<std::string> temporaryFiles = TakeCensus(dir.path()).temporaryFiles;
    RecoverSeenListFiles(dir.path());  // what the next start does first
    Census census = TakeCensus(dir.path());
    filesChecked += census.filesChecked;
    filesDamaged += census.filesDamaged;
    for (const std::string& what : census.damage) ADD_FAILURE() << "kill " << kill << ": " << what;
    for (const std::string& address : printed) {
      ++hitsReported;
      EXPECT_TRUE(reported.insert(address).second) << "kill " << kill << ", again: " << address;
      EXPECT_TRUE(census.seen.count(address)) << "kill " << kill << ", not kept: " << address;
    }
    // A run that reported hits had started: only its own temporary files may be left.
    if (!printed.empty()) {
      for (const std::string& name : temporaryFiles) {
        bool own = name.ends_with(".new") || name.ends_with(".tmp-" + std::to_string(pid));
        EXPECT_TRUE(own) << "kill " << kill << ": left from an earlier run: " << name;
      }
    }
  }

  pid_t last = StartCli({"monitor", "--json", "--cycles", "1", "--dir", directory}, output);
  int status = WaitFor(last);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  Census census = TakeCensus(dir.path());
  EXPECT_EQ(census.filesDamaged, 0);
  EXPECT_TRUE(census.temporaryFiles.empty()) << census.temporaryFiles.front();
  for (const std::string& address : PrintedAddresses(output)) {
    EXPECT_TRUE(reported.insert(address).second) << "the last run, again: " << address;
  }
  std::printf("[ kills ] %d kills, %d files checked, %d damaged, %d hits reported\n", kKills,
              filesChecked + census.filesChecked, filesDamaged + census.filesDamaged, hitsReported);
}

}  // namespace
}  // namespace plexaro
