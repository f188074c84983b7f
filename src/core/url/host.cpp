/*
 * Parses a URL's host text into a bracketed IPv6 address, an opaque percent-encoded name, an IPv4
 * address, or a lowercase ASCII domain. parse_host chooses the path. Brackets go to parse_ipv6,
 * and non-special schemes keep the text as opaque. Otherwise the text is percent-decoded,
 * converted by domain_to_ascii and checked for forbidden bytes. It goes to parse_ipv4 only when
 * its last label looks numeric. Each failure is returned as a ParseError.
 */
#include "core/url/host.h"

#include <optional>

#include "core/url/idna.h"
#include "core/url/percent_encode.h"

namespace vellumo::url {
namespace {

// These bytes may not appear in any host; opaque hosts are checked against this set alone.
bool is_forbidden_host_byte(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// Domains also refuse C0 controls, '%' and DEL, checked after decoding and conversion, so a
// decoded "%25" fails.
bool is_forbidden_domain_byte(unsigned char c) {
  return is_forbidden_host_byte(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// Returns -1 for anything that is not a digit of `radix`: '9' and 'a' both fail in octal.
int digit_value(char c, int radix) {
  int v = -1;
  if (c >= '0' && c <= '9') {
    v = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    v = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    v = c - 'A' + 10;
  }
  return v < radix ? v : -1;
}

// Large enough that any clamped value fails every range check of the IPv4 parser.
constexpr uint64_t kIpv4Clamp = uint64_t{1} << 40;

// One dot-separated part: decimal, "0x" hex or leading-zero octal. Values beyond 2^32 are clamped,
// which keeps thousands of digits from overflowing without changing any outcome.
std::optional<uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) {
    return std::nullopt;
  }
  // "0x1F" reads as 31 and "010" as 8, while a lone "0" stays decimal. A bare "0x" leaves an empty
  // part whose loop does nothing, giving 0.
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  uint64_t value = 0;
  for (char c : part) {
    const int d = digit_value(c, radix);
    if (d < 0) {
      return std::nullopt;
    }
    value = value * radix + d;
    if (value > kIpv4Clamp) {
      value = kIpv4Clamp;
    }
  }
  return value;
}

// A single trailing dot is ignored, so "1.2.3.4." yields "4".
std::string_view last_label(std::string_view domain) {
  if (!domain.empty() && domain.back() == '.') {
    domain.remove_suffix(1);
  }
  const size_t dot = domain.rfind('.');
  return dot == std::string_view::npos ? domain : domain.substr(dot + 1);
}

bool ends_in_a_number(std::string_view domain) {
  if (domain.empty()) {
    return false;
  }
  const std::string_view last = last_label(domain);
  if (last.empty()) {
    return false;
  }
  bool all_digits = true;
  for (char c : last) {
    all_digits = all_digits && c >= '0' && c <= '9';
  }
  // A decimal label counts however large, and any other label only if it parses as a number. So
  // "foo.09" goes to the IPv4 parser, where "09" fails as octal, while "example.com" stays a
  // domain.
  return all_digits || parse_ipv4_number(last).has_value();
}

Result<uint32_t, ParseError> parse_ipv4(std::string_view input) {
  if (!input.empty() && input.back() == '.') {
    input.remove_suffix(1);  // a single trailing dot is allowed
  }
  // At most four parts. A fifth fails at the count check before it is parsed, and the loop always
  // stores at least one part.
  uint64_t numbers[4] = {};
  size_t count = 0;
  size_t start = 0;
  while (true) {
    const size_t dot = input.find('.', start);
    const std::string_view part =
        input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (count == 4) {
      return fail(ParseError::kInvalidIpv4);
    }
    const auto n = parse_ipv4_number(part);
    if (!n) {
      return fail(ParseError::kInvalidIpv4);
    }
    numbers[count++] = *n;
    if (dot == std::string_view::npos) {
      break;
    }
    start = dot + 1;
  }
  for (size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) {
      return fail(ParseError::kInvalidIpv4);
    }
  }
  // The last part fills the bytes the others leave and must be below 2^(8*(5-count)). With two
  // parts the bound is 2^24, so "1.65536" gives 0x01010000.
  if (numbers[count - 1] >= (uint64_t{1} << (8 * (5 - count)))) {
    return fail(ParseError::kInvalidIpv4);
  }
  uint64_t address = numbers[count - 1];
  for (size_t i = 0; i + 1 < count; ++i) {
    // Earlier parts, each at most 255, fill bytes from the top: part i moves left by 8*(3-i).
    address += numbers[i] << (8 * (3 - i));
  }
  return static_cast<uint32_t>(address);
}

Result<std::array<uint16_t, 8>, ParseError> parse_ipv6(std::string_view input) {
  std::array<uint16_t, 8> address{};
  size_t piece = 0;
  std::optional<size_t> compress;
  size_t p = 0;
  auto at = [&](size_t i) -> int {
    return i < input.size() ? static_cast<unsigned char>(input[i]) : -1;
  };
  const auto bad = fail(ParseError::kInvalidIpv6);

  // A leading single colon fails; "::" sets the compression point before any piece is read.
  if (at(p) == ':') {
    if (at(p + 1) != ':') {
      return bad;
    }
    p += 2;
    compress = ++piece;
  }
  while (at(p) != -1) {
    if (piece == 8) {
      return bad;
    }
    // Here a ':' is the second colon of "::", the first having been consumed after the preceding
    // piece; a second "::" fails.
    if (at(p) == ':') {
      if (compress) {
        return bad;
      }
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    size_t length = 0;
    // At most four hex digits per piece; a fifth digit then fails the separator check below.
    while (length < 4 && at(p) != -1 && digit_value(static_cast<char>(at(p)), 16) >= 0) {
      value = value * 16 + digit_value(static_cast<char>(at(p)), 16);
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      // An IPv4 address in the last two pieces.
      if (length == 0) {
        return bad;
      }
      p -= length;
      if (piece > 6) {
        return bad;
      }
      int numbers_seen = 0;
      while (at(p) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return bad;
          }
        }
        if (at(p) < '0' || at(p) > '9') {
          return bad;
        }
        while (at(p) >= '0' && at(p) <= '9') {
          const int number = at(p) - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return bad;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) {
            return bad;
          }
          ++p;
        }
        address[piece] = static_cast<uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) {
          ++piece;
        }
      }
      // Exactly four decimal numbers, and nothing may follow them.
      if (numbers_seen != 4) {
        return bad;
      }
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A piece followed by a lone trailing ':' fails.
      if (at(p) == -1) {
        return bad;
      }
    } else if (at(p) != -1) {
      return bad;
    }
    address[piece++] = static_cast<uint16_t>(value);
  }
  if (compress) {
    // Pieces after the compression point move to the end. For "1::2", slots hold [1,0,2,...] with
    // compress 2 and piece 3. One swap moves the 2 to slot 7, giving 1:0:0:0:0:0:0:2.
    size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return bad;
  }
  return address;
}

Result<Host, ParseError> parse_opaque_host(std::string_view input) {
  for (char c : input) {
    if (is_forbidden_host_byte(static_cast<unsigned char>(c))) {
      return fail(ParseError::kInvalidHost);
    }
  }
  Host host;
  // Forbidden bytes were checked first; an empty input returns a Host left as default-constructed.
  if (input.empty()) {
    return host;
  }
  host.kind = HostKind::kOpaque;
  append_percent_encoded(host.name, input, EncodeSet::kC0Control);
  return host;
}

}  // namespace

Result<Host, ParseError> parse_host(std::string_view input, bool opaque) {
  // A bracketed host is always parsed as IPv6, even when `opaque` is true.
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') {
      return fail(ParseError::kInvalidIpv6);
    }
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) {
      return fail(address.error());
    }
    Host host;
    host.kind = HostKind::kIpv6;
    host.ipv6 = *address;
    return host;
  }
  if (opaque) {
    return parse_opaque_host(input);
  }
  // Percent-decoding comes before IDNA, so "ex%41mple.com" becomes "example.com".
  auto ascii = domain_to_ascii(percent_decode(input));
  if (!ascii) {
    return fail(ascii.error());
  }
  for (char c : *ascii) {
    if (is_forbidden_domain_byte(static_cast<unsigned char>(c))) {
      return fail(ParseError::kInvalidHost);
    }
  }
  Host host;
  if (ends_in_a_number(*ascii)) {
    auto address = parse_ipv4(*ascii);
    if (!address) {
      return fail(address.error());
    }
    host.kind = HostKind::kIpv4;
    host.ipv4 = *address;
    return host;
  }
  host.kind = HostKind::kDomain;
  host.name = std::move(ascii).value();
  return host;
}

}  // namespace vellumo::url
