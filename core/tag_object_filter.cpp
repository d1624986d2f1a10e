#include "core/tag_object_filter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "web/markers.h"

namespace plexaro {
namespace {

constexpr size_t kNone = size_t(-1);

// A piece of the page: bytes [from, to).
struct Range {
  size_t from = 0, to = 0;
};

}  // namespace

// Which bytes of a page start a character, found forward as far as anyone asked: the
// searches ask only where they match, and a search that never matches reads no bytes here.
class CharStarts {
 public:
  explicit CharStarts(std::string_view page) : page_(page), bits_(page.size() / 64 + 1, 0) {}

  bool At(size_t at) {
    while (next_ <= at && next_ < page_.size()) {
      bits_[next_ / 64] |= uint64_t(1) << (next_ % 64);
      next_ += IsLeadByte(page_[next_]) ? 2 : 1;
    }
    return at < page_.size() && (bits_[at / 64] >> (at % 64) & 1) != 0;
  }

 private:
  std::string_view page_;
  std::vector<uint64_t> bits_;
  size_t next_ = 0;  // the first character start not marked yet
};

// The page lower-cased (ASCII letters only, as a search ignoring case folds them), the
// same with tabs, CR and LF made spaces, and which bytes start a character.
class PageViews {
 public:
  PageViews(std::string_view page, bool wantSpaced, bool wantFolded) : starts(page) {
    if (wantFolded) {
      folded.assign(page.data(), page.size());
      AsciiLowerInPlace(folded);
    }
    if (wantSpaced) {
      spaced.assign(page.data(), page.size());
      AsciiLowerInPlace(spaced);
      for (char& c : spaced) c = IsBlank(c) ? ' ' : c;
    }
  }

  Text folded, spaced;
  CharStarts starts;
  size_t examined = 0;
};

// The first match of a needle in one view at or after a position, as FindText finds it
// (never starting on the second byte of a character), remembered: a later question from
// a position not past the answer has the same answer.
class TagFilter::Search {
 public:
  Search(std::string_view needle, const Text& view, PageViews& views)
      : needle_(AsciiLowerText(needle)), view_(&view), views_(&views) {}

  size_t size() const { return needle_.size(); }

  size_t Next(size_t from) {
    if (!(known_ && from_ <= from && (result_ == kNone || from <= result_))) {
      result_ = Find(from);
      from_ = from;
      known_ = true;
    }
    return result_;
  }

  // Whether the needle occurs in bytes [from, to).
  bool Within(size_t from, size_t to) {
    const size_t at = Next(from);
    return at != kNone && at + size() <= to;
  }

 private:
  size_t Find(size_t from) const {
    const Text& view = *view_;
    if (needle_.empty()) return from < view.size() ? from : kNone;
    while (from + needle_.size() <= view.size()) {
      const void* hit =
          memmem(view.data() + from, view.size() - from, needle_.data(), needle_.size());
      if (!hit) break;
      const size_t at = size_t(static_cast<const char*>(hit) - view.data());
      views_->examined += at + needle_.size() - from;
      if (views_->starts.At(at)) return at;
      from = at + 1;
    }
    if (from < view.size()) views_->examined += view.size() - from;
    return kNone;
  }

  Text needle_;
  const Text* view_;
  PageViews* views_;
  bool known_ = false;
  size_t from_ = 0, result_ = kNone;
};

// One reading of an attribute's value: the text between a start and an end marker, cut
// as TextBetween cuts it (markers with "''" made double quotes; when that finds
// nothing and a marker holds a double quote, a second attempt without double quotes).
struct TagFilter::Reading {
  struct Attempt {
    Search start, end, wanted;
  };

  Reading(std::string_view startMarker, std::string_view endMarker, std::string_view wanted,
          const Text& view, PageViews& views) {
    Text start = PairsToQuotes(startMarker), end = PairsToQuotes(endMarker);
    first.emplace(Attempt{{start, view, views}, {end, view, views}, {wanted, view, views}});
    if (start.find('"') == Text::npos && end.find('"') == Text::npos) return;
    std::erase(start, '"');
    std::erase(end, '"');
    // An empty end marker in the second attempt is found before the start: no value.
    if (!end.empty()) {
      retry.emplace(Attempt{{start, view, views}, {end, view, views}, {wanted, view, views}});
    }
  }

  static std::optional<Range> Cut(Attempt& attempt, size_t begin, size_t end) {
    const size_t at = attempt.start.Next(begin);
    if (at == kNone || at + attempt.start.size() > end) return std::nullopt;
    const size_t from = at + attempt.start.size();
    const size_t to = attempt.end.Next(from);
    if (to == kNone || to + attempt.end.size() > end) return std::nullopt;
    return Range{from, to};
  }

  std::optional<Attempt> first, retry;
  // The last value end trimmed, the value start it stopped at the latest, and its trim.
  size_t trimmedFor = kNone, trimmedFrom = 0, trimmedTo = 0;
};

struct TagFilter::Attribute {
  Attribute(const Text& name, const Text& value, const Text& view, PageViews& views)
      : marker(" " + name + "=", view, views), wanted(AsciiLowerText(value)) {
    const Text m = " " + name + "=";
    readings.reserve(4);
    readings.emplace_back(m + "\"", "\"", wanted, view, views);
    readings.emplace_back(m + "'", "'", wanted, view, views);
    readings.emplace_back(m, " ", wanted, view, views);
    readings.emplace_back(m, ">", wanted, view, views);
  }

  // Where every search that decides the test starts matching for a tag from `begin`,
  // and the tag's end: tags with the same key have the same answer. Written into `key`.
  void Key(size_t begin, size_t end, std::vector<size_t>& key) {
    key.clear();
    key.push_back(end);
    key.push_back(marker.Next(begin));
    for (Reading& r : readings) {
      key.push_back(r.first->start.Next(begin));
      if (r.retry) key.push_back(r.retry->start.Next(begin));
    }
  }

  Search marker;
  Text wanted;
  std::vector<Reading> readings;
  std::vector<size_t> key, lastKey;  // the tag's key, and the last one answered
  bool lastPass = false;
};

std::shared_ptr<PageViews> MakePageViews(const TagTests& tests, std::string_view page) {
  return std::make_shared<PageViews>(page, !tests.names.empty(), !tests.words.empty());
}

TagFilter::TagFilter(const TagTests& tests, std::string_view page, std::shared_ptr<PageViews> views)
    : tests_(tests), views_(views ? std::move(views) : MakePageViews(tests, page)) {
  attributes_.reserve(tests.names.size());
  for (size_t i = 0; i < tests.names.size(); ++i) {
    const Text& value = i < tests.values.size() ? tests.values[i] : Text();
    attributes_.emplace_back(tests.names[i], value, views_->spaced, *views_);
  }
  words_.reserve(tests.words.size());
  for (const Text& word : tests.words) words_.emplace_back(word, views_->folded, *views_);
}

TagFilter::~TagFilter() = default;

size_t TagFilter::ExaminedBytes() const {
  return views_->examined;
}

bool TagFilter::Passes(size_t begin, size_t end) {
  if (!attributes_.empty()) {
    bool passed = tests_.allAttributes;
    for (Attribute& attribute : attributes_) {
      const bool pass = AttributePasses(attribute, begin, end);
      if (pass != tests_.allAttributes) {  // any one passes, or all must
        passed = pass;
        break;
      }
    }
    if (!passed) return false;
  }
  return ContentPasses(begin, end);
}

bool TagFilter::AttributePasses(Attribute& attribute, size_t begin, size_t end) {
  std::vector<size_t>& key = attribute.key;
  attribute.Key(begin, end, key);
  if (key == attribute.lastKey) return attribute.lastPass;
  bool pass = attribute.marker.Within(begin, end);
  if (pass && !attribute.wanted.empty()) {
    pass = std::any_of(attribute.readings.begin(), attribute.readings.end(),
                       [&](Reading& r) { return ReadingMatches(attribute, r, begin, end); });
  }
  std::swap(attribute.lastKey, key);
  attribute.lastPass = pass;
  return pass;
}

bool TagFilter::ReadingMatches(Attribute& attribute, Reading& reading, size_t begin, size_t end) {
  Reading::Attempt* attempt = &*reading.first;
  std::optional<Range> value = Reading::Cut(*attempt, begin, end);
  if (!value && reading.retry) {
    attempt = &*reading.retry;
    value = Reading::Cut(*attempt, begin, end);
  }
  if (!value) return false;
  if (tests_.matchMode != 0) return attempt->wanted.Within(value->from, value->to);
  const Text& spaced = views_->spaced;
  size_t from = value->from, to = value->to;
  while (from < to && spaced[from] == ' ') ++from;
  views_->examined += from - value->from;
  // Readings that end at the same byte (every tag before one far ">") trim it once; a
  // trim that stopped at its value's start holds only for values starting there or later.
  const bool stoppedAtStart = reading.trimmedTo == reading.trimmedFrom;
  if (reading.trimmedFor != to || (stoppedAtStart && from < reading.trimmedFrom)) {
    reading.trimmedFor = to;
    reading.trimmedFrom = from;
    while (to > from && spaced[to - 1] == ' ') --to;
    views_->examined += reading.trimmedFor - to;
    reading.trimmedTo = to;
  }
  to = std::max(from, reading.trimmedTo);
  return to - from == attribute.wanted.size() &&
         std::memcmp(spaced.data() + from, attribute.wanted.data(), attribute.wanted.size()) == 0;
}

bool TagFilter::ContentPasses(size_t begin, size_t end) {
  if (words_.empty()) return true;
  auto found = [&](Search& word) { return word.Within(begin, end); };
  return tests_.allAttributes ? std::all_of(words_.begin(), words_.end(), found)
                              : std::any_of(words_.begin(), words_.end(), found);
}

// The readings of one name: for each prefix (a space, then none) and quote, the value
// between the marker with the quote and the next quote, and whether the marker is
// followed by an empty quoted value; then the unquoted values up to a space and a ">".
struct AttributeReader::Name {
  struct Pass {
    std::vector<TagFilter::Reading> quoted;      // double, single
    std::vector<TagFilter::Search> emptyQuoted;  // marker + two quotes
    std::vector<TagFilter::Reading> unquoted;    // up to " ", up to ">"
  };
  std::vector<Pass> passes;
};

AttributeReader::AttributeReader(std::string_view page, const std::vector<Text>& names)
    : page_(page), views_(std::make_unique<PageViews>(page, false, true)) {
  const Text& view = views_->folded;
  PageViews& views = *views_;
  names_.reserve(names.size());
  for (const Text& name : names) {
    Name& reader = names_.emplace_back();
    reader.passes.reserve(2);
    for (const char* prefix : {" ", ""}) {
      const Text marker = Text(prefix) + name + "=";
      Name::Pass& pass = reader.passes.emplace_back();
      pass.quoted.reserve(2);
      pass.emptyQuoted.reserve(2);
      for (const char* q : {"\"", "'"}) {
        pass.quoted.emplace_back(marker + q, q, "", view, views);
        pass.emptyQuoted.emplace_back(marker + q + q, view, views);
      }
      pass.unquoted.reserve(2);
      pass.unquoted.emplace_back(marker, " ", "", view, views);
      pass.unquoted.emplace_back(marker, ">", "", view, views);
    }
  }
}

AttributeReader::~AttributeReader() = default;

Text AttributeReader::Value(size_t n, size_t begin, size_t end) {
  auto cut = [&](TagFilter::Reading& reading) -> std::string_view {
    std::optional<Range> value = TagFilter::Reading::Cut(*reading.first, begin, end);
    if (!value && reading.retry) value = TagFilter::Reading::Cut(*reading.retry, begin, end);
    if (!value) return {};
    return page_.substr(value->from, value->to - value->from);
  };
  for (Name::Pass& pass : names_[n].passes) {
    for (size_t q = 0; q < pass.quoted.size(); ++q) {
      const std::string_view value = cut(pass.quoted[q]);
      // An empty quoted value is a value: the unquoted readings would give its quotes.
      if (!value.empty() || pass.emptyQuoted[q].Within(begin, end)) {
        return Text(TrimBlanks(value));
      }
    }
    std::string_view bySpace = cut(pass.unquoted[0]);
    const std::string_view byEnd = cut(pass.unquoted[1]);
    if (!byEnd.empty() && (bySpace.empty() || byEnd.size() < bySpace.size())) bySpace = byEnd;
    if (!bySpace.empty()) return Text(TrimBlanks(bySpace));
  }
  return Text();
}

}  // namespace plexaro
