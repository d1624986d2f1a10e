// The regular-expression object: any pattern and options on any subject, every match and
// group read back, and replacement.
#include "fuzz_input.h"
#include "web/regex.h"

using namespace plexaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput in(data, size);
  std::string_view pattern = in.Piece(48);
  std::string_view replacement = in.Piece(16);
  bool ignoreCase = in.Flag(), multiLine = in.Flag(), global = in.Flag();
  std::string_view subject = in.Rest();

  RegexObject regex;
  if (regex.Create(pattern, ignoreCase, multiLine, global)) {
    long count = regex.Execute(subject);
    long groups = regex.SubMatchCount();
    // Reads up to two indices past the reported match and group counts, so out-of-range requests
    // are tried too; the cap of 64 bounds the work on subjects with many matches.
    for (long m = 0; m <= count + 1 && m < 64; ++m) {
      long position;
      regex.MatchTextAt(m, &position);
      for (long g = 0; g <= groups + 1; ++g) regex.SubMatchTextAt(m, g, &position);
    }
    // The replacement runs on a copy, so the copied object must still hold a usable compiled
    // pattern.
    RegexObject copy = regex;
    copy.ReplaceAll(subject, replacement);
  }
  // Each escaping function's output for the raw pattern is compiled again with only the pattern
  // given, whether or not the first Create succeeded.
  for (auto escape : {RegexObject::EscapeWildcard, RegexObject::EscapeAll,
                      RegexObject::EscapeKeepBar, RegexObject::EscapeKeepGroups}) {
    regex.Create(escape(pattern));
  }
  return 0;
}
