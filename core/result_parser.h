// Cutting a search-result page into hits. One parser per worker thread.
#pragma once

#include <ctime>
#include <functional>
#include <optional>

#include "core/hit_record.h"
#include "core/monitor_config.h"
#include "core/tag_object.h"
#include "web/regex.h"

namespace plexaro {

// The wall clock a parser reads for "now" (seconds since the epoch).
using WallClock = std::function<std::time_t()>;

struct ResultParserOptions {
  WallClock now;  // empty: the system clock
  // The address the page was finally fetched from (after redirects); hit addresses are
  // decoded and resolved against it. Empty: addresses stay exactly as the page wrote them.
  Text pageAddress;
};

class ResultParser {
 public:
  ResultParser();
  explicit ResultParser(ResultParserOptions options);

  // Sets up the two text cleaners again; called at the start of every polling cycle. The
  // cleaners share code compiled once per process, so this costs a copy, not a compile.
  void PrepareCycle();

  // Where the next pages come from (see ResultParserOptions::pageAddress).
  void SetPageAddress(std::string_view address) { options_.pageAddress = Text(address); }

  // Collects the result blocks and returns their count; 0 for a page without results.
  // The blocks are the "vrwrap", "rb" and "wx-rb wx-rb3" divs inside the "results" div;
  // when there are none, the items of the first "news-list" list (WeChat since 2017).
  long FindResultBlocks(std::string_view page);
  long ElementCount() const { return tags_.ElementCount(); }

  // The hit of block k (1-based) as a worker of `config` watching `keyword` sees it;
  // nothing when the block has no title, or lacks the keyword where the whole keyword
  // must appear in the title.
  std::optional<HitRecord> ParseHit(long k, const MonitorConfig& config, std::string_view keyword);

  // Tags removed, entities decoded, line breaks, tabs and blanks at line ends removed.
  Text CleanText(std::string_view text);

 private:
  Text HeadingOf(const Text& block, int dataSource);
  Text AddressOf(const Text& link) const;
  Text TimeOf(const Text& block, int dataSource);
  Text WeChatTimestamp(const Text& block);
  Text LaterLayoutTime(const Text& block);

  ResultParserOptions options_;
  bool newsList_ = false;  // the blocks are items of a "news-list" list
  TagObject tags_;
  TagObject finder_;  // single finds inside a block; never disturbs the collected blocks
  TagObject spans_;   // the spans of one block's source line
  RegexObject tagStripper_;
  RegexObject blankStripper_;
};

// The SNUID value a page without results hands out ("SNUID=" up to ";"), or empty.
Text ExtractSnuid(std::string_view page);

}  // namespace plexaro
