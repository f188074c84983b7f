/*
 * Checks parse_semver and to_string against Semantic Versioning 2.0.0 text. Each valid case must
 * parse to the expected major, minor, patch, pre-release and build fields. It must also print back
 * to exactly the input, so the round trip neither loses nor adds characters. Each invalid case
 * must fail with a message that quotes the input in single quotes.
 */
#include "core/config/semver.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vellumo::config {
namespace {

struct ValidCase {
  const char* name;
  std::string text;
  // Fields in order are major, minor, patch, pre-release and build. The cases use an empty string
  // where the text has no such part.
  SemVer expected;
  friend void PrintTo(const ValidCase& c, std::ostream* os) { *os << c.name; }
};

class ValidVersion : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ValidVersion, ParsesAndPrintsBack) {
  const Result<SemVer> parsed = parse_semver(GetParam().text);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  EXPECT_EQ(*parsed, GetParam().expected);
  // Printing must reproduce the input verbatim, so leading zeros allowed in build and alphanumeric
  // identifiers must survive parsing.
  EXPECT_EQ(to_string(*parsed), GetParam().text);
}

// The cases allow leading zeros in build identifiers and in pre-release identifiers that contain
// letters. They also allow hyphens anywhere in identifiers, and numbers up to
// 18446744073709551615, the largest 64-bit unsigned value; one more than that is rejected below.
INSTANTIATE_TEST_SUITE_P(
    SemVer2, ValidVersion,
    ::testing::Values(
        ValidCase{"Release", "1.1.0", {1, 1, 0, "", ""}},
        ValidCase{"AllZero", "0.0.0", {0, 0, 0, "", ""}},
        ValidCase{"MultiDigit", "10.20.300", {10, 20, 300, "", ""}},
        ValidCase{"PreRelease", "1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
        ValidCase{"PreReleaseZero", "1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
        ValidCase{"PreReleaseWithHyphens", "1.0.0-x-y-z.--", {1, 0, 0, "x-y-z.--", ""}},
        ValidCase{"PreReleaseAlnumWithLeadingZero", "1.0.0-0a", {1, 0, 0, "0a", ""}},
        ValidCase{"Build", "1.0.0+20130313144700", {1, 0, 0, "", "20130313144700"}},
        ValidCase{"BuildWithLeadingZero", "1.0.0+001", {1, 0, 0, "", "001"}},
        ValidCase{"PreReleaseAndBuild",
                  "1.0.0-beta+exp.sha.5114f85",
                  {1, 0, 0, "beta", "exp.sha.5114f85"}},
        ValidCase{"HyphenInBuild",
                  "1.0.0+21AF26D3----117B344092BD",
                  {1, 0, 0, "", "21AF26D3----117B344092BD"}},
        ValidCase{
            "LargestNumber", "18446744073709551615.0.0", {18446744073709551615u, 0, 0, "", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

struct InvalidCase {
  const char* name;
  std::string text;
  friend void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.name; }
};

class InvalidVersion : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidVersion, IsAnErrorNamingTheText) {
  const Result<SemVer> parsed = parse_semver(GetParam().text);
  ASSERT_FALSE(parsed.ok());
  // Putting quotes around the text checks that the message names the input exactly, including a
  // trailing space or newline.
  EXPECT_NE(parsed.error().message.find("'" + GetParam().text + "'"), std::string::npos)
      << parsed.error().message;
}

// Rejected forms include any whitespace, a leading v or sign, leading zeros in numeric parts, and
// empty identifiers. They also include characters other than ASCII letters, digits and hyphens,
// and digits outside ASCII.
INSTANTIATE_TEST_SUITE_P(
    SemVer2, InvalidVersion,
    ::testing::Values(
        InvalidCase{"Empty", ""}, InvalidCase{"TwoParts", "1.1"},
        InvalidCase{"FourParts", "1.1.0.0"}, InvalidCase{"EmptyPart", "1..0"},
        InvalidCase{"TrailingDot", "1.1."}, InvalidCase{"LeadingV", "v1.1.0"},
        InvalidCase{"LeadingSpace", " 1.1.0"}, InvalidCase{"TrailingSpace", "1.1.0 "},
        InvalidCase{"TrailingNewline", "1.1.0\n"}, InvalidCase{"LeadingZeroMajor", "01.1.0"},
        InvalidCase{"LeadingZeroMinor", "1.01.0"}, InvalidCase{"LeadingZeroPatch", "1.1.00"},
        InvalidCase{"Sign", "+1.1.0"}, InvalidCase{"Letters", "1.x.0"},
        InvalidCase{"NumberTooLarge", "18446744073709551616.0.0"},
        InvalidCase{"EmptyPreRelease", "1.1.0-"},
        InvalidCase{"EmptyPreReleaseIdentifier", "1.1.0-alpha..1"},
        InvalidCase{"TrailingDotInPreRelease", "1.1.0-alpha."},
        InvalidCase{"LeadingZeroInNumericPreRelease", "1.1.0-alpha.01"},
        InvalidCase{"BadCharInPreRelease", "1.1.0-al_pha"}, InvalidCase{"EmptyBuild", "1.1.0+"},
        InvalidCase{"EmptyBuildIdentifier", "1.1.0+a..b"}, InvalidCase{"SecondPlus", "1.1.0+a+b"},
        InvalidCase{"BadCharInBuild", "1.1.0+a/b"}, InvalidCase{"NonAsciiDigit", "1.1.\xd9\xa1"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumo::config
