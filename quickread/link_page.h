// The search engine's link pages: a hit address such as "https://www.sogou.com/link?url=…"
// answers with a small page whose script (or meta refresh) sends the browser on to the
// article. The quick-read fetch follows them as a browser would.
#pragma once

#include <functional>
#include <string_view>

#include "web/text.h"

namespace plexaro {

// At most this many link pages in a row are followed; a loop of them ends there.
inline constexpr int kMaxLinkPageHops = 3;

// Whether `address` is one of the engine's link addresses (path "/link", a "url" value).
bool IsLinkPageAddress(std::string_view address);

// Where the link page `page` (GBK), fetched from `address`, sends the browser: the
// target of its script (`location.replace(…)`, `location.href = …` and the like, the
// text written whole or built up in a variable piece by piece) or else of its meta
// refresh, made absolute against `address`. Empty when `address` is no link address or
// the page names no http or https target.
Text LinkPageTarget(std::string_view page, std::string_view address);

// Follows link pages from `page`, fetched from `address`, with `fetch` (an empty page
// ends the chain), at most kMaxLinkPageHops times. Leaves the address of the page
// returned in `address`.
Text FollowLinkPages(Text& address, Text page, const std::function<Text(const Text&)>& fetch);

}  // namespace plexaro
