#pragma once
// Percent-encoding and -decoding with the URL Standard's encode sets, for the URL parser (and the
// download names taken from a path); pure, any thread.

#include <string>
#include <string_view>

namespace vellumo::url {

// Each set contains the one before it in this list, except that kSpecialQuery adds only "'" to
// kQuery and kFragment branches off kC0Control.
enum class EncodeSet { kC0Control, kFragment, kQuery, kSpecialQuery, kPath, kUserinfo };

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `bytes` to `out`, writing each byte in `set` as "%XX". The input is UTF-8 already, so
// encoding its bytes one by one is the same as UTF-8 percent-encoding its code points.
void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set);

// Replaces each "%XX" (two hex digits) with its byte; other '%' stay as they are.
std::string percent_decode(std::string_view input);

}  // namespace vellumo::url
