// The body extractor on any page, in each extraction mode (and one outside them), with
// any markers.
#include "fuzz_input.h"
#include "quickread/bare_text.h"
#include "quickread/body_extractor.h"

using namespace plexaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput in(data, size);
  auto mode = ExtractMode(in.Below(5));
  std::string_view markers = in.Piece(48);
  std::string_view page = in.Rest();

  BodyExtractor extractor;
  extractor.Prepare();
  extractor.Extract(page, mode, markers);
  BareText(page);
  return 0;
}
