/*
 * Percent-encodes and percent-decodes bytes using the URL Standard's encode sets. All six sets
 * live in one 256-entry table computed at compile time, with one bit per set in each byte's entry.
 * Encoding tests a byte against a set with one load and a mask. Decoding needs no table and
 * accepts hex digits in either case.
 */
#include "core/url/percent_encode.h"

#include <array>

namespace vellumo::url {
namespace {

// One bit per set, so that a byte's membership in every set is a single table load.
constexpr uint8_t bit(EncodeSet set) {
  return uint8_t(1u << static_cast<unsigned>(set));
}

// Bytes outside 0x20..0x7E are in every set. The add() calls then mark printable bytes: space is
// in every set but kC0Control, and '#' is in the query sets and above but not in kFragment.
constexpr std::array<uint8_t, 256> make_table() {
  std::array<uint8_t, 256> table{};
  auto add = [&table](std::string_view chars, uint8_t bits) {
    for (char c : chars) {
      table[static_cast<unsigned char>(c)] |= bits;
    }
  };
  const uint8_t all = bit(EncodeSet::kC0Control) | bit(EncodeSet::kFragment) |
                      bit(EncodeSet::kQuery) | bit(EncodeSet::kSpecialQuery) |
                      bit(EncodeSet::kPath) | bit(EncodeSet::kUserinfo);
  for (unsigned b = 0; b < 256; ++b) {
    if (b < 0x20 || b > 0x7E) {
      table[b] = all;
    }
  }
  const uint8_t query_up = bit(EncodeSet::kQuery) | bit(EncodeSet::kSpecialQuery) |
                           bit(EncodeSet::kPath) | bit(EncodeSet::kUserinfo);
  add(" \"<>", bit(EncodeSet::kFragment) | query_up);
  add("`", bit(EncodeSet::kFragment));
  add("#", query_up);
  add("'", bit(EncodeSet::kSpecialQuery));
  add("?^`{}", bit(EncodeSet::kPath) | bit(EncodeSet::kUserinfo));
  add("/:;=@[\\]|", bit(EncodeSet::kUserinfo));
  return table;
}

constexpr std::array<uint8_t, 256> kTable = make_table();

int hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
  return (kTable[byte] & bit(set)) != 0;
}

void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Encoded bytes use upper-case hex, so byte 0xE9 becomes "%E9".
  const uint8_t mask = bit(set);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (kTable[b] & mask) {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += c;
    }
  }
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (size_t i = 0; i < input.size(); ++i) {
    // Decodes only a '%' followed by two hex digits: "%41" becomes "A", while "%4" and "%zz" are
    // copied unchanged.
    if (input[i] == '%' && i + 2 < input.size() && hex_value(input[i + 1]) >= 0 &&
        hex_value(input[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2]));
      i += 2;
    } else {
      out += input[i];
    }
  }
  return out;
}

}  // namespace vellumo::url
