/*
 * Checks and repairs UTF-8 the way the Encoding Standard's decoder reads it, with one template
 * walker used by both public functions. The walker reports each well-formed sequence by its start
 * and length, and calls a second callback for each ill-formed subpart. is_valid_utf8 stops at the
 * first error. replace_invalid_utf8 copies the good sequences and writes kReplacement for each bad
 * subpart.
 */
#include "core/url/utf8.h"

namespace vellumo::url {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Walks `bytes` with the Encoding Standard's UTF-8 decoder. `on_valid(begin, length)` receives each
// well-formed sequence, `on_invalid()` each ill-formed subpart. Returns false on the first
// ill-formed subpart when `stop_on_error`.
template <class Valid, class Invalid>
bool decode(std::string_view bytes, bool stop_on_error, Valid on_valid, Invalid on_invalid) {
  size_t needed = 0;
  size_t seen = 0;
  size_t start = 0;
  unsigned lower = 0x80;
  unsigned upper = 0xBF;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (needed == 0) {
      start = i;
      if (b <= 0x7F) {
        on_valid(i, 1);
      } else if (b >= 0xC2 && b <= 0xDF) {
        needed = 1;
      } else if (b >= 0xE0 && b <= 0xEF) {
        // The first continuation byte is narrowed: after E0 it must be at least A0, which rejects
        // overlong forms, and after ED at most 9F, which rejects surrogates.
        lower = b == 0xE0 ? 0xA0 : 0x80;
        upper = b == 0xED ? 0x9F : 0xBF;
        needed = 2;
      } else if (b >= 0xF0 && b <= 0xF4) {
        // After F0 the first continuation byte must be at least 90, and after F4 at most 8F.
        lower = b == 0xF0 ? 0x90 : 0x80;
        upper = b == 0xF4 ? 0x8F : 0xBF;
        needed = 3;
      } else {
        if (stop_on_error) {
          return false;
        }
        on_invalid();
      }
      continue;
    }
    if (b < lower || b > upper) {
      if (stop_on_error) {
        return false;
      }
      on_invalid();
      // For example, E2 41 gives one replacement for E2, and 41 is then read again as ASCII.
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      --i;  // the byte starts the next sequence
      continue;
    }
    // Only the first continuation byte has narrowed bounds; the later ones accept 80 to BF.
    lower = 0x80;
    upper = 0xBF;
    if (++seen == needed) {
      on_valid(start, needed + 1);
      needed = seen = 0;
    }
  }
  // A sequence cut off by the end of input counts as one ill-formed subpart.
  if (needed != 0) {
    if (stop_on_error) {
      return false;
    }
    on_invalid();
  }
  return true;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  // Pure ASCII input is valid without running the decoder.
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return decode(
          bytes, true, [](size_t, size_t) {}, [] {});
    }
  }
  return true;
}

std::string replace_invalid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 16);
  decode(
      bytes, false, [&](size_t begin, size_t length) { out.append(bytes.substr(begin, length)); },
      [&] { out.append(kReplacement); });
  return out;
}

}  // namespace vellumo::url
