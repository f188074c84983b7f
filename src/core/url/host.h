#pragma once
// The host parser: domains, IPv4 and IPv6 addresses, opaque hosts. Internal to the URL parser;
// pure, any thread.

#include <string_view>

#include "core/support/result.h"
#include "core/url/url.h"

namespace vellumo::url {

// Parses the text between the authority's '@' and its port or path. `opaque` is true for URLs
// whose scheme is not special: their hosts are kept as percent-encoded text, not domains.
Result<Host, ParseError> parse_host(std::string_view input, bool opaque);

}  // namespace vellumo::url
