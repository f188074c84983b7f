// The indicators over the page area, seen from outside: the loading line in screenshots of the
// window, the hovered link's target and the zoom bubble as a screen reader finds them on the
// session's accessibility bus (what is showing, with its box in the window), the zoom itself in
// the viewport size the page reports.

#include <chrono>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "accessibility_bus.h"
#include "client_fixture.h"
#include "harness/deadline.h"

#ifndef VELLUMO_E2E_A11Y_SHOWING
#error "VELLUMO_E2E_A11Y_SHOWING must name the script that prints what is showing"
#endif

namespace vellumo::e2e {
namespace {

using namespace std::chrono_literals;

const std::string kSize(demo::report_kinds::kSize);
// The bubble goes by itself 2.5 s after the last change; this is only the deadline of the wait.
constexpr auto kBubbleGoneDeadline = 15s;

// One showing object of the client: role, name, own text and its box in its window.
struct Shown {
  std::string role;
  std::string name;
  std::string text;
  int x = -1;
  int y = -1;
  int width = -1;
  int height = -1;
};

std::vector<Shown> parse_shown(const std::string& out) {
  std::vector<Shown> shown;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> f;
    std::istringstream parts(line);
    std::string field;
    while (std::getline(parts, field, '\t'))
      f.push_back(field);
    if (f.size() == 6)  // an empty own text leaves no field between two tabs to read back
      f.insert(f.begin() + 2, "");
    if (f.size() != 7)
      continue;
    shown.push_back(
        {f[0], f[1], f[2], std::stoi(f[3]), std::stoi(f[4]), std::stoi(f[5]), std::stoi(f[6])});
  }
  return shown;
}

// A label, whatever the toolkit calls its role, shows `text` as its own text or as its name.
const Shown* find_text(const std::vector<Shown>& shown, const std::string& text) {
  for (const Shown& s : shown) {
    if (s.role == "label" && (s.text == text || s.name == text))
      return &s;
  }
  return nullptr;
}

const Shown* find_named(const std::vector<Shown>& shown, const std::string& role,
                        const std::string& name) {
  for (const Shown& s : shown) {
    if (s.role == role && s.name == name)
      return &s;
  }
  return nullptr;
}

// The link's address as the page writes it and as the client shows it: the letters of the
// encoded path read as letters, the rest as it is.
const std::string kLinkPath = "/dashboard/Gr%C3%B6%C3%9Fe?liste=1";
const std::string kLinkShown = "/dashboard/Gr\u00f6\u00dfe?liste=1";

// A page of the service's own, in the dashboard's colour, with one large link, a block that is
// no link, and the viewport's size reported at its load and at every change of it (a zoom step
// changes the size in CSS pixels).
const demo::Block kLinkBlock{20, 100, 600, 80};
const demo::Block kPlainBlock{20, 240, 600, 80};

std::string page_html() {
  const std::string report = std::string(demo::paths::kReport) + "?kind=" + kSize;
  auto block = [](const demo::Block& b) {
    return "position:absolute;left:" + std::to_string(b.x) + "px;top:" + std::to_string(b.y) +
           "px;width:" + std::to_string(b.width) + "px;height:" + std::to_string(b.height) +
           "px;background:#fff;display:block";
  };
  return "<!doctype html><html lang=de><head><meta charset=utf-8><title>Anzeigen</title></head>"
         "<body style='margin:0;background:" +
         demo::css_hex(demo::colours::kBackground) +
         "'><div style='height:80px;background:" + demo::css_hex(demo::colours::kDashboard) +
         "'></div><a id=link style='" + block(kLinkBlock) + "' href='" + kLinkPath +
         "'>Größe</a><div style='" + block(kPlainBlock) +
         "'>Kein Link</div><script>const report = () => fetch('" + report +
         "&result=' + innerWidth + 'x' + innerHeight);"
         "addEventListener('load', report); addEventListener('resize', report);</script>"
         "</body></html>";
}

class PageOverlaysTest : public ClientTest {
 protected:
  // The session's default keeps GTK off any accessibility bus; here it is how the client is seen.
  void configure_session(SessionOptions& options) override {
    options.extra_env.push_back("GTK_A11Y");
    options.extra_env.push_back("NO_AT_BRIDGE");
  }

  // The client on the session's accessibility bus, on the page of page_html(); its top on screen.
  void launch_on_page() {
    auto address = start_accessibility_bus(*session_);
    ASSERT_TRUE(address) << address.error().message;
    service_->set_page_override(std::string(demo::paths::kDashboard), page_html());
    from_ = service_->requests().size();
    ASSERT_NO_FATAL_FAILURE(launch_client({"AT_SPI_BUS_ADDRESS=" + *address}));
    auto top = wait_for_page(demo::colours::kDashboard, "page");
    ASSERT_TRUE(top) << top.error().message;
    top_ = *top;
  }

  std::vector<Shown> showing() {
    auto run = session_->run({kPython, VELLUMO_E2E_A11Y_SHOWING, application_id()});
    last_walk_ = run ? run->out + run->err : run.error().message;
    if (!run || !run->status.exited_with(0))
      return {};
    return parse_shown(run->out);
  }

  // Walks until `done` holds for what shows, or the deadline; the last walk is kept as NAME.txt.
  template <class Done>
  bool walk_until(Done&& done, std::chrono::milliseconds timeout, const std::string& name) {
    const bool ok = poll_until([&] { return done(showing()); }, timeout, 250ms);
    std::ofstream(session_->artifacts() / (name + ".txt")) << last_walk_;
    return ok;
  }

  void hover(int x, int y) {
    auto moved = session_->run({"xdotool", "mousemove", "--window", std::to_string(window_),
                                std::to_string(x), std::to_string(y)});
    ASSERT_TRUE(moved && moved->status.exited_with(0)) << "xdotool could not move the pointer";
  }

  std::optional<int> next_width() {
    std::optional<std::string> size = wait_for_report(kSize, from_, &from_);
    if (!size || size->find('x') == std::string::npos)
      return std::nullopt;
    return std::stoi(size->substr(0, size->find('x')));
  }

  // Waits for the page to report a width within a pixel of `width`.
  bool wait_for_width(double width) {
    return poll_until(
        [&] {
          while (auto next = next_width()) {
            if (std::fabs(*next - width) <= 1.5)
              return true;
          }
          return false;
        },
        kPageTimeout, 100ms);
  }

  // The paths of the requests since index `from`, for a failure's message.
  std::string paths_since(std::size_t from) const {
    std::string out;
    const std::vector<demo::RecordedRequest> requests = service_->requests();
    for (std::size_t i = from; i < requests.size(); ++i)
      out += " " + requests[i].method + " " + requests[i].path;
    return out.empty() ? " nothing" : out;
  }

  std::size_t from_ = 0;
  int top_ = 0;
  std::string last_walk_;
};

// While the main frame loads a slow page, a line lies over the top of the page area, over the
// page that still shows, which stays where it was (the line takes no row of its own); it goes
// when the new page has loaded, and that page starts where the old one did.
TEST_F(PageOverlaysTest, LoadingLineLiesOverThePageWhileItLoadsAndGoesAfterwards) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  auto top = wait_for_page(demo::colours::kDashboard, "dashboard");
  ASSERT_TRUE(top) << top.error().message;
  const Rgb dashboard = to_rgb(demo::colours::kDashboard);
  // The first load's line may still show in that picture: the band's first full row is then
  // the line's lower edge, and the page's top is found again once it has gone.
  // Two pictures in a row must agree, so that a line across the whole width just before the load
  // ended is not taken for the page's edge.
  std::optional<int> previous;
  ASSERT_TRUE(poll_until(
      [&] {
        auto image = capture_window(*session_, window_, "dashboard-settled");
        if (!image)
          return false;
        std::optional<int> band = band_top(*image, dashboard);
        const bool edge =
            band && *band > 0 &&
            fraction_near(*image, dashboard, 6, Rect{0, *band - 1, image->width, 1}) < 0.5;
        const bool same = edge && previous == band;
        previous = edge ? band : std::nullopt;
        if (same)
          top = *band;
        return same;
      },
      kPageTimeout, 250ms));
  const int page_top = *top;

  // /slow answers after 5 s; the dashboard shows until then.
  ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kDashboard, demo::dashboard_page::kSlow));
  std::optional<Image> loading;
  const bool line = poll_until(
      [&] {
        auto image = capture_window(*session_, window_, "loading");
        if (!image)
          return false;
        loading = *image;
        // The line's start at the left over the band's first rows (the theme may leave a pixel
        // above it), and the band all along the rows below it.
        bool covered = false;
        for (int y = page_top; y < page_top + 4; ++y)
          covered = covered || fraction_near(*image, dashboard, 6, Rect{0, y, 40, 1}) < 0.1;
        const bool page_in_place =
            fraction_near(*image, dashboard, 6, Rect{0, page_top + 8, image->width, 1}) > 0.95;
        return covered && page_in_place;
      },
      4s, 100ms);
  ASSERT_TRUE(line) << "no line over the page's top while /slow loads (artefact loading.png)";
  // Right of where the load has got to, the band shows through: a line, not a bar of its own.
  EXPECT_GT(fraction_near(*loading, dashboard, 6, Rect{loading->width - 40, page_top, 40, 4}), 0.9)
      << "the line covers the page's whole width at the start of the load";

  const Rgb slow = to_rgb(demo::colours::kSlow);
  const bool gone = poll_until(
      [&] {
        auto image = capture_window(*session_, window_, "loaded");
        return image && fraction_near(*image, slow, 6, Rect{0, page_top, image->width, 2}) > 0.95;
      },
      kPageTimeout, 250ms);
  EXPECT_TRUE(gone) << "the slow page did not show from the page area's top without a line "
                       "(artefact loaded.png)";
}

// The pointer over a link shows the link's target at the bottom left of the page area, its
// origin and all, the encoded letters as letters; off the link it goes.
TEST_F(PageOverlaysTest, HoveredLinkShowsItsTargetAtTheBottomLeftUntilThePointerLeavesIt) {
  ASSERT_NO_FATAL_FAILURE(launch_on_page());
  const std::string target = service_->origin() + kLinkShown;
  // Nothing of it before the pointer is over a link.
  ASSERT_NO_FATAL_FAILURE(hover(kPlainBlock.center_x(), top_ + kPlainBlock.center_y()));
  ASSERT_TRUE(walk_until([&](const std::vector<Shown>& s) { return !s.empty(); }, kPageTimeout,
                         "before-hover"))
      << "the client is not on the accessibility bus:\n"
      << last_walk_;
  EXPECT_EQ(find_text(showing(), target), nullptr) << last_walk_;

  ASSERT_NO_FATAL_FAILURE(hover(kLinkBlock.center_x(), top_ + kLinkBlock.center_y()));
  std::optional<Shown> label;
  std::optional<Shown> frame;
  const bool shown = walk_until(
      [&](const std::vector<Shown>& s) {
        const Shown* found = find_text(s, target);
        const Shown* window = find_named(s, "frame", "Vellumo");
        if (found != nullptr)
          label = *found;
        if (window != nullptr)
          frame = *window;
        return found != nullptr && window != nullptr;
      },
      kPageTimeout, "hover");
  ASSERT_TRUE(shown) << "no label \"" << target << "\" while the pointer is over the link:\n"
                     << last_walk_;
  // At the left edge, and in the lower part of the window, well below the link itself.
  EXPECT_LT(label->x, 20) << last_walk_;
  EXPECT_GT(label->y, frame->height / 2) << last_walk_;
  EXPECT_GE(label->y + label->height, frame->height - 40) << last_walk_;

  ASSERT_NO_FATAL_FAILURE(hover(kPlainBlock.center_x(), top_ + kPlainBlock.center_y()));
  EXPECT_TRUE(walk_until(
      [&](const std::vector<Shown>& s) { return !s.empty() && find_text(s, target) == nullptr; },
      kPageTimeout, "off-link"))
      << "the link's target still shows with the pointer off the link:\n"
      << last_walk_;
}

// The label with the link's target lets presses through: a click where it shows, over the link,
// follows the link.
TEST_F(PageOverlaysTest, ClickUnderTheLinkTargetReachesThePage) {
  ASSERT_NO_FATAL_FAILURE(launch_on_page());
  const std::string target = service_->origin() + kLinkShown;
  ASSERT_NO_FATAL_FAILURE(hover(kLinkBlock.center_x(), top_ + kLinkBlock.center_y()));
  std::optional<Shown> label;
  ASSERT_TRUE(walk_until(
      [&](const std::vector<Shown>& s) {
        const Shown* found = find_text(s, target);
        if (found != nullptr)
          label = *found;
        return found != nullptr;
      },
      kPageTimeout, "hover"))
      << last_walk_;
  // A link of the page's own at the very bottom left, under where the label shows.
  const std::size_t from = service_->requests().size();
  service_->set_page_override(
      std::string(demo::paths::kDashboard),
      "<!doctype html><meta charset=utf-8><body style='margin:0'><a href='" + kLinkPath +
          "' style='position:fixed;left:0;bottom:0;width:100%;height:120px;display:block;"
          "background:#fff'>unten</a>");
  ASSERT_TRUE(press_keys(*session_, window_, {"F5"}));
  ASSERT_TRUE(service_->wait_for_request("GET", demo::paths::kDashboard, kPageTimeout, from));
  // Onto the label's place, over the new link: the label shows there again, and a click on it
  // reaches the link below.
  ASSERT_NO_FATAL_FAILURE(hover(label->x + label->width / 2, label->y + label->height / 2));
  ASSERT_TRUE(walk_until([&](const std::vector<Shown>& s) { return find_text(s, target); },
                         kPageTimeout, "hover-bottom"))
      << last_walk_;
  const std::size_t before_click = service_->requests().size();
  auto clicked =
      click(*session_, window_, label->x + label->width / 2, label->y + label->height / 2);
  ASSERT_TRUE(clicked) << clicked.error().message;
  // The service's record holds the path as its server library hands it on, the letters decoded
  // or not: the link's page is the one whose path begins so.
  const bool followed = poll_until(
      [&] {
        const std::vector<demo::RecordedRequest> requests = service_->requests();
        for (std::size_t i = before_click; i < requests.size(); ++i) {
          if (requests[i].method == "GET" && requests[i].path.starts_with("/dashboard/Gr"))
            return true;
        }
        return false;
      },
      kPageTimeout);
  EXPECT_TRUE(followed) << "the click on the link's target did not reach the link; the service saw:"
                        << paths_since(before_click);
}

// Ctrl+plus shows the new level in a bubble at the top right, which goes by itself; the level
// the client starts with is not announced.
TEST_F(PageOverlaysTest, ZoomBubbleShowsANewLevelAndGoesByItself) {
  ASSERT_NO_FATAL_FAILURE(launch_on_page());
  const std::optional<int> width = next_width();
  ASSERT_TRUE(width) << "the page reported no size";
  ASSERT_TRUE(
      walk_until([&](const std::vector<Shown>& s) { return !s.empty(); }, kPageTimeout, "start"))
      << last_walk_;
  EXPECT_EQ(find_text(showing(), "100\u202F%"), nullptr)
      << "a bubble for the level the window started with:\n"
      << last_walk_;

  ASSERT_TRUE(press_keys(*session_, window_, {"ctrl+plus"}));
  std::optional<Shown> level;
  std::optional<Shown> frame;
  ASSERT_TRUE(walk_until(
      [&](const std::vector<Shown>& s) {
        const Shown* found = find_text(s, "110\u202F%");
        const Shown* window = find_named(s, "frame", "Vellumo");
        if (found != nullptr)
          level = *found;
        if (window != nullptr)
          frame = *window;
        return found != nullptr && window != nullptr;
      },
      kPageTimeout, "zoomed"))
      << "no bubble saying \"110 %\" after Ctrl+plus:\n"
      << last_walk_;
  EXPECT_TRUE(wait_for_width(*width / 1.1)) << "the page was not zoomed one step";
  // Top right: in the right half, in the upper part of the page area.
  EXPECT_GT(level->x, frame->width / 2) << last_walk_;
  EXPECT_LT(level->y, top_ + 100) << last_walk_;

  EXPECT_TRUE(walk_until(
      [&](const std::vector<Shown>& s) {
        return find_named(s, "frame", "Vellumo") != nullptr &&
               find_text(s, "110\u202F%") == nullptr;
      },
      kBubbleGoneDeadline, "bubble-gone"))
      << "the bubble did not go by itself:\n"
      << last_walk_;
}

// The bubble's button sets 100 % again, for the page and the bubble alike.
TEST_F(PageOverlaysTest, ZoomBubblesResetButtonReturnsTo100Percent) {
  ASSERT_NO_FATAL_FAILURE(launch_on_page());
  const std::optional<int> width = next_width();
  ASSERT_TRUE(width) << "the page reported no size";
  ASSERT_TRUE(press_keys(*session_, window_, {"ctrl+plus", "ctrl+plus"}));
  EXPECT_TRUE(wait_for_width(*width / 1.2)) << "the page was not zoomed two steps";

  const std::string reset_name = "Zoom auf 100 % zurücksetzen";
  std::optional<Shown> button;
  ASSERT_TRUE(walk_until(
      [&](const std::vector<Shown>& s) {
        const Shown* found = find_named(s, "push button", reset_name);
        if (found != nullptr)
          button = *found;
        return found != nullptr && find_text(s, "120\u202F%") != nullptr;
      },
      kPageTimeout, "zoomed"))
      << "no bubble with \"120 %\" and a button \"" << reset_name << "\":\n"
      << last_walk_;
  ASSERT_GT(button->width, 0) << last_walk_;
  auto clicked =
      click(*session_, window_, button->x + button->width / 2, button->y + button->height / 2);
  ASSERT_TRUE(clicked) << clicked.error().message;

  EXPECT_TRUE(wait_for_width(*width)) << "the page is not at 100 % after the button";
  EXPECT_TRUE(walk_until([&](const std::vector<Shown>& s) { return find_text(s, "100\u202F%"); },
                         kPageTimeout, "reset"))
      << "the bubble does not say 100 % after the button:\n"
      << last_walk_;
  // With the pointer off it, the bubble goes.
  ASSERT_NO_FATAL_FAILURE(hover(kPlainBlock.center_x(), top_ + kPlainBlock.center_y()));
  EXPECT_TRUE(walk_until(
      [&](const std::vector<Shown>& s) {
        return find_named(s, "frame", "Vellumo") != nullptr &&
               find_named(s, "push button", reset_name) == nullptr;
      },
      kBubbleGoneDeadline, "bubble-gone"))
      << last_walk_;
}

}  // namespace
}  // namespace vellumo::e2e
