// Charset detection and decoding of a body, conversion between charsets, and decoding of
// character references. UTF-8 to GBK, which skips iconv for ordinary text, must give
// exactly what iconv gives.
#include <cstdlib>

#include "fuzz_input.h"
#include "web/charset.h"
#include "web/gbk.h"
#include "web/reference_converter.h"
#include "web/text_helpers.h"

using namespace plexaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput in(data, size);
  static const char* const kCharsets[] = {"UTF-8",      "UTF-16LE", "UTF-16BE", "BIG5",
                                          "BIG5-HKSCS", "GBK",      "GB18030",  "no-such-charset"};
  auto hint = CharsetHint(in.Below(7));
  const char* source = in.Pick(kCharsets);
  const char* target = in.Pick(kCharsets);
  std::string_view body = in.Rest();

  Text decoded = DecodeBody(body, hint);
  MetaCharset(body);
  LooksLikeUtf8(body);
  ConvertCharset(body, source, target);
  DecodeEntities(decoded);
  Text gbk;
  ConvertToGbk(body, "UTF-8", gbk);
  if (gbk != reference::ToGbk(body, "UTF-8")) std::abort();
  return 0;
}
