// The piece between two markers, forward and in reverse, from any position.
#include "fuzz_input.h"
#include "web/markers.h"

using namespace plexaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput in(data, size);
  std::string_view start = in.Piece(24);
  std::string_view end = in.Piece(24);
  // The signed first byte times 1 to 256 spans -32768 to 32512, so the start position can fall
  // before the source, inside it or far past its end.
  long position = long(int8_t(in.Byte())) * long(1 + in.Byte());
  bool reverse = in.Flag(), keepQuotePairs = in.Flag();
  // Signed bytes let both counts go negative as well as positive.
  long skipAfterStart = long(int8_t(in.Byte())), dropBeforeEnd = long(int8_t(in.Byte()));
  std::string_view source = in.Rest();

  TextBetween(source, start, end, &position, reverse, skipAfterStart, dropBeforeEnd,
              keepQuotePairs);
  // The same pair of markers is also tried with no position or options given.
  TextBetween(source, start, end);
  PairsToQuotes(source);
  return 0;
}
