// Spell checking of the page's text fields: typed words that the locale's languages and German do
// not know get the engine's red underline, words they know do not. Seen on screen, as a user sees
// it: the engine tells the page nothing about misspellings.

#include <ostream>
#include <string>
#include <tuple>

#include "client_fixture.h"
#include "harness/deadline.h"

namespace vellumo::e2e {
namespace {

// Two text areas below a band: one for words that must pass, one for words that must not.
constexpr demo::Block kGoodField{40, 60, 900, 70};
constexpr demo::Block kBadField{40, 180, 900, 70};
constexpr demo::Block kEmptySpace{40, 300, 900, 60};

std::string field_css(const demo::Block& b) {
  return "position:absolute;left:" + std::to_string(b.x) + "px;top:" + std::to_string(b.y) +
         "px;width:" + std::to_string(b.width) + "px;height:" + std::to_string(b.height) + "px;";
}

// Each field reports to the service once it holds the whole text meant for it: keys typed into a
// busy client arrive late, and a click into the next field before then would split the text.
std::string field_html(const char* id, const demo::Block& b, const std::string& expected) {
  return std::string("<textarea id=") + id + " data-expected='" + expected + "' style='" +
         field_css(b) + "font:32px sans-serif;border:1px solid #ccc;outline:none;resize:none'" +
         " oninput=\"if (this.value === this.dataset.expected) fetch('" +
         std::string(demo::paths::kReport) + "?kind=" + id + "&result=typed')\"></textarea>";
}

std::string spelling_page(const std::string& known, const std::string& unknown) {
  return "<!doctype html><html><head><meta charset=utf-8><title>Rechtschreibung</title></head>"
         "<body style='margin:0;background:#fff'>"
         "<div style='height:24px;background:" +
         demo::css_hex(demo::colours::kDashboard) + "'></div>" +
         field_html("known", kGoodField, known) + field_html("unknown", kBadField, unknown) +
         "</body></html>";
}

// The engine's misspelling marker is a red line; the text is black on white and the borders grey,
// so strongly red pixels in a field are the marker.
int red_pixels(const Image& image, int page_top, const demo::Block& b) {
  int count = 0;
  for (int y = page_top + b.y; y < page_top + b.y + b.height && y < image.height; ++y) {
    for (int x = b.x; x < b.x + b.width && x < image.width; ++x) {
      const Rgb p = image.at(x, y);
      if (p.r >= 150 && p.g <= 100 && p.b <= 100) {
        ++count;
      }
    }
  }
  return count;
}

struct SpellCase {
  std::string name;
  std::string lang;  // LANG of the client's session
  std::string known;
  std::string unknown;
};

// The case's name in test listings, instead of its bytes.
void PrintTo(const SpellCase& c, std::ostream* out) {
  *out << c.name;
}

class SpellingTest : public ClientTest, public ::testing::WithParamInterface<SpellCase> {
 protected:
  void configure_session(SessionOptions& options) override {
    options.extra_env.push_back("LANG=" + GetParam().lang);
  }
};

TEST_P(SpellingTest, MarksOnlyWordsNoCheckedLanguageKnows) {
  const SpellCase& c = GetParam();
  // The engine checks a word once it is followed by a separator; the trailing space ends the last.
  const std::string known = c.known + " ";
  const std::string unknown = c.unknown + " ";
  service_->set_page_override(std::string(demo::paths::kDashboard), spelling_page(known, unknown));
  ASSERT_NO_FATAL_FAILURE(launch_client());
  auto top = wait_for_page(demo::colours::kDashboard, "loaded");
  ASSERT_TRUE(top) << top.error().message;

  for (const auto& [id, field, text] :
       {std::tuple{"known", kGoodField, known}, std::tuple{"unknown", kBadField, unknown}}) {
    const std::size_t from = service_->requests().size();
    ASSERT_TRUE(click(*session_, window_, field.center_x(), *top + field.center_y()));
    ASSERT_TRUE(type_text(*session_, window_, text));
    ASSERT_EQ(wait_for_report(id, from, nullptr), "typed")
        << "the " << id << " field never held \"" << text << "\"";
  }
  // Away from both fields: no caret or focus drawing left in them.
  ASSERT_TRUE(click(*session_, window_, kEmptySpace.center_x(), *top + kEmptySpace.center_y()));

  int good = -1;
  int bad = -1;
  poll_until(
      [&] {
        auto image = capture_window(*session_, window_, "typed");
        if (!image) {
          return false;
        }
        good = red_pixels(*image, *top, kGoodField);
        bad = red_pixels(*image, *top, kBadField);
        return bad > 0;
      },
      kPageTimeout, std::chrono::milliseconds(250));
  EXPECT_GT(bad, 0) << "no misspelling marked in \"" << c.unknown << "\" (see typed.png)";
  EXPECT_EQ(good, 0) << "a known word marked in \"" << c.known << "\" (see typed.png)";
}

INSTANTIATE_TEST_SUITE_P(
    Languages, SpellingTest,
    ::testing::Values(
        // No language of the user's: German alone.
        SpellCase{"GermanUnderTheCLocale", "C.UTF-8", "ich gehe heute schnell weiter",
                  "ich gehhe heute schnel weitr"},
        SpellCase{"EnglishBesideGerman", "en_US.UTF-8", "the dog plays heute schnell",
                  "the dogg playz heute schnel"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vellumo::e2e
