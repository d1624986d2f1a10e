// plexaro-cli extract FILE --mode M [--markers LIST] and
// plexaro-cli read URL [--dir DIR] [--timeout SECONDS]: the body extraction and the whole
// quick-read path without the window.
#include <cstdio>
#include <cstdlib>

#include "cli/commands.h"
#include "quickread/quick_read_worker.h"
#include "web/charset.h"
#include "web/files.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

// Implements two commands. extract reads a saved page, decodes it, and prints the body that
// BodyExtractor pulls out with the chosen mode and optional marker text. read serves a URL from
// the quick-read cache folder under the data directory when a non-empty cached file exists.
// Otherwise it runs RunQuickRead with a timed network fetcher and prints whatever content comes
// back. PrintUtf8 converts all printed text from GBK to UTF-8.
bool ParseMode(const std::string& name, ExtractMode& mode) {
  const std::pair<const char*, ExtractMode> kModes[] = {
      {"block", ExtractMode::BlockDensity},
      {"group", ExtractMode::GroupDensity},
      {"marker-first", ExtractMode::MarkerFirst},
      {"marker-all", ExtractMode::MarkerAll},
  };
  for (const auto& [text, value] : kModes) {
    if (name == text) {
      mode = value;
      return true;
    }
  }
  return false;
}

// Prints nothing for empty text. Otherwise it writes the UTF-8 form and adds a newline only when
// that form does not already end with one.
void PrintUtf8(const Text& text) {
  if (text.empty()) return;
  std::string utf8 = GbkToUtf8(text);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  if (utf8.back() != '\n') std::fputc('\n', stdout);
}

// A whole number of seconds from 1 to a day.
bool ParseSeconds(const std::string& text, int& seconds) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  // strtol stops at the first non-digit, so requiring *end to be the terminator refuses "10s". The
  // empty check refuses "", which strtol would read as 0. "90" passes; "5x", "0" and "86401" fail
  // and leave seconds untouched.
  if (text.empty() || *end != '\0' || value < 1 || value > 86400) return false;
  seconds = int(value);
  return true;
}

}  // namespace

int RunExtractCommand(const Arguments& arguments) {
  std::string file;
  std::optional<ExtractMode> mode;
  Text markers;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    bool hasValue = i + 1 < arguments.size();
    if (arg == "--mode" && hasValue) {
      ExtractMode parsed;
      if (!ParseMode(arguments[++i], parsed)) {
        return UsageError("--mode takes block, group, marker-first or marker-all, not '" +
                          arguments[i] + "'");
      }
      mode = parsed;
    } else if (arg == "--markers" && hasValue) {
      markers = Utf8ToGbk(arguments[++i]);
    } else if (arg.starts_with("--")) {
      return UsageError("extract: unknown or incomplete option '" + arg + "'");
    } else if (file.empty()) {
      file = arg;
    } else {
      return UsageError("extract: more than one FILE ('" + arg + "')");
    }
  }
  if (file.empty()) return UsageError("extract: FILE is missing");
  if (!mode) return UsageError("extract: --mode is missing");
  ByteSet body;
  if (!ReadWholeFile(TextPath(file), body)) {
    std::fprintf(stderr, "plexaro-cli: cannot read '%s'\n", file.c_str());
    return 1;
  }
  BodyExtractor extractor;
  // The fresh extractor is prepared before its one Extract call.
  extractor.Prepare();
  PrintUtf8(extractor.Extract(DecodeBody(body), *mode, markers));
  return 0;
}

int RunReadCommand(const Arguments& arguments) {
  Text address, directory;
  // This default stays unless a --timeout value parses.
  int timeoutSeconds = kQuickReadTimeoutSeconds;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    bool hasValue = i + 1 < arguments.size();
    if (arg == "--dir" && hasValue) {
      directory = TextPath(arguments[++i]);
      // The given directory is made to end with a separator before DataDirectoryOf resolves it.
      if (!directory.ends_with(kPathSeparator)) directory += kPathSeparator;
    } else if (arg == "--timeout" && hasValue) {
      if (!ParseSeconds(arguments[++i], timeoutSeconds)) {
        return UsageError("--timeout takes whole seconds from 1 to 86400, not '" + arguments[i] +
                          "'");
      }
    } else if (arg.starts_with("--")) {
      return UsageError("read: unknown or incomplete option '" + arg + "'");
    } else if (address.empty()) {
      // The URL is kept in GBK, the form passed to QuickReadCachePath and RunQuickRead.
      address = Utf8ToGbk(arg);
    } else {
      return UsageError("read: more than one URL ('" + arg + "')");
    }
  }
  if (address.empty()) return UsageError("read: URL is missing");
  directory = DataDirectoryOf(directory);
  if (!DirectoryExists(directory)) {
    std::fprintf(stderr, "plexaro-cli: '%s' is not a directory\n", GbkToUtf8(directory).c_str());
    return 1;
  }
  // The cache folder lies inside the resolved data directory and, like that directory, ends with a
  // separator.
  Text cacheDirectory = directory + gbk("速阅缓存") + kPathSeparator;
  ByteSet cached;
  // A cache file that is missing, unreadable or empty counts as a miss and falls through to a
  // fetch.
  if (ReadWholeFile(QuickReadCachePath(cacheDirectory, address), cached) && !cached.empty()) {
    // Only the text before the first NUL byte is printed. With no NUL, find returns npos and
    // substr takes the whole file.
    PrintUtf8(cached.substr(0, cached.find('\0')));
    return 0;
  }
  std::unique_ptr<QuickReadFetcher> fetcher = MakeTimedNetworkFetcher(nullptr, timeoutSeconds);
  std::optional<QuickReadResult> result =
      RunQuickRead(address, cacheDirectory, *fetcher, [] { return false; });
  PrintUtf8(result ? result->content : Text());
  // Success needs a result that was also cached. Otherwise any content is still printed first,
  // then the reason goes to stderr ("given up" when there is no result), and the exit status is
  // kPageNotRead.
  if (result && result->cached) return 0;
  std::fprintf(stderr, "plexaro-cli: read: %s\n", result ? result->why.c_str() : "given up");
  return kPageNotRead;
}

}  // namespace plexaro
