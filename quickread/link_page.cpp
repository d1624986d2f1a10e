#include "quickread/link_page.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "core/tag_object.h"
#include "web/address_resolution.h"
#include "web/markers.h"
#include "web/text_helpers.h"

namespace plexaro {
namespace {

// A value longer than any address is no target; it also keeps "a += a" repeated from
// doubling a text without end.
constexpr size_t kLongestTarget = 16 * 1024;

// The pieces of script the link pages are written with.
struct Token {
  enum Kind { kName, kString, kPunctuation } kind;
  std::string_view text;  // a string's content without its quotes, escapes kept
};

bool IsNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '.';
}

// Bytes a string's scan steps over at `c`: an escape or a double-byte character is two
// (the trail byte of a GBK character may be a backslash).
size_t CharLength(char c) {
  return c == '\\' || IsLeadByte(static_cast<unsigned char>(c)) ? 2 : 1;
}

// Cuts a script into names (dotted paths included), quoted strings and single
// punctuation bytes ("+=" as one); blanks and anything else are dropped.
std::vector<Token> Tokenize(std::string_view script) {
  std::vector<Token> tokens;
  for (size_t i = 0; i < script.size();) {
    char c = script[i];
    if (IsNameByte(c)) {
      size_t start = i;
      while (i < script.size() && IsNameByte(script[i])) ++i;
      tokens.push_back({Token::kName, script.substr(start, i - start)});
    } else if (c == '"' || c == '\'') {
      size_t start = ++i;
      while (i < script.size() && script[i] != c && script[i] != '\n') i += CharLength(script[i]);
      tokens.push_back({Token::kString, script.substr(start, std::min(i, script.size()) - start)});
      ++i;
    } else if (c == '+' && i + 1 < script.size() && script[i + 1] == '=') {
      tokens.push_back({Token::kPunctuation, script.substr(i, 2)});
      i += 2;
    } else {
      if (c == '=' || c == '+' || c == '(' || c == ')' || c == ';' || c == ',' || c == '{' ||
          c == '}') {
        tokens.push_back({Token::kPunctuation, script.substr(i, 1)});
      }
      ++i;
    }
  }
  return tokens;
}

Text Unescape(std::string_view text) {
  Text out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t length = std::min(CharLength(text[i]), text.size() - i);
    if (text[i] == '\\' && length == 2) {
      out += text[i + 1];
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

bool EndsWithName(std::string_view name, std::string_view last) {
  return name == last || (name.ends_with(last) && name[name.size() - last.size() - 1] == '.');
}

// Assigning to one of these navigates.
bool IsLocationName(std::string_view name) {
  return EndsWithName(name, "location") || EndsWithName(name, "location.href");
}

// Calling one of these navigates.
bool IsNavigatingCall(std::string_view name) {
  return EndsWithName(name, "location.replace") || EndsWithName(name, "location.assign");
}

// Reads a script statement by statement: string variables set and extended piece by
// piece, and the first navigation to a value made of strings and such variables.
class ScriptReader {
 public:
  explicit ScriptReader(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  std::optional<Text> Target() {
    while (at_ < tokens_.size()) {
      const Token& token = tokens_[at_++];
      if (token.kind != Token::kName || token.text == "var" || token.text == "let") continue;
      if (IsNavigatingCall(token.text) && Punctuation("(")) return Value();
      if (Punctuation("=")) {
        std::optional<Text> value = Value();
        if (value && IsLocationName(token.text)) return value;
        if (value) variables_[Text(token.text)] = *value;
      } else if (Punctuation("+=")) {
        std::optional<Text> value = Value();
        Text& variable = variables_[Text(token.text)];
        if (value && variable.size() + value->size() <= kLongestTarget) variable += *value;
      }
    }
    return std::nullopt;
  }

 private:
  bool Punctuation(std::string_view text) {
    if (at_ >= tokens_.size() || tokens_[at_].kind != Token::kPunctuation ||
        tokens_[at_].text != text) {
      return false;
    }
    ++at_;
    return true;
  }

  // Strings and known variables joined by "+"; nothing for anything else.
  std::optional<Text> Value() {
    Text value;
    do {
      if (at_ >= tokens_.size()) return std::nullopt;
      const Token& token = tokens_[at_++];
      if (token.kind == Token::kString) {
        value += Unescape(token.text);
      } else if (auto known = variables_.find(Text(token.text));
                 token.kind == Token::kName && known != variables_.end()) {
        value += known->second;
      } else {
        return std::nullopt;
      }
      if (value.size() > kLongestTarget) return std::nullopt;
    } while (Punctuation("+"));
    return value;
  }

  std::vector<Token> tokens_;
  size_t at_ = 0;
  std::map<Text, Text> variables_;
};

// The first navigation of the page's scripts, in page order.
std::optional<Text> ScriptTarget(std::string_view page) {
  for (long start = FindText(page, "<script", 1, Case::kIgnore); start > 0;) {
    long open = FindText(page, ">", start);
    if (open < 0) break;
    long close = FindText(page, "</script", open, Case::kIgnore);
    long end = close < 0 ? long(page.size()) + 1 : close;
    if (auto target = ScriptReader(Tokenize(page.substr(open, end - open - 1))).Target()) {
      return target;
    }
    start = close < 0 ? -1 : FindText(page, "<script", close + 1, Case::kIgnore);
  }
  return std::nullopt;
}

// content="0;URL='target'" (quotes and blanks around the target optional).
Text MetaRefreshTarget(std::string_view page) {
  TagObject tags;
  Text meta = tags.FindElement(page, "meta", {"http-equiv"}, {"refresh"});
  if (meta.empty()) return {};
  Text content = DecodeEntities(TagObject::Attribute(meta, "content"));
  Text afterUrl = TextBetween(content, "URL=", "");
  std::string_view target = TrimBlanks(afterUrl);
  if (target.size() >= 2 && (target.front() == '\'' || target.front() == '"') &&
      target.back() == target.front()) {
    target = TrimBlanks(target.substr(1, target.size() - 2));
  }
  return Text(target);
}

bool IsWebAddress(std::string_view address) {
  std::string_view scheme = SplitAddress(address).scheme;
  return EqualsIgnoreCase(scheme, "http") || EqualsIgnoreCase(scheme, "https");
}

}  // namespace

bool IsLinkPageAddress(std::string_view address) {
  AddressParts parts = SplitAddress(address);
  return parts.path == "/link" && parts.hasQuery &&
         (parts.query.starts_with("url=") || FindText(parts.query, "&url=") > 0);
}

Text LinkPageTarget(std::string_view page, std::string_view address) {
  if (!IsLinkPageAddress(address)) return {};
  std::optional<Text> script = ScriptTarget(page);
  Text target = script ? *script : MetaRefreshTarget(page);
  if (TrimBlanks(target).empty()) return {};
  Text absolute = ResolveAddress(address, TrimBlanks(target));
  return IsWebAddress(absolute) ? absolute : Text();
}

Text FollowLinkPages(Text& address, Text page, const std::function<Text(const Text&)>& fetch) {
  for (int hop = 0; hop < kMaxLinkPageHops && !page.empty(); ++hop) {
    Text target = LinkPageTarget(page, address);
    if (target.empty()) break;
    address = target;
    page = fetch(address);
  }
  return page;
}

}  // namespace plexaro
