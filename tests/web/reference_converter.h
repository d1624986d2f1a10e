// Character-set conversion as it was first written: the whole input in one iconv call,
// and the converter restarted at every failure. Kept only as the reference that the
// windowed conversion must agree with.
#pragma once

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace plexaro::reference {

inline void Run(iconv_t cd, std::string_view in, std::string& out, std::string_view replacement,
                size_t skip) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buffer[16384];
  while (srcLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    int error = errno;
    out.append(buffer, size_t(dst - buffer));
    if (rc != size_t(-1) || error == E2BIG) continue;
    out.append(replacement);
    size_t step = std::min(skip, srcLeft);
    src += step;
    srcLeft -= step;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
}

// The bytes of `charset` as GBK, "?" for each undecodable sequence or character GBK lacks.
inline std::string ToGbk(std::string_view bytes, const char* charset) {
  iconv_t decoder = iconv_open("UTF-32LE", charset);
  iconv_t encoder = iconv_open("GBK", "UTF-32LE");
  std::string utf32, out;
  Run(decoder, bytes, utf32, std::string_view("?\0\0\0", 4), 1);
  Run(encoder, utf32, out, "?", 4);
  iconv_close(decoder);
  iconv_close(encoder);
  return out;
}

}  // namespace plexaro::reference
