#pragma once
// UTF-8 well-formedness for the URL parser, which reads its input and percent-decoded hosts as
// UTF-8. Pure, any thread.

#include <string>
#include <string_view>

namespace vellumo::url {

bool is_valid_utf8(std::string_view bytes);

// `bytes` with every ill-formed subsequence replaced by U+FFFD, as the Encoding Standard's UTF-8
// decoder reads it (one U+FFFD per maximal subpart).
std::string replace_invalid_utf8(std::string_view bytes);

}  // namespace vellumo::url
