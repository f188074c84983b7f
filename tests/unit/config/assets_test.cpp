/*
 * Checks the built-in asset table and its lookup. The table holds one compressed entry for the
 * offline page, get_asset decompresses it into a new buffer on each call, and keys are found only
 * by exact match. A small fixture table tests decompression apart from the built-in one, including
 * a broken stream that counts as missing. The last tests pin the content security policy header
 * built from script hashes.
 */
#include "core/config/assets.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "test_files.h"

namespace vellumo::config {
namespace {

TEST(BuiltInAssets, TableHoldsExactlyTheOfflinePage) {
  const std::span<const AssetEntry> entries = asset_entries();
  // Exactly one entry, so adding an asset means changing this count.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].key, "/error.html");
  EXPECT_FALSE(entries[0].stored.empty());
}

TEST(BuiltInAssets, OfflinePageDecompressesToTheSourceFile) {
  // The page is compared byte for byte with its source file, found at the VELLUMO_ERROR_PAGE_PATH
  // path.
  const auto source = testing::read_file(VELLUMO_ERROR_PAGE_PATH);
  ASSERT_TRUE(source.has_value()) << "cannot read " << VELLUMO_ERROR_PAGE_PATH;
  const auto page = get_asset("/error.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(*page, *source);
  // A fixed size, so any change to the page fails here too.
  EXPECT_EQ(page->size(), 1103u);
  // Stored compressed: serving must decompress, not hand out the stored bytes.
  EXPECT_LT(asset_entries()[0].stored.size(), page->size());
}

TEST(BuiltInAssets, EveryCallDecompressesIntoItsOwnBuffer) {
  auto first = get_asset("/error.html");
  const auto second = get_asset("/error.html");
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*first, *second);
  // A caller may change what it got without affecting the next caller.
  (*first)[0] ^= 0xff;
  const auto third = get_asset("/error.html");
  ASSERT_TRUE(third.has_value());
  EXPECT_EQ(*third, *second);
}

struct MissingKeyCase {
  const char* name;
  std::string key;
  friend void PrintTo(const MissingKeyCase& c, std::ostream* os) { *os << c.name; }
};

class MissingKey : public ::testing::TestWithParam<MissingKeyCase> {};

TEST_P(MissingKey, GivesNothing) {
  EXPECT_FALSE(get_asset(GetParam().key).has_value());
}

// Keys match whole and as given: there is no slash trimming, case folding, query or fragment
// stripping, percent decoding, or stopping at a NUL byte.
INSTANTIATE_TEST_SUITE_P(ExactLookupOnly, MissingKey,
                         ::testing::Values(MissingKeyCase{"Empty", ""}, MissingKeyCase{"Root", "/"},
                                           MissingKeyCase{"NoLeadingSlash", "error.html"},
                                           MissingKeyCase{"DoubleSlash", "//error.html"},
                                           MissingKeyCase{"TrailingSlash", "/error.html/"},
                                           MissingKeyCase{"OtherCase", "/Error.html"},
                                           MissingKeyCase{"Prefix", "/error.htm"},
                                           MissingKeyCase{"WithQuery", "/error.html?retry"},
                                           MissingKeyCase{"WithFragment", "/error.html#x"},
                                           MissingKeyCase{"PercentEncoded", "/error%2Ehtml"},
                                           MissingKeyCase{"TrailingNul",
                                                          std::string("/error.html\0", 12)},
                                           MissingKeyCase{"Unknown", "/index.html"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A table of our own, so that a broken stream can sit beside a good one.
class AssetTableFixture : public ::testing::Test {
 protected:
  // brotli -c of the empty input, and of "hi\n".
  static constexpr std::array<std::uint8_t, 1> kEmpty{0x3f};
  static constexpr std::array<std::uint8_t, 7> kHi{0x0f, 0x01, 0x80, 0x68, 0x69, 0x0a, 0x03};
  // The "hi\n" stream cut short.
  static constexpr std::array<std::uint8_t, 4> kTruncated{0x0f, 0x01, 0x80, 0x68};
  // An empty stream, a whole one and a cut one side by side, so a failure in one entry can be told
  // apart from the others.
  const std::array<AssetEntry, 3> table_{
      {{"/empty.txt", kEmpty}, {"/hi.txt", kHi}, {"/broken.html", kTruncated}}};
};

TEST_F(AssetTableFixture, GoodStreamsDecompress) {
  EXPECT_EQ(get_asset(table_, "/hi.txt"), (std::vector<std::uint8_t>{'h', 'i', '\n'}));
  // An empty asset is an asset, not a missing one.
  const auto empty = get_asset(table_, "/empty.txt");
  ASSERT_TRUE(empty.has_value());
  // Success with no bytes, unlike the missing-key cases, which give no value.
  EXPECT_TRUE(empty->empty());
}

TEST_F(AssetTableFixture, BrokenStreamCountsAsMissing) {
  // A stream that ends early gives no value, rather than the bytes decoded so far.
  EXPECT_FALSE(get_asset(table_, "/broken.html").has_value());
}

TEST_F(AssetTableFixture, LookupStaysInTheGivenTable) {
  // The built-in page's key is not found here, so this overload searches only the table it is
  // given.
  EXPECT_FALSE(get_asset(table_, "/error.html").has_value());
}

TEST(AssetCspHashes, NoneForAnyKeySoNoPolicyHeader) {
  EXPECT_TRUE(asset_csp_hashes("/error.html").empty());
  EXPECT_TRUE(asset_csp_hashes("/missing.html").empty());
  // With no hashes there is no header at all, rather than an empty policy.
  EXPECT_EQ(asset_csp_header(asset_csp_hashes("/error.html")), std::nullopt);
}

TEST(AssetCspHeader, AllowsThePageItselfAndEveryHashInOrder) {
  const std::vector<std::string> hashes{"sha256-AAAA", "sha384-BBBB"};
  // The header starts with 'self', then each hash in single quotes, in the given order, separated
  // by spaces.
  EXPECT_EQ(asset_csp_header(hashes), "script-src 'self' 'sha256-AAAA' 'sha384-BBBB'");
}

}  // namespace
}  // namespace vellumo::config
