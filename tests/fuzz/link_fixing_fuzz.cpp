// Link fixing of any page for a page address, well-formed or not.
#include "fuzz_input.h"
#include "quickread/link_fixing.h"

using namespace plexaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput in(data, size);
  static const std::string_view kAddresses[] = {"http://example.com/a/b/page.html?q=1#top",
                                                "https://example.com",
                                                "https://example.com/",
                                                "http://h:8080/dir/",
                                                "",
                                                "example.com/x"};
  Text address(in.Flag() ? in.Piece(40) : in.Pick(kAddresses));
  Text page(in.Rest());
  FixLinks(address, page);
  return 0;
}
