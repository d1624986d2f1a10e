/*
 * Sorts a response without result blocks by plain text searches: quoted attribute values and known
 * phrases are looked up as substrings, and a tag scan runs only when a class name occurs somewhere
 * in the page.
 */
#include "core/result_page_kind.h"

#include "core/tag_object.h"
#include "web/address_resolution.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

bool HoldsAttribute(std::string_view page, std::string_view name, std::string_view value) {
  for (char quote : {'"', '\''}) {
    // Both quote styles are tried, so id="x" and id='x' match, while unquoted values or spaces
    // around the equals sign do not.
    Text written = Text(name) + "=" + quote + Text(value) + quote;
    if (FindText(page, written) > 0) return true;
  }
  return false;
}

// The opening tag of an element text: up to and including its first ">".
std::string_view OpeningTag(std::string_view element) {
  // Without any '>', find gives npos, and npos + 1 wraps to zero, so the tag is empty.
  return element.substr(0, element.find('>') + 1);
}

bool HoldsElementOfClass(std::string_view page, std::string_view name) {
  if (FindText(page, name, 1, Case::kIgnore) < 0) return false;  // the common case, at once
  TagObject tags;
  long count = tags.CollectAll(page, "", {"class"}, {Text(name)}, {}, 1);
  for (long k = 1; k <= count; ++k) {
    // HasClass then requires a whole entry of the class list, so a longer class that merely
    // contains the name does not count.
    if (HasClass(TagObject::Attribute(OpeningTag(tags.ElementView(k)), "class"), name)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool HasClass(std::string_view classes, std::string_view name) {
  size_t at = 0;
  while (at < classes.size()) {
    // Runs of separators leave empty pieces that the end > at test skips: "a  b" gives "a", an
    // empty piece, then "b".
    size_t end = classes.find_first_of(" \t\r\n\f", at);
    if (end == std::string_view::npos) end = classes.size();
    if (end > at && EqualsIgnoreCase(classes.substr(at, end - at), name)) return true;
    at = end + 1;
  }
  return false;
}

bool IsVerificationPage(std::string_view page, std::string_view finalAddress) {
  if (SplitAddress(finalAddress).path.starts_with("/antispider")) return true;
  if (HoldsAttribute(page, "id", "seccodeForm") || HoldsAttribute(page, "id", "seccodeInput")) {
    return true;
  }
  return FindText(page, gbk("您的访问过于频繁")) > 0 ||
         FindText(page, gbk("检测到您网络中存在异常访问请求")) > 0;
}

bool IsNoResultsPage(std::string_view page) {
  return HoldsAttribute(page, "id", "noresult_part1_container") ||
         HoldsElementOfClass(page, "b404-box");
}

}  // namespace plexaro
