// plexaro-cli parse FILE --source N [--keyword K] [--in-title] [--complete] [--base URL]
#include <cstdio>

#include "cli/commands.h"
#include "cli/output.h"
#include "core/result_page_kind.h"
#include "core/result_parser.h"
#include "core/search_request.h"
#include "web/charset.h"
#include "web/files.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

// The engine refused to answer: distinct from bad usage (2) and unreadable files (1).
constexpr int kVerificationPageStatus = 3;

}  // namespace

// Parses a saved search-result page offline. It reads the options into a MonitorConfig and a
// keyword, loads FILE and decodes it, then has ResultParser find the result blocks. Each hit that
// ParseHit accepts is printed as one JSON line with title, address and time. The exit status is 0
// on success, 1 for an unreadable file, UsageError's status for bad options, and 3 when the page
// has no blocks and is recognised as the verification page.
int RunParseCommand(const Arguments& arguments) {
  std::string file;
  MonitorConfig config;
  // -1 marks --source as not given, and the check after the loop relies on it; every accepted
  // value is 0 to 3.
  config.dataSource = -1;
  Text keyword;
  Text base;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    bool hasValue = i + 1 < arguments.size();
    if (arg == "--source" && hasValue) {
      const std::string& value = arguments[++i];
      // Only one digit is accepted, so "03", "4" and "" are refused.
      if (value.size() != 1 || value[0] < '0' || value[0] > '3') {
        return UsageError("--source takes 0, 1, 2 or 3, not '" + value + "'");
      }
      config.dataSource = value[0] - '0';
    } else if (arg == "--keyword" && hasValue) {
      // The command line is UTF-8, but ParseHit receives the keyword in GBK.
      keyword = Utf8ToGbk(arguments[++i]);
    } else if (arg == "--base" && hasValue) {
      base = arguments[++i];
    } else if (arg == "--in-title") {
      config.keywordInTitle = true;
    } else if (arg == "--complete") {
      config.completeMatch = true;
    } else if (arg.starts_with("--")) {
      return UsageError("parse: unknown or incomplete option '" + arg + "'");
    } else if (file.empty()) {
      file = arg;
    } else {
      return UsageError("parse: more than one FILE ('" + arg + "')");
    }
  }
  if (file.empty()) return UsageError("parse: FILE is missing");
  if (config.dataSource < 0) return UsageError("parse: --source is missing");
  ByteSet body;
  if (!ReadWholeFile(TextPath(file), body)) {
    std::fprintf(stderr, "plexaro-cli: cannot read '%s'\n", file.c_str());
    return 1;
  }
  // Without --base, the source's own search page address serves as the base for both the parser
  // and the verification check.
  if (base.empty()) base = SearchPageAddress(config.dataSource);
  Text page = DecodeBody(body);
  ResultParser parser(ResultParserOptions{nullptr, base});
  long count = parser.FindResultBlocks(page);
  // Blocks first: a result page may quote the engine's refusal texts in its hits.
  if (count == 0 && IsVerificationPage(page, base)) {
    std::fprintf(stderr,
                 "plexaro-cli: '%s' is the search engine's verification page, not results\n",
                 file.c_str());
    return kVerificationPageStatus;
  }
  // Blocks are numbered from 1 to count. A block that ParseHit rejects, returning an empty
  // optional, is skipped without a message.
  for (long k = 1; k <= count; ++k) {
    if (auto hit = parser.ParseHit(k, config, keyword)) {
      std::puts(JsonLine({{"title", hit->title}, {"address", hit->address}, {"time", hit->time}})
                    .c_str());
    }
  }
  return 0;
}

}  // namespace plexaro
