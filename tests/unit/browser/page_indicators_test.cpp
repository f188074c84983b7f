/*
 * Checks what the browser shows around a page: the fraction of the load line, the text for a
 * hovered link, the zoom percent and whether the zoom bubble appears. Each is a table of named
 * cases run through one function and compared with the expected value. Two plain tests add a very
 * long link address and a walk over every zoom step. An empty optional means nothing is shown.
 */
#include "core/browser/page_indicators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace vellumo::browser {
namespace {

// One load-line case: the engine's loading flag, its progress and the shown address, with the
// expected fraction, or none where no line shows.
struct LineCase {
  std::string name;
  bool loading;
  double progress;
  std::string uri;
  std::optional<double> fraction;
};

class LoadLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(LoadLine, ShowsTheServicesLoadsOnly) {
  const LineCase& c = GetParam();
  EXPECT_EQ(load_line_fraction(c.loading, c.progress, c.uri), c.fraction);
}

// By these cases, the fraction is the progress capped at 1, with a floor of 0.08 for a fresh or
// non-numeric progress. Nothing shows once loading has ended, for the offline page in either
// letter case, for about:blank, or for an empty address. For example, progress 1.7 while loading
// gives 1.0, and NaN gives 0.08.
INSTANTIATE_TEST_SUITE_P(
    Loads, LoadLine,
    ::testing::Values(
        LineCase{"HalfWay", true, 0.5, "http://127.0.0.1:27110/dashboard", 0.5},
        LineCase{"JustStartedShowsASliver", true, 0.0, "https://app.example/dashboard", 0.08},
        LineCase{"DoneButStillLoadingIsFull", true, 1.0, "https://app.example/", 1.0},
        LineCase{"ProgressAboveOneIsFull", true, 1.7, "https://app.example/", 1.0},
        LineCase{"NotANumberIsTheSliver", true, std::nan(""), "https://app.example/", 0.08},
        LineCase{"EndedShowsNothing", false, 0.6, "https://app.example/dashboard", std::nullopt},
        LineCase{"FailedAtHalfShowsNothing", false, 0.5, "https://app.example/", std::nullopt},
        LineCase{"OfflinePage", true, 0.3, "vellumo://localhost/error.html", std::nullopt},
        LineCase{"OfflinePageUpperCase", true, 0.3, "VELLUMO://localhost/error.html", std::nullopt},
        LineCase{"EmptyPage", true, 0.3, "about:blank", std::nullopt},
        LineCase{"NoAddressYet", true, 0.3, "", std::nullopt}),
    [](const auto& info) { return info.param.name; });

// A hovered address and the text expected for it, or none where no link text shows.
struct LinkCase {
  std::string name;
  std::string uri;
  std::optional<std::string> text;
};

class LinkText : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkText, ShowsWhereTheLinkGoes) {
  EXPECT_EQ(hovered_link_text(GetParam().uri), GetParam().text);
}

// The cases require that an empty address and script links in any letter case show nothing, and
// that other addresses show as they are. Percent escapes are decoded only where their bytes form
// readable non-ASCII UTF-8. Invisible, spacing, direction-changing, right-to-left letter, overlong
// and cut-short escapes stay as written. Raw control bytes are escaped, and raw invalid bytes
// become the replacement character.
INSTANTIATE_TEST_SUITE_P(
    Links, LinkText,
    ::testing::Values(
        LinkCase{"NoLink", "", std::nullopt},
        LinkCase{"ServicePageKeepsItsOrigin", "http://127.0.0.1:27110/dashboard/links",
                 "http://127.0.0.1:27110/dashboard/links"},
        LinkCase{"OtherSiteAsItIs", "https://other.example/a?b=c#d",
                 "https://other.example/a?b=c#d"},
        LinkCase{"Mail", "mailto:team@vellumo.example", "mailto:team@vellumo.example"},
        LinkCase{"Phone", "tel:+49301234567", "tel:+49301234567"},
        LinkCase{"Script", "javascript:void(0)", std::nullopt},
        LinkCase{"ScriptUpperCase", "JavaScript:alert(1)", std::nullopt},
        LinkCase{"GermanLettersDecoded", "https://app.example/Gr%C3%B6%C3%9Fe",
                 "https://app.example/Gr\u00f6\u00dfe"},
        LinkCase{"LowerCaseHexDecoded", "https://app.example/%c3%a4", "https://app.example/\u00e4"},
        LinkCase{"CombiningMarkDecoded", "https://app.example/a%CC%88",
                 "https://app.example/a\u0308"},
        LinkCase{"EncodedAsciiStaysEncoded", "https://app.example/a%2Fb%20c%3F",
                 "https://app.example/a%2Fb%20c%3F"},
        LinkCase{"NoBreakSpaceStaysEncoded", "https://app.example/a%C2%A0b",
                 "https://app.example/a%C2%A0b"},
        LinkCase{"RightToLeftOverrideStaysEncoded", "https://app.example/%E2%80%AEfdp.exe",
                 "https://app.example/%E2%80%AEfdp.exe"},
        LinkCase{"ZeroWidthSpaceStaysEncoded", "https://app.example/a%E2%80%8Bb",
                 "https://app.example/a%E2%80%8Bb"},
        LinkCase{"HebrewLetterStaysEncoded", "https://app.example/%D7%90",
                 "https://app.example/%D7%90"},
        LinkCase{"OverlongFormStaysEncoded", "https://app.example/%C0%AF",
                 "https://app.example/%C0%AF"},
        LinkCase{"CutShortSequenceStaysEncoded", "https://app.example/%C3x",
                 "https://app.example/%C3x"},
        LinkCase{"ReadableAfterAnUnreadableOne", "https://app.example/%FF%C3%BC",
                 "https://app.example/%FF\u00fc"},
        LinkCase{"PercentAtTheEnd", "https://app.example/100%", "https://app.example/100%"},
        LinkCase{"ControlsEncoded", std::string("https://app.example/a\nb\x7f"),
                 "https://app.example/a%0Ab%7F"},
        LinkCase{"InvalidUtf8Replaced", std::string("https://app.example/\xff"),
                 "https://app.example/\ufffd"}),
    [](const auto& info) { return info.param.name; });

// A data: link can be megabytes: what goes to the label keeps both ends and is cut on a
// character, never inside one.
TEST(LinkText, AVeryLongAddressKeepsBothEndsAroundAnEllipsis) {
  // The address is 20 bytes, then 10000 bytes of two-byte letters, then 6 bytes, which is far more
  // than the label takes.
  const std::string start = "https://app.example/";
  std::string middle;
  for (int i = 0; i < 5000; ++i)
    middle += "\u00e4";  // two bytes each: an odd cut would split one
  const std::string end = "?end=1";
  const std::optional<std::string> text = hovered_link_text(start + middle + end);
  ASSERT_TRUE(text);
  // At most 2003 bytes, counting the ellipsis, which takes three bytes in UTF-8.
  EXPECT_LE(text->size(), 2003U);
  EXPECT_EQ(text->rfind(start, 0), 0U);
  EXPECT_TRUE(text->ends_with(end));
  const auto cut = text->find("\u2026");
  ASSERT_NE(cut, std::string::npos);
  // Both halves are whole UTF-8: the cut falls between characters.
  for (std::size_t at : {cut, cut + 3}) {
    const auto byte = static_cast<unsigned char>((*text)[at]);
    EXPECT_NE(byte & 0xC0, 0x80) << "a cut inside a character at " << at;
  }
}

struct PercentCase {
  std::string name;
  double level;
  std::string text;
};

class ZoomPercent : public ::testing::TestWithParam<PercentCase> {};

TEST_P(ZoomPercent, IsTheRoundedPercentWithANarrowNoBreakSpace) {
  EXPECT_EQ(zoom_percent_text(GetParam().level), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Levels, ZoomPercent,
                         ::testing::Values(PercentCase{"Default", 1.0, "100\u202F%"},
                                           PercentCase{"OneStepIn", 1.1, "110\u202F%"},
                                           PercentCase{"TwoThirds", 2.0 / 3.0, "67\u202F%"},
                                           PercentCase{"FourThirds", 4.0 / 3.0, "133\u202F%"},
                                           PercentCase{"Smallest", 0.3, "30\u202F%"},
                                           PercentCase{"Largest", 3.0, "300\u202F%"},
                                           PercentCase{"ReadBackFromTheFile", 1.1999,
                                                       "120\u202F%"}),
                         [](const auto& info) { return info.param.name; });

// Every step says a different text: two steps that read alike would look like no change.
TEST(ZoomPercent, EveryStepReadsDifferently) {
  // Starts empty, so the first step only has to give some text. After that, each step is compared
  // with the one just before it, which catches neighbouring steps that round to the same percent.
  std::string previous;
  for (double step : zoom_steps()) {
    const std::string text = zoom_percent_text(step);
    EXPECT_NE(text, previous);
    previous = text;
  }
}

struct BubbleCase {
  std::string name;
  double before;
  ZoomChange change;
  bool shows;
};

class ZoomBubble : public ::testing::TestWithParam<BubbleCase> {};

TEST_P(ZoomBubble, ShowsForEveryRequestButAResetThatChangesNothing) {
  const BubbleCase& c = GetParam();
  // The level after the request comes from changed_zoom. The bubble shows for every request except
  // a reset that leaves the level at the default, even for an in or out request that cannot move
  // past the largest or smallest step. 1.0001 still counts as the default on reset.
  EXPECT_EQ(zoom_bubble_shows(c.before, changed_zoom(c.before, c.change), c.change), c.shows);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ZoomBubble,
    ::testing::Values(BubbleCase{"In", 1.0, ZoomChange::In, true},
                      BubbleCase{"Out", 1.0, ZoomChange::Out, true},
                      BubbleCase{"ResetFromAStep", 1.2, ZoomChange::Reset, true},
                      BubbleCase{"InAtTheLargest", 3.0, ZoomChange::In, true},
                      BubbleCase{"OutAtTheSmallest", 0.3, ZoomChange::Out, true},
                      BubbleCase{"ResetAtTheDefault", 1.0, ZoomChange::Reset, false},
                      BubbleCase{"ResetAtTheDefaultReadBack", 1.0001, ZoomChange::Reset, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vellumo::browser
