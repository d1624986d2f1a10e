// Resolving a link against the address of the page it was found on, the way a browser
// does (RFC 3986, section 5): strict parsing, "." and ".." segments removed.
#pragma once

#include <string_view>

#include "web/text.h"

namespace plexaro {

// The five components of an address (RFC 3986, appendix B). A component that is absent
// differs from one that is present but empty ("http://h?" has an empty query).
struct AddressParts {
  std::string_view scheme, authority, path, query, fragment;
  bool hasScheme = false, hasAuthority = false, hasQuery = false, hasFragment = false;
};

AddressParts SplitAddress(std::string_view address);

// The components joined again (RFC 3986, section 5.3).
Text JoinAddress(const AddressParts& parts);

// `path` with its "." and ".." segments applied (RFC 3986, section 5.2.4).
Text RemoveDotSegments(std::string_view path);

// The absolute address `reference` names on a page fetched from `base` (RFC 3986,
// section 5.2.2, strict). A reference with a scheme keeps it and only loses its dot
// segments; an empty reference is the base without its fragment.
Text ResolveAddress(std::string_view base, std::string_view reference);

}  // namespace plexaro
