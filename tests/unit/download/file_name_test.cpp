/*
 * Tests how a download's file name is chosen and varied. download_file_name takes the name from
 * the proposed destination, or else from the address path. When a name is taken, split_file_name
 * and numbered_name put " (n)" before the extension. first_candidate and numbered_name shorten
 * names so that, with the engine's partial-file suffix added, they stay within kNameMax bytes;
 * invalid UTF-8 is replaced before the cut, and cuts fall between characters. last_component and
 * is_single_component keep a name from pointing outside its folder.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/download/file_name.h"
#include "core/url/utf8.h"

namespace vellumo::download {
namespace {

// Makes a case label usable as a gtest name by turning every byte that is not a letter or digit
// into '_'. For example, "two dots" becomes two_dots.
std::string case_name(std::string_view s) {
  std::string out;
  for (char c : s)
    out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return out;
}

// ---- the first and second variant of a taken name ----

struct VariantCase {
  std::string_view name;
  std::string_view file_name;
  std::string_view first;
  std::string_view second;
};

class Variants : public ::testing::TestWithParam<VariantCase> {};

// One split serves both numbers, so each variant depends only on the parts and n.
TEST_P(Variants, NumberGoesBeforeTheExtension) {
  NameParts parts = split_file_name(GetParam().file_name);
  EXPECT_EQ(numbered_name(parts, 1), GetParam().first);
  EXPECT_EQ(numbered_name(parts, 2), GetParam().second);
}

// The extension starts at the last dot, except for a dot at the very start: .profile has none,
// while .config.json splits into .config and .json. A trailing dot keeps an empty extension.
// Invalid bytes are replaced in stem and extension alike.
INSTANTIATE_TEST_SUITE_P(
    Names, Variants,
    ::testing::Values(VariantCase{"plain", "report.pdf", "report (1).pdf", "report (2).pdf"},
                      VariantCase{"two dots", "archive.tar.gz", "archive.tar (1).gz",
                                  "archive.tar (2).gz"},
                      VariantCase{"no dot", "README", "README (1)", "README (2)"},
                      VariantCase{"only a leading dot", ".profile", ".profile (1)", ".profile (2)"},
                      VariantCase{"leading dot and extension", ".config.json", ".config (1).json",
                                  ".config (2).json"},
                      VariantCase{"trailing dot", "notes.", "notes (1).", "notes (2)."},
                      VariantCase{"spaces and umlauts",
                                  "Bericht \xC3\xBC"
                                  "ber M\xC3\xA4rz.txt",
                                  "Bericht \xC3\xBC"
                                  "ber M\xC3\xA4rz (1).txt",
                                  "Bericht \xC3\xBC"
                                  "ber M\xC3\xA4rz (2).txt"},
                      VariantCase{"invalid UTF-8 in the stem", "bad\xFFname.txt",
                                  "bad\xEF\xBF\xBDname (1).txt", "bad\xEF\xBF\xBDname (2).txt"},
                      VariantCase{"invalid UTF-8 in the extension", "a.t\xC3x",
                                  "a (1).t\xEF\xBF\xBDx", "a (2).t\xEF\xBF\xBDx"},
                      VariantCase{"truncated sequence at the end", "x\xE2\x82", "x\xEF\xBF\xBD (1)",
                                  "x\xEF\xBF\xBD (2)"}),
    [](const auto& info) { return case_name(info.param.name); });

// The number is written in full decimal, up to 2147483647, the largest std::int32_t.
TEST(Variants, LargeNumbersAreWrittenInFull) {
  NameParts parts = split_file_name("report.pdf");
  EXPECT_EQ(numbered_name(parts, 1000), "report (1000).pdf");
  EXPECT_EQ(numbered_name(parts, 2147483647), "report (2147483647).pdf");
}

// ---- every candidate fits beside the engine's partial file ----

std::string times(std::string_view text, int n) {
  // Repeats text n times, to build names of an exact byte length.
  std::string out;
  for (int i = 0; i < n; ++i)
    out += text;
  return out;
}

constexpr std::string_view kCjk = "\xE6\x96\x87";  // one character, three bytes
constexpr std::string_view kUmlaut = "\xC3\xA4";   // two bytes
// The replacement character that invalid bytes turn into.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct FitCase {
  std::string name;
  std::string file_name;
  std::int32_t n;  // 0: the first candidate
  std::string expected;
};

class Fits : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fits, WithinTheEntryLimitWithTheEnginesSuffix) {
  const FitCase& c = GetParam();
  const std::string got =
      c.n == 0 ? first_candidate(c.file_name) : numbered_name(split_file_name(c.file_name), c.n);
  EXPECT_EQ(got, c.expected);
  // Candidate bytes plus the suffix's bytes must not exceed kNameMax. Every expected result below
  // is at most 244 bytes, and the longest kept names are exactly 244.
  EXPECT_LE(got.size() + kEnginePartialSuffix.size(), kNameMax);
  // A cut that lands inside a multi-byte character would leave invalid UTF-8 here.
  EXPECT_TRUE(url::is_valid_utf8(got)) << "cut inside a character";
}

// 240 x's plus ".pdf" is 244 bytes and is kept, and one more x is cut off. Adding " (1)" costs 4
// bytes, so the stem drops to 236. For three-byte characters, 82 × 3 + 4 = 250 bytes is cut to 80
// characters. With " (1)" it is cut to 78 characters (242 bytes), since 79 would need 245. When
// the extension alone leaves no room, the number goes at the end and the cut falls inside it: 2 +
// 238 + 4 = 244.
INSTANTIATE_TEST_SUITE_P(
    LongNames, Fits,
    ::testing::Values(
        FitCase{"longest_name_kept", times("x", 240) + ".pdf", 0, times("x", 240) + ".pdf"},
        FitCase{"one_byte_too_long", times("x", 241) + ".pdf", 0, times("x", 240) + ".pdf"},
        FitCase{"variant_of_the_longest_name", times("x", 240) + ".pdf", 1,
                times("x", 236) + " (1).pdf"},
        FitCase{"cjk_title", times(kCjk, 82) + ".pdf", 0, times(kCjk, 80) + ".pdf"},
        FitCase{"cjk_title_variant_cut_between_characters", times(kCjk, 82) + ".pdf", 1,
                times(kCjk, 78) + " (1).pdf"},
        FitCase{"largest_number", times(kCjk, 82) + ".pdf", 2147483647,
                times(kCjk, 75) + " (2147483647).pdf"},
        FitCase{"no_extension", times(kUmlaut, 150), 0, times(kUmlaut, 122)},
        FitCase{"no_extension_variant", times(kUmlaut, 150), 1, times(kUmlaut, 120) + " (1)"},
        FitCase{"invalid_utf8_becomes_text_first", times("\xFF", 250) + ".txt", 0,
                times(kReplacement, 80) + ".txt"},
        FitCase{"extension_leaving_no_room_is_cut_with_the_stem", "a." + times("x", 250), 1,
                "a." + times("x", 238) + " (1)"}),
    [](const auto& info) { return info.param.name; });

// ---- the file name of a download ----

struct DownloadNameCase {
  std::string name;
  std::string proposed;
  std::string path;  // of the address that serves the file
  std::optional<std::string> expected;
};

class DownloadName : public ::testing::TestWithParam<DownloadNameCase> {};

// The path is appended to a fixed https origin, so each case gives only the path and any query.
TEST_P(DownloadName, FromTheProposalElseFromTheAddress) {
  auto u = url::parse("https://app.vellumo.example" + GetParam().path);
  ASSERT_TRUE(u) << GetParam().path;
  // A proposal with a usable last component wins. An empty, root or dot-only proposal falls back
  // to the address path, and nullopt means neither gives a name.
  EXPECT_EQ(download_file_name(GetParam().proposed, *u), GetParam().expected);
}

// From the address, one trailing slash is skipped but two give nothing. Escapes are decoded before
// the last slash is found, so %2F splits, and the query is dropped. Outer dots are stripped, so a
// path of dots alone gives no name.
INSTANTIATE_TEST_SUITE_P(
    Names, DownloadName,
    ::testing::Values(
        DownloadNameCase{"proposed", "/home/u/Downloads/report.pdf", "/files/x", "report.pdf"},
        DownloadNameCase{"three_dots_and_more_is_a_name", "a...", "/files/x", "a..."},
        DownloadNameCase{"nameless", "", "/files/nameless", "nameless"},
        DownloadNameCase{"two_dots", "..", "/files/dots", "dots"},
        DownloadNameCase{"four_dots", "....", "/files/dots", "dots"},
        DownloadNameCase{"one_dot", ".", "/files/dots", "dots"},
        DownloadNameCase{"ends_in_dot_dot", "/tmp/x/..", "/files/dots", "dots"},
        DownloadNameCase{"root", "/", "/files/dots", "dots"},
        DownloadNameCase{"one_trailing_slash_skipped", "", "/files/", "files"},
        DownloadNameCase{"two_trailing_slashes", "", "/files//", std::nullopt},
        DownloadNameCase{"root_address", "", "/", std::nullopt},
        DownloadNameCase{"address_of_dots", "", "/files/%2E%2E%2E", std::nullopt},
        DownloadNameCase{"outer_dots_dropped", "", "/files/.hidden.", "hidden"},
        DownloadNameCase{"percent_decoded", "", "/files/r%C3%A4%20x.pdf?a=b", "r\xC3\xA4 x.pdf"},
        DownloadNameCase{"encoded_slash", "", "/files/a%2Fb", "b"},
        DownloadNameCase{"invalid_utf8", "", "/files/bad%FF", "bad\xEF\xBF\xBD"}),
    [](const auto& info) { return info.param.name; });

// ---- the file name of a proposed destination ----

struct ComponentCase {
  std::string_view name;
  std::string_view path;
  std::optional<std::string_view> expected;
};

class LastComponent : public ::testing::TestWithParam<ComponentCase> {};

// A case without an expected value requires that no component is returned.
TEST_P(LastComponent, OfTheProposedDestination) {
  auto got = last_component(GetParam().path);
  if (GetParam().expected) {
    ASSERT_TRUE(got) << GetParam().path;
    EXPECT_EQ(*got, *GetParam().expected);
  } else {
    EXPECT_FALSE(got) << "got " << *got;
  }
}

// Trailing slashes and a final "." step back to the component before them. A final ".." gives
// nothing rather than its parent, while an earlier ".." does not matter.
INSTANTIATE_TEST_SUITE_P(
    Paths, LastComponent,
    ::testing::Values(ComponentCase{"absolute", "/home/u/Downloads/report.pdf", "report.pdf"},
                      ComponentCase{"bare name", "report.pdf", "report.pdf"},
                      ComponentCase{"trailing slash", "/tmp/dir/", "dir"},
                      ComponentCase{"trailing dot component", "/tmp/a.txt/.", "a.txt"},
                      ComponentCase{"root", "/", std::nullopt},
                      ComponentCase{"slashes only", "///", std::nullopt},
                      ComponentCase{"empty", "", std::nullopt},
                      ComponentCase{"ends in dot-dot", "/tmp/a/..", std::nullopt},
                      ComponentCase{"dot-dot alone", "..", std::nullopt},
                      ComponentCase{"dot alone", ".", std::nullopt},
                      ComponentCase{"dot-dot inside", "/tmp/../x.txt", "x.txt"}),
    [](const auto& info) { return case_name(info.param.name); });

TEST(SingleComponent, RefusesWhatCouldLeaveTheFolder) {
  EXPECT_TRUE(is_single_component("report.pdf"));
  EXPECT_TRUE(is_single_component(".profile"));
  EXPECT_TRUE(is_single_component("..."));
  EXPECT_FALSE(is_single_component(""));
  EXPECT_FALSE(is_single_component("."));
  EXPECT_FALSE(is_single_component(".."));
  EXPECT_FALSE(is_single_component("../x"));
  EXPECT_FALSE(is_single_component("/etc/passwd"));
  // The explicit length keeps the NUL inside the view; a plain literal would stop at it and test
  // just "a".
  EXPECT_FALSE(is_single_component(std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace vellumo::download
