// What a response of the search engine is when it holds no result blocks: its
// verification page (the engine suspects a robot) or its "nothing found" page.
// Pages are GBK text; the address is the one the page was finally fetched from.
#pragma once

#include <string_view>

#include "web/text.h"

namespace plexaro {

// The engine asks for a verification code instead of answering: the final address's path
// starts with "/antispider", the page holds the verification form or its input, or one
// of the engine's two texts for a client it holds back.
bool IsVerificationPage(std::string_view page, std::string_view finalAddress);

// The engine answered and found nothing: its empty-result box ("noresult_part1_container")
// or an element of class "b404-box".
bool IsNoResultsPage(std::string_view page);

// Whether the space-separated class list `classes` names `name` (ASCII case ignored).
bool HasClass(std::string_view classes, std::string_view name);

}  // namespace plexaro
