// The result parser on any page: the blocks, then each block's hit as every data source
// reads it.
#include "core/result_parser.h"
#include "fuzz_input.h"

using namespace plexaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput in(data, size);
  Text keyword(in.Piece(8));
  bool inTitle = in.Flag(), complete = in.Flag();
  std::string_view page = in.Rest();

  ResultParser parser;
  parser.PrepareCycle();
  long count = parser.FindResultBlocks(page);
  for (int source = kGeneralWeb; source <= kWeChat; ++source) {
    MonitorConfig config;
    config.dataSource = source;
    config.keywordInTitle = inTitle;
    config.completeMatch = complete;
    for (long k = 1; k <= count; ++k) parser.ParseHit(k, config, keyword);
  }
  ExtractSnuid(page);
  return 0;
}
