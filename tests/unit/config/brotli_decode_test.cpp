/*
 * Checks decompress_brotli, which returns an optional byte vector. It holds a value for a complete
 * stream whose output fits the size ceiling, and nothing otherwise. The ceiling defaults to
 * kMaxDecodedSize and is inclusive, as the exact-size cases and the one-over case show together.
 * The rejected cases cover empty input, malformed headers and padding, streams cut short, bytes
 * after a stream's end, and output above the ceiling.
 */
#include "core/config/brotli_decode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vellumo::config {
namespace {

using Bytes = std::vector<std::uint8_t>;

// brotli -c of 100,000 letters "a": fourteen bytes that expand far beyond one output piece.
const Bytes kHundredThousandA{0x5f, 0x9f, 0x86, 0x81, 0x5f, 0x22, 0x2c,
                              0x1e, 0x0b, 0x04, 0xb2, 0xfc, 0x02, 0x00};
// brotli -c of "hi\n".
const Bytes kHi{0x0f, 0x01, 0x80, 0x68, 0x69, 0x0a, 0x03};

// Fourteen input bytes become 100,000 output bytes. Comparing the whole vector shows the output is
// collected in full past any single piece, not cut short or repeated.
TEST(DecompressBrotli, ExpandsFarBeyondOnePiece) {
  const auto out = decompress_brotli(kHundredThousandA);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, Bytes(100000, 'a'));
}

// The one-byte input is a complete stream of nothing. Contrast it with NoBytes below: zero input
// bytes are rejected, while this input gives a value that is empty.
TEST(DecompressBrotli, EmptyStreamGivesEmptyOutput) {
  const auto out = decompress_brotli(Bytes{0x3f});
  ASSERT_TRUE(out.has_value());
  EXPECT_TRUE(out->empty());
}

// A ceiling equal to the decoded size is accepted, both for 100,000 bytes with ceiling 100,000 and
// for kHi's three bytes with ceiling 3. The suite below rejects ceilings of 99,999 and 0.
TEST(DecompressBrotli, OutputExactlyAtTheCeilingIsKept) {
  EXPECT_EQ(decompress_brotli(kHundredThousandA, 100000), Bytes(100000, 'a'));
  EXPECT_EQ(decompress_brotli(kHi, 3), (Bytes{'h', 'i', '\n'}));
}

// Describes one stream that must decode to nothing. max_size stays kMaxDecodedSize unless a case
// lowers it to test the ceiling. PrintTo makes failures show the case name instead of the raw
// bytes.
struct RejectedCase {
  const char* name;
  Bytes stored;
  std::size_t max_size = kMaxDecodedSize;
  friend void PrintTo(const RejectedCase& c, std::ostream* os) { *os << c.name; }
};

class RejectedStream : public ::testing::TestWithParam<RejectedCase> {};

TEST_P(RejectedStream, GivesNothing) {
  EXPECT_FALSE(decompress_brotli(GetParam().stored, GetParam().max_size).has_value());
}

// Takes its argument by value, so the shared constant keeps its bytes. The added zero byte sits
// after a complete stream.
Bytes with_extra_byte(Bytes b) {
  b.push_back(0x00);
  return b;
}

// The lambda names each test after its case, so a failure reads as
// Corrupt/RejectedStream.GivesNothing/NoBytes.
INSTANTIATE_TEST_SUITE_P(
    Corrupt, RejectedStream,
    ::testing::Values(RejectedCase{"NoBytes", {}},
                      // The window-size field holds a reserved value.
                      RejectedCase{"InvalidWindowBits", {0x11}},
                      // A last, empty meta-block followed by non-zero padding bits.
                      RejectedCase{"NonZeroPadding", {0xff, 0xff, 0xff, 0xff}},
                      RejectedCase{"TruncatedAfterHeader", {0x0f, 0x01, 0x80, 0x68}},
                      RejectedCase{"TruncatedLongStream",
                                   Bytes(kHundredThousandA.begin(), kHundredThousandA.end() - 1)},
                      RejectedCase{"BytesAfterTheEnd", with_extra_byte(kHi)},
                      RejectedCase{"BytesAfterAnEmptyStream", {0x3f, 0x3f}},
                      RejectedCase{"OneByteOverTheCeiling", kHundredThousandA, 99999},
                      RejectedCase{"FarOverTheCeiling", kHundredThousandA, 1000},
                      RejectedCase{"ZeroCeiling", kHi, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumo::config
