/*
 * Builds the search-page address for a keyword and a configuration's options. SearchText forms the
 * query words, which are URL-encoded after "?query=", and SearchPageAddress picks the host and
 * path by data source. Each source then gets its own fixed parameters and the result count.
 * PageAddress adds the page number for later pages, and the cookie template holds the placeholder
 * the worker replaces with the latest SNUID.
 */
#include "core/search_request.h"

#include "core/monitor_config.h"
#include "web/address.h"

namespace plexaro {
namespace {

Text SearchText(std::string_view keyword, std::string_view siteLimit, bool keywordInTitle,
                int dataSource) {
  Text prefix = keywordInTitle ? "intitle:" : "";
  // Only what HostOfAddress takes from the site limit goes into the query, and the default branch
  // drops the site part altogether.
  Text sitePart = siteLimit.empty() ? Text() : " site:" + HostOfAddress(siteLimit);
  switch (dataSource) {
    case 0:
      return prefix + Text(keyword) + sitePart;
    case 1:
      return Text(keyword) + sitePart;  // the title option travels as "mode"
    default:
      return prefix + Text(keyword);
  }
}

}  // namespace

Text SearchPageAddress(int dataSource, const SearchHosts& hosts) {
  switch (dataSource) {
    case kGeneralWeb:
    case kForum:
      return "http://" + hosts.web + "/web";
    case kNews:
      return "http://" + hosts.news + "/news";
    case kWeChat:
      return "http://" + hosts.weChat + "/weixin";
    default:
      // An unknown source gives an empty address.
      return Text();
  }
}

Text BuildSearchAddress(std::string_view keyword, std::string_view siteLimit, bool keywordInTitle,
                        int dataSource, int resultCount, const SearchHosts& hosts) {
  // Sources outside 0 to 3 give an empty address rather than a partial one.
  if (dataSource < 0 || dataSource > 3) return Text();
  // A count outside 1 to 100, such as 0 or 150, falls back to 20.
  if (resultCount < 1 || resultCount > 100) resultCount = 20;
  Text query = UrlEncode(SearchText(keyword, siteLimit, keywordInTitle, dataSource), true);
  Text count = std::to_string(resultCount);
  Text address = SearchPageAddress(dataSource, hosts) + "?query=" + query;
  switch (dataSource) {
    case kGeneralWeb:
      return address + "&tsn=1&sourceid=inttime_day&num=" + count;
    case kNews:
      // Here the title option becomes mode=2, or mode=1 without it, instead of a query prefix.
      return address + "&mode=" + (keywordInTitle ? "2" : "1") + "&manual=true&sort=1&num=" + count;
    case kForum:
      return address + "&tsn=1&sourceid=inttime_day&interation=196648&num=" + count;
    default:
      // Every remaining source in range takes this branch.
      return address + "&tsn=1&sourceid=inttime_day&type=2&num=" + count;
  }
}

Text PageAddress(std::string_view address, int page) {
  // Page 1 and below use the base address unchanged; page 3 appends "&page=3".
  if (page <= 1) return Text(address);
  return Text(address) + "&page=" + std::to_string(page);
}

const Text& SearchCookieTemplate() {
  // Built once on first use and shared by every caller.
  static const Text kCookie =
      "IPLOC=CN1100; SUID=7B3C9E1F2A4D5E6F8091A2B3C4D5E6F7; SMYUV=1417016545123456; "
      "ssuid=4829173650; wuid=AAGs7QkJYwAAAAqUKHxWdgQAGwY=; SUV=1417016545274829173650123; "
      "browser_width=1585; browser_height=733; sct=94; "
      "ld=kZl9yH0c7VJqLzMnPqRsTuVwXyZ0123456789abcdefghijABCDEFG@@@@@@@@@@; "
      "SNUID=#SNUID#; usid=Kx7mQ2pL9vR4tW1z; ABTEST=0|1417016545|v17; LSTMV=633%2C74; "
      "LCLKINT=412538";
  return kCookie;
}

}  // namespace plexaro
