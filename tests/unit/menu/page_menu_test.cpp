// The entries of a page's menu: what stays, under which label, and where separators remain.

#include "core/menu/page_menu.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vellumo::menu {
namespace {

using A = PageMenuAction;

// A kept entry by index, with the client's label or the engine's ("").
struct Kept {
  std::size_t from;
  std::string label;
};

struct Case {
  const char* name;
  std::vector<A> engine;
  bool developer_tools;
  std::vector<Kept> expected;
};

// Reduces page_menu's entries to index and label, turning an absent label into "", so they compare
// directly against the table.
std::vector<Kept> kept(const std::vector<PageMenuEntry>& entries) {
  std::vector<Kept> out;
  for (const auto& e : entries)
    out.push_back({e.from, e.label.value_or("")});
  return out;
}

// operator== and PrintTo let EXPECT_EQ compare vectors of Kept and print both sides on a mismatch.
bool operator==(const Kept& a, const Kept& b) {
  return a.from == b.from && a.label == b.label;
}

void PrintTo(const Kept& k, std::ostream* os) {
  *os << "{" << k.from << ", \"" << k.label << "\"}";
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class PageMenuTest : public ::testing::TestWithParam<Case> {};

TEST_P(PageMenuTest, KeepsAndLabelsTheEntries) {
  const Case& c = GetParam();
  EXPECT_EQ(kept(page_menu(c.engine, c.developer_tools)), c.expected);
}

// Each case gives the engine's actions in order, whether developer tools are on, and the surviving
// entries by engine index. Each label is split right after an escape because a hex escape consumes
// every hex digit that follows, and "ffnen" starts with two. In the separator case, of seven
// entries only 1, 4 and 5 remain: leading and trailing separators go, and the pair around the
// removed Unknown collapses into one.
const Case kCases[] = {
    {"LinkMenuOffersAWindowAndTheDownloadRules",
     {A::OpenLink, A::OpenLinkInNewWindow, A::DownloadLink, A::CopyLink},
     false,
     {{0, ""},
      {1,
       "Link in neuem Fenster \xC3\xB6"
       "ffnen"},
      {2, "Verlinkte Datei herunterladen"},
      {3, ""}}},
    {"ImageFrameAndMediaWindowsAreWindows",
     {A::OpenImageInNewWindow, A::OpenFrameInNewWindow, A::OpenVideoInNewWindow,
      A::OpenAudioInNewWindow},
     false,
     {{0,
       "Bild in neuem Fenster \xC3\xB6"
       "ffnen"},
      {1,
       "Rahmen in neuem Fenster \xC3\xB6"
       "ffnen"},
      {2,
       "Video in neuem Fenster \xC3\xB6"
       "ffnen"},
      {3,
       "Audio in neuem Fenster \xC3\xB6"
       "ffnen"}}},
    {"MediaDownloadsKeepTheirPlace",
     {A::DownloadImage, A::CopyImage, A::CopyImageAddress, A::DownloadVideo, A::DownloadAudio},
     false,
     {{0, "Bild herunterladen"},
      {1, ""},
      {2, ""},
      {3, "Video herunterladen"},
      {4, "Audio herunterladen"}}},
    {"InspectElementGoesWithoutDeveloperTools",
     {A::GoBack, A::Reload, A::Separator, A::InspectElement},
     false,
     {{0, ""}, {1, ""}}},
    {"InspectElementStaysWithDeveloperTools",
     {A::GoBack, A::Reload, A::Separator, A::InspectElement},
     true,
     {{0, ""}, {1, ""}, {2, ""}, {3, ""}}},
    {"UnknownAndCustomEntriesGo", {A::Unknown, A::Editing, A::Custom}, false, {{1, ""}}},
    {"SeparatorsCollapseAroundRemovedEntries",
     {A::Separator, A::Editing, A::Separator, A::Unknown, A::Separator, A::Editing, A::Separator},
     false,
     {{1, ""}, {4, ""}, {5, ""}}},
    {"NothingLeftMeansNoEntries", {A::Separator, A::InspectElement, A::Separator}, false, {}},
};

// ValuesIn walks the kCases array; each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Entries, PageMenuTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumo::menu
