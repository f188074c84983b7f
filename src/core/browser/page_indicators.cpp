#include "core/browser/page_indicators.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>

#include "core/policy/link_class.h"
#include "core/support/ascii.h"
#include "core/url/utf8.h"

namespace vellumo::browser {
namespace {

// The engine's first progress report comes late on a slow server: without a floor the line would
// stay invisible for as long as the person waits the most.
constexpr double kLeastLine = 0.08;

// Far more than any label is wide; what is longer is cut before the toolkit has to measure it (a
// data: address can be megabytes).
constexpr std::size_t kLongestLinkText = 2000;

constexpr std::string_view kEllipsis = "\u2026";

std::string_view scheme_of(std::string_view uri) {
  const auto colon = uri.find(':');
  return colon == std::string_view::npos ? std::string_view{} : uri.substr(0, colon);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The byte of a "%XX" at `at`, if there is one.
std::optional<unsigned char> encoded_byte(std::string_view text, std::size_t at) {
  if (at + 2 >= text.size() || text[at] != '%')
    return std::nullopt;
  const int high = hex_value(text[at + 1]);
  const int low = hex_value(text[at + 2]);
  if (high < 0 || low < 0)
    return std::nullopt;
  return static_cast<unsigned char>(high * 16 + low);
}

// A character that reads as itself wherever it stands: a letter, mark or digit of a
// left-to-right script. Right-to-left letters would reorder the address around them, and
// invisible ones would hide a difference.
bool shows_as_itself(UChar32 c) {
  if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
    return false;
  const auto category = U_GET_GC_MASK(c);
  if ((category & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) == 0)
    return false;
  const UCharDirection direction = u_charDirection(c);
  return direction == U_LEFT_TO_RIGHT || direction == U_DIR_NON_SPACING_MARK;
}

// `text` with every percent-encoded UTF-8 character that shows as itself decoded; every other
// escape is left as it is.
std::string decode_readable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::optional<unsigned char> lead = encoded_byte(text, i);
    if (!lead || *lead < 0x80) {
      out += text[i];
      ++i;
      continue;
    }
    const int length = U8_COUNT_TRAIL_BYTES(*lead) + 1;
    std::string bytes(1, static_cast<char>(*lead));
    for (int k = 1; k < length; ++k) {
      std::optional<unsigned char> next = encoded_byte(text, i + 3 * std::size_t(k));
      if (!next)
        break;
      bytes += static_cast<char>(*next);
    }
    if (length > 1 && static_cast<int>(bytes.size()) == length && url::is_valid_utf8(bytes)) {
      std::int32_t at = 0;
      UChar32 c = 0;
      U8_NEXT(bytes.data(), at, static_cast<std::int32_t>(bytes.size()), c);
      if (c >= 0 && shows_as_itself(c)) {
        out += bytes;
        i += 3 * bytes.size();
        continue;
      }
    }
    // Not one readable character: this escape stays, and the next one is looked at on its own.
    out.append(text.substr(i, 3));
    i += 3;
  }
  return out;
}

// Control bytes have no place in an address the engine serialised; should one come, it is shown
// encoded rather than breaking the line.
std::string encode_controls(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

// The start of the UTF-8 character that `at` falls in.
std::size_t character_start(std::string_view text, std::size_t at) {
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
    --at;
  return at;
}

std::string shortened(std::string text) {
  if (text.size() <= kLongestLinkText)
    return text;
  const std::size_t keep = kLongestLinkText / 2;
  const std::size_t head = character_start(text, keep);
  const std::size_t tail = character_start(text, text.size() - keep);
  return text.substr(0, head) + std::string(kEllipsis) + text.substr(tail);
}

}  // namespace

std::optional<double> load_line_fraction(bool loading, double progress, std::string_view uri) {
  if (!loading)
    return std::nullopt;
  const std::string scheme = ascii_lower(scheme_of(uri));
  if (uri.empty() || scheme == policy::kAssetScheme || scheme == "about")
    return std::nullopt;
  if (!std::isfinite(progress))
    progress = 0;
  return std::clamp(progress, kLeastLine, 1.0);
}

std::optional<std::string> hovered_link_text(std::string_view uri) {
  if (uri.empty())
    return std::nullopt;
  // A script is no place the link goes to; its text says nothing a person could check.
  if (ascii_lower(scheme_of(uri)) == "javascript")
    return std::nullopt;
  return shortened(decode_readable(encode_controls(url::replace_invalid_utf8(uri))));
}

std::string zoom_percent_text(double level) {
  const long percent = std::lround(level * 100);
  return std::to_string(percent) + "\u202F%";
}

bool zoom_bubble_shows(double before, double after, ZoomChange change) {
  // The same tolerance as the steps': a level read back from the file may differ in its last
  // digits from the step it is.
  constexpr double kSameLevel = 0.005;
  if (std::fabs(after - before) > kSameLevel)
    return true;
  return change != ZoomChange::Reset;
}

}  // namespace vellumo::browser
