// Link fixing of any page for a page address, well-formed or not; where an engine's link
// page sends the browser; and resolving a reference against the address.
#include "fuzz_input.h"
#include "quickread/link_fixing.h"
#include "quickread/link_page.h"
#include "web/address_resolution.h"

using namespace plexaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput in(data, size);
  static const std::string_view kAddresses[] = {"http://example.com/a/b/page.html?q=1#top",
                                                "https://example.com",
                                                "https://example.com/",
                                                "http://h:8080/dir/",
                                                "",
                                                "example.com/x",
                                                "https://www.sogou.com/link?url=abc"};
  Text address(in.Flag() ? in.Piece(40) : in.Pick(kAddresses));
  std::string_view reference = in.Piece(40);
  Text page(in.Rest());
  LinkPageTarget(page, address);
  ResolveAddress(address, reference);
  FixLinks(address, page);
  return 0;
}
