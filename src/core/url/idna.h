#pragma once
// Domain to ASCII (UTS #46 through ICU) with the flags a web engine uses for URL hosts. Pure; any
// thread (the ICU converter is shared and immutable).

#include <string>
#include <string_view>

#include "core/support/result.h"
#include "core/url/url.h"

namespace vellumo::url {

// `domain` is the percent-decoded host as UTF-8. Ill-formed UTF-8 fails, as its U+FFFD would.
Result<std::string, ParseError> domain_to_ascii(std::string_view domain);

}  // namespace vellumo::url
