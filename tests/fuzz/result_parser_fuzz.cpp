// The result parser on any page: the blocks, then each block's hit as every data source
// reads it, with and without the address the page came from; and what a page without
// blocks is.
#include "core/result_page_kind.h"
#include "core/result_parser.h"
#include "fuzz_input.h"

using namespace plexaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput in(data, size);
  static const std::string_view kPageAddresses[] = {"", "https://www.sogou.com/web?query=a&page=2",
                                                    "https://weixin.sogou.com/weixin?type=2",
                                                    "http://news.sogou.com/news/"};
  Text keyword(in.Piece(8));
  bool inTitle = in.Flag(), complete = in.Flag();
  Text pageAddress(in.Pick(kPageAddresses));
  std::string_view page = in.Rest();

  // A fixed "now", so an input always gives the same times.
  ResultParser parser({[] { return std::time_t(1700000000); }, pageAddress});
  parser.PrepareCycle();
  long count = parser.FindResultBlocks(page);
  for (int source = kGeneralWeb; source <= kWeChat; ++source) {
    MonitorConfig config;
    config.dataSource = source;
    config.keywordInTitle = inTitle;
    config.completeMatch = complete;
    for (long k = 1; k <= count; ++k) parser.ParseHit(k, config, keyword);
  }
  ExtractSnuid(page);
  IsVerificationPage(page, pageAddress);
  IsNoResultsPage(page);
  return 0;
}
