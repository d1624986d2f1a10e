#include "quickread/bare_text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>

namespace plexaro {
namespace {

constexpr size_t kNone = size_t(-1);

// A lead byte takes the byte after it, whatever it is; a lone lead byte at the end is a
// character of its own. This is how the regular-expression engine sees GBK text too.
size_t CharLength(std::string_view text, size_t at) {
  return IsLeadByte(text[at]) && at + 1 < text.size() ? 2 : 1;
}

bool IsWhiteSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The first character start at or after `from` (a character start) where a test holds.
// Remembers its last answer, so a walk whose queries never go backwards costs one pass.
template <typename Test>
class ForwardFinder {
 public:
  ForwardFinder(std::string_view text, Test test) : text_(text), test_(test) {}

  size_t Next(size_t from) {
    if (known_ && from >= from_ && (hit_ == kNone || from <= hit_)) return hit_;
    size_t at = from;
    while (at < text_.size() && !test_(text_, at)) at += CharLength(text_, at);
    known_ = true;
    from_ = from;
    hit_ = at < text_.size() ? at : kNone;
    return hit_;
  }

 private:
  std::string_view text_;
  Test test_;
  bool known_ = false;
  size_t from_ = 0, hit_ = kNone;
};

bool IsClosingAnchor(std::string_view text, size_t at) {
  return text[at] == '/' && at + 2 < text.size() && AsciiLower(text[at + 1]) == 'a' &&
         text[at + 2] == '>';
}
bool IsTagEnd(std::string_view text, size_t at) {
  return text[at] == '>';
}

// The character starts of `text` where a test holds, all found in one pass: answers
// queries from any position, for walks that start anywhere in the text.
class PositionList {
 public:
  template <typename Test>
  PositionList(std::string_view text, Test test) {
    for (size_t at = 0; at < text.size(); at += CharLength(text, at)) {
      if (test(text, at)) positions_.push_back(at);
    }
  }

  size_t Next(size_t from) const {
    auto it = std::lower_bound(positions_.begin(), positions_.end(), from);
    return it == positions_.end() ? kNone : *it;
  }

 private:
  std::vector<size_t> positions_;
};

// Walks `text` from `from` (a character start) as the tag pattern's global replacement
// does: at each character either a tag (an anchor with its content, or any other tag)
// begins and is passed to `onTag` as [start, end), or the character is passed to
// `onChar` as (start, length). Before each "<" it asks `stopAt(position)` whether to stop.
template <typename AnchorEnds, typename TagEnds, typename OnTag, typename OnChar, typename Stop>
void WalkTags(std::string_view text, size_t from, AnchorEnds& anchorEnds, TagEnds& tagEnds,
              OnTag onTag, OnChar onChar, Stop stopAt) {
  // Each lazy "[\s\S]+?" takes at least one character before its end can match.
  auto tagAt = [&](size_t at) {
    if (at + 3 < text.size() && AsciiLower(text[at + 1]) == 'a' && text[at + 2] == ' ') {
      size_t end = anchorEnds.Next(at + 3 + CharLength(text, at + 3));
      if (end != kNone) return end + 3;
    }
    if (at + 1 < text.size()) {
      size_t end = tagEnds.Next(at + 1 + CharLength(text, at + 1));
      if (end != kNone) return end + 1;
    }
    return kNone;
  };
  for (size_t at = from; at < text.size();) {
    if (text[at] == '<') {
      if (stopAt(at)) return;
      size_t end = tagAt(at);
      if (end != kNone) {
        onTag(at, end);
        at = end;
        continue;
      }
    }
    size_t length = CharLength(text, at);
    onChar(at, length);
    at += length;
  }
}

void AppendBareChar(std::string_view text, size_t at, size_t length, Text& out) {
  if (length == 1 && IsWhiteSpace(text[at])) return;
  out.push_back(text[at]);
  if (length == 2) out.push_back(text[at + 1]);
}

constexpr uint64_t kModulus = 0x7fffffff;  // 2^31 - 1
constexpr uint64_t kBase = 1000003;

uint64_t PowerMod(uint64_t base, size_t exponent) {
  uint64_t result = 1;
  for (base %= kModulus; exponent; exponent >>= 1, base = base * base % kModulus) {
    if (exponent & 1) result = result * base % kModulus;
  }
  return result;
}

uint64_t Step(uint64_t hash, char c) {
  return (hash * kBase + uint64_t(static_cast<unsigned char>(c)) + 1) % kModulus;
}

}  // namespace

Text BareText(std::string_view fragment) {
  Text out;
  out.reserve(fragment.size() / 2);
  ForwardFinder anchorEnds(fragment, IsClosingAnchor);
  ForwardFinder tagEnds(fragment, IsTagEnd);
  WalkTags(
      fragment, 0, anchorEnds, tagEnds, [](size_t, size_t) {},
      [&](size_t at, size_t length) { AppendBareChar(fragment, at, length, out); },
      [](size_t) { return false; });
  return out;
}

bool BareRef::Add(std::string_view piece) {
  if (piece.empty()) return true;
  if (count_ > 0 && pieces_[count_ - 1].data() + pieces_[count_ - 1].size() == piece.data()) {
    pieces_[count_ - 1] =
        std::string_view(pieces_[count_ - 1].data(), pieces_[count_ - 1].size() + piece.size());
  } else if (count_ == kMaxPieces) {
    return false;
  } else {
    pieces_[count_++] = piece;
  }
  size_ += piece.size();
  return true;
}

Text BareRef::ToText() const {
  Text out;
  out.reserve(size_);
  for (size_t i = 0; i < count_; ++i) out += pieces_[i];
  return out;
}

bool operator==(const BareRef& a, const BareRef& b) {
  if (a.size_ != b.size_) return false;
  if (a.count_ == b.count_ &&
      std::equal(a.pieces_.begin(), a.pieces_.begin() + long(a.count_), b.pieces_.begin(),
                 [](std::string_view x, std::string_view y) {
                   return x.data() == y.data() && x.size() == y.size();
                 })) {
    return true;  // the very same slices
  }
  size_t i = 0, j = 0, x = 0, y = 0;  // piece and offset in each
  while (i < a.count_ && j < b.count_) {
    const size_t n = std::min(a.pieces_[i].size() - x, b.pieces_[j].size() - y);
    if (a.pieces_[i].substr(x, n) != b.pieces_[j].substr(y, n)) return false;
    x += n;
    y += n;
    if (x == a.pieces_[i].size()) ++i, x = 0;
    if (y == b.pieces_[j].size()) ++j, y = 0;
  }
  return true;
}

// A walk's steps are edges_[firstEdge, firstEdge + edgeCount); its bare text lies in
// the arena.
struct BareTextIndex::Walk {
  size_t firstEdge = 0, edgeCount = 0;
  const char* bare = nullptr;
  size_t bareSize = 0;
  size_t mergedAt = kNone;  // where it met an earlier walk

  std::string_view Slice(size_t from, size_t to) const {
    return std::string_view(bare, bareSize).substr(from, to - from);
  }
};

// Bare texts of walks, each followed by a byte of no walk, so slices of different walks
// never join into one.
struct BareTextIndex::Chunk {
  static constexpr size_t kSize = size_t(1) << 18;
  std::unique_ptr<char[]> bytes;
  size_t capacity = 0, used = 0;
  mutable std::vector<uint32_t> prefix;  // hash of bytes[0, i), extended on each Hash
};

struct BareTextIndex::Finders {
  explicit Finders(std::string_view page)
      : anchorEnds(page, IsClosingAnchor), tagEnds(page, IsTagEnd), page_(page) {
    isTagStart.assign(page.size() / 64 + 1, 0);
    for (const char *at = page.data(), *end = at + page.size();
         (at = static_cast<const char*>(std::memchr(at, '<', size_t(end - at)))); ++at) {
      const size_t p = size_t(at - page.data());
      isTagStart[p / 64] |= uint64_t(1) << (p % 64);
    }
    startsBefore.resize(isTagStart.size());
    uint32_t count = 0;
    for (size_t w = 0; w < isTagStart.size(); ++w) {
      startsBefore[w] = count;
      count += uint32_t(std::popcount(isTagStart[w]));
    }
    steppedBy.assign(count, 0);
  }
  // The number of the "<" at `at` among the page's "<", or kNone: one bit count, as
  // every later walk asks at each "<" it meets.
  size_t TagStart(size_t at) const {
    if (at >= page_.size() || page_[at] != '<') return kNone;
    const uint64_t below = (uint64_t(1) << (at % 64)) - 1;
    return startsBefore[at / 64] + size_t(std::popcount(isTagStart[at / 64] & below));
  }

  PositionList anchorEnds, tagEnds;
  std::string_view page_;
  std::vector<uint64_t> isTagStart;    // a bit per page byte: whether it is "<"
  std::vector<uint32_t> startsBefore;  // per word of isTagStart: the "<" before it
  std::vector<uint32_t> steppedBy;     // per "<": the later walk that stepped on it, or 0
};

BareTextIndex::BareTextIndex(std::string_view page) : page_(page) {
  scratch_.reserve(page.size() / 2);
  const size_t tagStarts = size_t(std::count(page.begin(), page.end(), '<'));
  edges_.reserve(2 * tagStarts);
  bareAt_.reserve(2 * tagStarts);
  ForwardFinder anchorEnds(page, IsClosingAnchor);
  ForwardFinder tagEnds(page, IsTagEnd);
  WalkTags(
      page, 0, anchorEnds, tagEnds, [&](size_t, size_t end) { Edge(end, scratch_.size()); },
      [&](size_t at, size_t length) { AppendBareChar(page, at, length, scratch_); },
      [&](size_t at) {
        Edge(at, scratch_.size());
        return false;
      });
  Store(Walk{});
}

BareTextIndex::~BareTextIndex() = default;

void BareTextIndex::Edge(size_t at, size_t bareSize) {
  edges_.push_back(at);
  bareAt_.push_back(bareSize);
}

const BareTextIndex::Walk& BareTextIndex::Store(Walk walk) {
  walk.edgeCount = edges_.size() - walk.firstEdge;
  const size_t size = scratch_.size();
  if (size > 0) {
    if (chunks_.empty() || chunks_.back().capacity - chunks_.back().used < size + 1) {
      Chunk chunk;
      chunk.capacity = std::max(Chunk::kSize, size + 1);
      chunk.bytes = std::make_unique<char[]>(chunk.capacity);
      byAddress_[chunk.bytes.get()] = chunks_.size();
      chunks_.push_back(std::move(chunk));
    }
    Chunk& chunk = chunks_.back();
    walk.bare = chunk.bytes.get() + chunk.used;
    walk.bareSize = size;
    std::memcpy(chunk.bytes.get() + chunk.used, scratch_.data(), size);
    chunk.used += size + 1;
    scratch_.clear();
  }
  walks_.push_back(walk);
  return walks_.back();
}

long BareTextIndex::OffsetAt(const Walk& walk, size_t at) const {
  const auto first = edges_.begin() + long(walk.firstEdge);
  const auto last = first + long(walk.edgeCount);
  const auto it = std::lower_bound(first, last, at);
  if (it == last || *it != at) return -1;
  return long(bareAt_[size_t(it - edges_.begin())]);
}

const BareTextIndex::Walk* BareTextIndex::SteppedBy(size_t at) const {
  if (!finders_) return nullptr;
  const size_t tag = finders_->TagStart(at);
  if (tag != kNone) return finders_->steppedBy[tag] ? &walks_[finders_->steppedBy[tag]] : nullptr;
  auto it = otherStarts_.find(at);
  return it == otherStarts_.end() ? nullptr : &walks_[it->second];
}

void BareTextIndex::MarkStepped(size_t at, size_t walk) {
  const size_t tag = finders_->TagStart(at);
  if (tag == kNone) {
    otherStarts_.emplace(at, uint32_t(walk));
  } else if (finders_->steppedBy[tag] == 0) {
    finders_->steppedBy[tag] = uint32_t(walk);
  }
}

// A walk from a position the walks so far never stepped on. It stops at the first "<"
// another walk stepped on: from there on it would repeat that walk.
const BareTextIndex::Walk* BareTextIndex::WalkFrom(size_t start) {
  if (!IsCharBoundary(page_, start)) return nullptr;
  if (!finders_) finders_ = std::make_unique<Finders>(page_);
  Walk w;
  w.firstEdge = edges_.size();
  const size_t number = walks_.size();
  Edge(start, 0);
  WalkTags(
      page_, start, finders_->anchorEnds, finders_->tagEnds,
      [&](size_t, size_t end) { Edge(end, scratch_.size()); },
      [&](size_t at, size_t length) { AppendBareChar(page_, at, length, scratch_); },
      [&](size_t at) {
        if (at == start) return false;
        Edge(at, scratch_.size());
        if (OffsetAt(walks_.front(), at) >= 0 || SteppedBy(at)) {
          w.mergedAt = at;
          return true;
        }
        MarkStepped(at, number);
        return false;
      });
  MarkStepped(start, number);
  return &Store(w);
}

// The walk that steps on `at`, made when none does yet; valid until the next one is made.
const BareTextIndex::Walk* BareTextIndex::WalkThrough(size_t at) {
  if (OffsetAt(walks_.front(), at) >= 0) return &walks_.front();
  if (const Walk* walk = SteppedBy(at)) return walk;
  return WalkFrom(at);
}

size_t BareTextIndex::TagEnd(size_t at, size_t limit) {
  if (!finders_) finders_ = std::make_unique<Finders>(page_);
  auto charLength = [&](size_t p) { return IsLeadByte(page_[p]) && p + 1 < limit ? 2 : 1; };
  if (at + 3 < limit && AsciiLower(page_[at + 1]) == 'a' && page_[at + 2] == ' ') {
    const size_t end = finders_->anchorEnds.Next(at + 3 + charLength(at + 3));
    if (end != kNone && end + 3 <= limit) return end + 3;
  }
  if (at + 1 < limit) {
    const size_t end = finders_->tagEnds.Next(at + 1 + charLength(at + 1));
    if (end != kNone && end + 1 <= limit) return end + 1;
  }
  return kNone;
}

BareRef BareTextIndex::Computed(size_t start, size_t end) {
  computed_.push_back(BareText(page_.substr(start, end - start)));
  return BareRef(computed_.back());
}

// A walk that steps on both ends of the part agrees with the part's own walk in between:
// every tag it finds there ends inside the part, so the part's walk finds it too, and
// where it finds none the part, being shorter, has none either. Where the walk's last
// step before the end reaches past it, the part's walk takes its own step there.
BareRef BareTextIndex::Of(size_t start, size_t end) {
  end = std::min(end, page_.size());
  BareRef out;
  for (size_t at = start; at < end;) {
    const Walk* walk = WalkThrough(at);
    if (!walk) return Computed(start, end);
    const size_t from = size_t(OffsetAt(*walk, at));
    const long to = OffsetAt(*walk, end);
    if (to >= long(from)) {
      return out.Add(walk->Slice(from, size_t(to))) ? out : Computed(start, end);
    }
    const auto first = edges_.begin() + long(walk->firstEdge);
    const auto last = std::upper_bound(first, first + long(walk->edgeCount), end) - 1;
    const size_t q = *last, atQ = bareAt_[size_t(last - edges_.begin())];
    if (!out.Add(walk->Slice(from, atQ))) return Computed(start, end);
    if (q == walk->mergedAt) {
      at = q;  // the earlier walk goes on from here
      continue;
    }
    if (page_[q] == '<' && TagEnd(q, page_.size()) != kNone) {
      // A tag that reaches past the end: read it again within the part.
      const size_t tagEnd = TagEnd(q, end);
      if (tagEnd != kNone) {
        at = tagEnd;
      } else if (!out.Add(page_.substr(q, 1))) {
        return Computed(start, end);
      } else {
        at = q + 1;
      }
      continue;
    }
    // Plain characters from q to the end, as the walk took them up to a character that
    // reaches past the end, which the part takes as a byte of its own.
    size_t kept = 0, p = q;
    while (p < end && p + CharLength(page_, p) <= end) {
      const size_t length = CharLength(page_, p);
      if (length == 2 || !IsWhiteSpace(page_[p])) kept += length;
      p += length;
    }
    if (!out.Add(walk->Slice(atQ, atQ + kept)) || !out.Add(page_.substr(p, end - p))) {
      return Computed(start, end);
    }
    return out;
  }
  return out;
}

const BareTextIndex::Chunk* BareTextIndex::Holder(std::string_view view) const {
  if (view.empty()) return nullptr;
  auto it = byAddress_.upper_bound(view.data());
  if (it == byAddress_.begin()) return nullptr;
  --it;
  const Chunk& chunk = chunks_[it->second];
  std::less<const char*> before;
  if (before(view.data(), chunk.bytes.get())) return nullptr;
  return before(chunk.bytes.get() + chunk.used, view.data() + view.size()) ? nullptr : &chunk;
}

namespace {

bool Within(std::string_view inner, std::string_view outer) {
  std::less<const char*> before;
  return !before(inner.data(), outer.data()) &&
         !before(outer.data() + outer.size(), inner.data() + inner.size());
}

// Whether `part`'s slices are, in order, the same bytes of memory as a run of `whole`'s
// slices: then it occurs in `whole` at a character start, without reading a byte.
bool IsSliceOf(const BareRef& whole, const BareRef& part) {
  const size_t c = part.PieceCount(), d = whole.PieceCount();
  for (size_t k = 0; c > 0 && k + c <= d; ++k) {
    const std::string_view first = part.Piece(0), outer = whole.Piece(k);
    if (c == 1) {
      if (Within(first, outer)) return true;
      continue;
    }
    const std::string_view last = part.Piece(c - 1), lastOuter = whole.Piece(k + c - 1);
    bool same = Within(first, outer) &&
                first.data() + first.size() == outer.data() + outer.size() &&
                Within(last, lastOuter) && last.data() == lastOuter.data();
    for (size_t i = 1; same && i + 1 < c; ++i) {
      same = part.Piece(i).data() == whole.Piece(k + i).data() &&
             part.Piece(i).size() == whole.Piece(k + i).size();
    }
    if (same) return true;
  }
  return false;
}

}  // namespace

bool BareTextIndex::Contains(const BareRef& whole, const BareRef& part) const {
  // Slices of the walks begin and end at character starts of their bare text, so the
  // same memory is the same characters; other views may begin anywhere.
  bool held = !part.empty();
  for (size_t i = 0; held && i < part.PieceCount(); ++i) held = Holder(part.Piece(i)) != nullptr;
  if (held && IsSliceOf(whole, part)) return true;
  return FindText(whole.ToText(), part.ToText()) > 0;
}

uint64_t BareTextIndex::PieceHash(std::string_view piece) const {
  const Chunk* chunk = Holder(piece);
  uint64_t hash = 0;
  if (!chunk) {
    for (char c : piece) hash = Step(hash, c);
    return hash;
  }
  std::vector<uint32_t>& prefix = chunk->prefix;
  if (prefix.empty()) prefix.push_back(0);
  for (size_t i = prefix.size() - 1; i < chunk->used; ++i) {
    prefix.push_back(uint32_t(Step(prefix[i], chunk->bytes[i])));
  }
  const size_t from = size_t(piece.data() - chunk->bytes.get()), to = from + piece.size();
  return (prefix[to] + kModulus -
          uint64_t(prefix[from]) * PowerMod(kBase, piece.size()) % kModulus) %
         kModulus;
}

uint64_t BareTextIndex::Hash(const BareRef& text) const {
  uint64_t hash = 0;
  for (size_t i = 0; i < text.PieceCount(); ++i) {
    const std::string_view piece = text.Piece(i);
    hash = (hash * PowerMod(kBase, piece.size()) + PieceHash(piece)) % kModulus;
  }
  return (uint64_t(text.size()) << 32) ^ hash;
}

}  // namespace plexaro
