#include "web/gbk.h"

#include <errno.h>
#include <iconv.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace plexaro {
namespace {

// One iconv descriptor, closed on destruction.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in`; on a sequence it cannot take, appends `replacement` and
  // skips `skip` input bytes (or to the end when fewer remain).
  //
  // The input goes to iconv in windows: a failure makes iconv redo the window's work up
  // to the failing byte, so a window starts small after each failure and doubles while
  // none occurs. Text that fails every few bytes then costs little per failure.
  void Run(std::string_view in, std::string& out, std::string_view replacement, size_t skip) {
    constexpr size_t kFirstWindow = 16, kLargestWindow = 64 * 1024;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    char* const end = src + in.size();
    size_t window = kFirstWindow;
    char buffer[16384];
    while (src < end) {
      size_t srcLeft = std::min(window, size_t(end - src));
      const bool last = src + srcLeft == end;
      char* dst = buffer;
      size_t dstLeft = sizeof buffer;
      size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      int error = errno;
      out.append(buffer, size_t(dst - buffer));
      if (rc != size_t(-1) || error == E2BIG) {
        window = std::min(window * 2, kLargestWindow);
        continue;
      }
      // A sequence cut by the window's end is finished by the next window.
      if (error == EINVAL && !last) {
        window = std::min(window * 2, kLargestWindow);
        continue;
      }
      // EILSEQ, or EINVAL (truncated input at the end): one replacement, then move on.
      out.append(replacement);
      src += std::min(skip, size_t(end - src));
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      window = kFirstWindow;
    }
  }

 private:
  iconv_t cd_;
};

// Opening a converter looks both charsets up in the C library's module tables under a
// process-wide lock, which costs more than converting a small page, and every poll of
// every worker converts a few texts. So converters are lent from a small pool shared by
// all threads and given back after each conversion (Run starts every conversion from the
// initial state, so a lent one converts exactly as a new one).
class LentConverter {
 public:
  LentConverter(const char* to, const char* from) : key_(std::string(to) + '\0' + from) {
    {
      std::lock_guard<std::mutex> lock(PoolMutex());
      std::vector<Kept>& pool = Pool();
      auto found = std::find_if(pool.begin(), pool.end(),
                                [this](const Kept& kept) { return kept.key == key_; });
      if (found != pool.end()) {
        converter_ = std::move(found->converter);
        pool.erase(found);
      }
    }
    if (!converter_) converter_ = std::make_unique<Converter>(to, from);
  }
  ~LentConverter() {
    if (!converter_->ok()) return;
    std::unique_ptr<Converter> dropped;
    std::lock_guard<std::mutex> lock(PoolMutex());
    std::vector<Kept>& pool = Pool();
    if (pool.size() == kPoolSize) {
      dropped = std::move(pool.front().converter);
      pool.erase(pool.begin());
    }
    pool.push_back({std::move(key_), std::move(converter_)});
  }
  LentConverter(const LentConverter&) = delete;
  LentConverter& operator=(const LentConverter&) = delete;

  Converter& operator*() const { return *converter_; }
  Converter* operator->() const { return converter_.get(); }

 private:
  static constexpr size_t kPoolSize = 16;
  struct Kept {
    std::string key;  // target and source charset
    std::unique_ptr<Converter> converter;
  };
  // Never destroyed, so a conversion on a thread that outlives main still finds them.
  static std::mutex& PoolMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
  }
  static std::vector<Kept>& Pool() {
    static auto* pool = new std::vector<Kept>;
    return *pool;
  }

  std::string key_;
  std::unique_ptr<Converter> converter_;
};

// Converts through UTF-32 so that an undecodable input sequence and a character GBK
// lacks are told apart and each becomes exactly one "?".
void DecodeToUtf32(Converter& decoder, std::string_view bytes, std::string& utf32) {
  static const std::string kQuestionMark("?\0\0\0", 4);
  decoder.Run(bytes, utf32, kQuestionMark, 1);
}

// Code points of every byte pair that starts with a lead byte, 0 where GBK has none.
// Built once, on first use, by decoding each pair on its own.
class PairTable {
 public:
  PairTable() : codes_(0x80 * 0x100, 0) {
    Converter decoder("UTF-32LE", "GBK");
    if (!decoder.ok()) return;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        char pair[2] = {char(lead), char(trail)};
        std::string utf32;
        decoder.Run(std::string_view(pair, 2), utf32, std::string_view(), 2);
        if (utf32.size() != 4) continue;
        auto byte = [&](int i) { return char32_t(static_cast<unsigned char>(utf32[i])); };
        char32_t code = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
        // Only characters that keep the one-non-ASCII-character-per-pair promise.
        if (code >= 0x80 && code <= 0xFFFF) codes_[Index(lead, trail)] = char16_t(code);
      }
    }
  }

  char16_t Lookup(unsigned char lead, unsigned char trail) const {
    return codes_[Index(lead, trail)];
  }

 private:
  static size_t Index(unsigned lead, unsigned trail) { return (lead - 0x80) * 0x100 + trail; }
  std::vector<char16_t> codes_;
};

const PairTable& GbkPairs() {
  static const PairTable table;
  return table;
}

// Appends the UTF-8 form of a code point between U+0080 and U+FFFF.
char* PutUtf8(char* out, char16_t code) {
  if (code < 0x800) {
    *out++ = char(0xC0 | code >> 6);
  } else {
    *out++ = char(0xE0 | code >> 12);
    *out++ = char(0x80 | ((code >> 6) & 0x3F));
  }
  *out++ = char(0x80 | (code & 0x3F));
  return out;
}

// GBK bytes of BMP code points, each found by iconv the first time it is met and kept:
// a page of text uses a few thousand characters at most, and every poll of every keyword
// converts a page, so the table saves iconv's two passes through UTF-32 on all later ones.
// An entry is 0 until known, else kKnown | length << 16 | bytes (length 0: GBK lacks it).
class EncodeCache {
 public:
  // Appends the GBK form of `code` (U+0000..U+FFFF, no surrogate), "?" when GBK lacks it.
  void Append(char16_t code, std::string& out) {
    uint32_t entry = entries_[code].load(std::memory_order_relaxed);
    if (entry == 0) {
      entry = Encode(code);
      entries_[code].store(entry, std::memory_order_relaxed);
    }
    switch ((entry >> 16) & 3) {
      case 0:
        out += '?';
        break;
      case 1:
        out += char(entry & 0xFF);
        break;
      default:
        out += char((entry >> 8) & 0xFF);
        out += char(entry & 0xFF);
    }
  }

 private:
  static constexpr uint32_t kKnown = 1u << 31;

  static uint32_t Encode(char16_t code) {
    char utf32[4] = {char(code & 0xFF), char(code >> 8), 0, 0};
    std::string bytes;
    LentConverter("GBK", "UTF-32LE")->Run(std::string_view(utf32, 4), bytes, {}, 4);
    uint32_t value = 0;
    for (char byte : bytes) value = value << 8 | uint8_t(byte);
    // GBK gives one or two bytes; anything else is taken as lacking, as iconv failing.
    if (bytes.size() != 1 && bytes.size() != 2) return kKnown;
    return kKnown | uint32_t(bytes.size()) << 16 | value;
  }

  std::atomic<uint32_t> entries_[0x10000] = {};
};

// UTF-8 to GBK without iconv for text of well-formed characters of the Basic Multilingual
// Plane, which is what pages are; false, with `out` unspecified, for anything else
// (ill-formed or overlong sequences, surrogates, characters beyond U+FFFF), which the
// caller leaves to iconv so that every such input keeps iconv's exact result.
bool Utf8BmpToGbk(std::string_view utf8, std::string& out) {
  static EncodeCache* cache = new EncodeCache;  // never destroyed: threads may outlive main
  out.clear();
  out.reserve(utf8.size());
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = in + utf8.size();
  auto trail = [&](int i) { return (in[i] & 0xC0) == 0x80; };
  while (in < end) {
    unsigned char lead = *in;
    if (lead < 0x80) {
      // Markup is mostly ASCII: copy each run of it at once.
      const auto* run = std::find_if(in, end, [](unsigned char c) { return c >= 0x80; });
      out.append(reinterpret_cast<const char*>(in), size_t(run - in));
      in = run;
    } else if (lead >= 0xC2 && lead <= 0xDF && end - in >= 2 && trail(1)) {
      cache->Append(char16_t((lead & 0x1F) << 6 | (in[1] & 0x3F)), out);
      in += 2;
    } else if (lead >= 0xE0 && lead <= 0xEF && end - in >= 3 && trail(1) && trail(2)) {
      char16_t code = char16_t((lead & 0x0F) << 12 | (in[1] & 0x3F) << 6 | (in[2] & 0x3F));
      if (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)) return false;
      cache->Append(code, out);
      in += 3;
    } else {
      return false;
    }
  }
  return true;
}

bool IsUtf8Name(const char* charset) {
  return strcasecmp(charset, "UTF-8") == 0 || strcasecmp(charset, "UTF8") == 0;
}

// ASCII is the same bytes in GBK and UTF-8; addresses and paths mostly are nothing else.
bool AllAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
}

}  // namespace

std::string GbkToUtf8Aligned(std::string_view gbkBytes) {
  constexpr char16_t kReplacement = 0xFFFD;
  const PairTable& pairs = GbkPairs();
  std::string out;
  // A pair gives at most three bytes; only a lone lead byte at the end grows 1 -> 3.
  out.resize(gbkBytes.size() + gbkBytes.size() / 2 + 3);
  char* put = out.data();
  const auto* in = reinterpret_cast<const unsigned char*>(gbkBytes.data());
  const auto* end = in + gbkBytes.size();
  while (in < end) {
    // Markup is mostly ASCII: copy eight bytes at once while none has its high bit set.
    if (end - in >= 8) {
      uint64_t word;
      std::memcpy(&word, in, 8);
      if ((word & 0x8080808080808080u) == 0) {
        std::memcpy(put, in, 8);
        put += 8;
        in += 8;
        continue;
      }
    }
    if (!IsLeadByte(*in)) {
      *put++ = char(*in++);
    } else if (end - in >= 2) {
      char16_t code = pairs.Lookup(in[0], in[1]);
      put = PutUtf8(put, code ? code : kReplacement);
      in += 2;
    } else {
      put = PutUtf8(put, kReplacement);
      ++in;
    }
  }
  out.resize(size_t(put - out.data()));
  return out;
}

bool ConvertToGbk(std::string_view bytes, const char* charset, Text& out) {
  if (IsUtf8Name(charset) && Utf8BmpToGbk(bytes, out)) return true;
  out.clear();
  std::string utf32;
  {
    LentConverter decoder("UTF-32LE", charset);
    if (!decoder->ok()) return false;
    DecodeToUtf32(*decoder, bytes, utf32);
  }
  LentConverter("GBK", "UTF-32LE")->Run(utf32, out, "?", 4);
  return true;
}

bool ConvertFromGbk(std::string_view gbkBytes, const char* charset, std::string& out) {
  out.clear();
  LentConverter decoder("UTF-32LE", "GBK");
  LentConverter encoder(charset, "UTF-32LE");
  if (!decoder->ok() || !encoder->ok()) return false;
  std::string utf32;
  DecodeToUtf32(*decoder, gbkBytes, utf32);
  encoder->Run(utf32, out, "?", 4);
  return true;
}

Text Utf8ToGbk(std::string_view utf8) {
  if (AllAscii(utf8)) return Text(utf8);
  Text out;
  ConvertToGbk(utf8, "UTF-8", out);
  return out;
}

std::string GbkToUtf8(std::string_view gbkBytes) {
  if (AllAscii(gbkBytes)) return std::string(gbkBytes);
  std::string out;
  ConvertFromGbk(gbkBytes, "UTF-8", out);
  return out;
}

Text CodePointToGbk(char32_t codePoint) {
  if (codePoint == 0) return Text();
  char utf32[4] = {char(codePoint & 0xFF), char((codePoint >> 8) & 0xFF),
                   char((codePoint >> 16) & 0xFF), char((codePoint >> 24) & 0xFF)};
  Text out;
  LentConverter("GBK", "UTF-32LE")->Run(std::string_view(utf32, 4), out, std::string_view(), 4);
  return out;
}

const Text& gbk(std::string_view utf8Literal) {
  static std::mutex mutex;
  static std::unordered_map<std::string, Text> cache;  // nodes are stable
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.find(std::string(utf8Literal));
  if (it == cache.end()) it = cache.emplace(std::string(utf8Literal), Utf8ToGbk(utf8Literal)).first;
  return it->second;
}

}  // namespace plexaro
