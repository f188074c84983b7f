// The keys every browser window offers (find, zoom, reload, history, full screen), pressed in the
// real client under a window manager and observed from outside: what the page reports (its
// viewport, the keys it sees, where the selection is), what the service receives, what the window
// manager says about the window.

#include <signal.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "harness/deadline.h"

namespace vellumo::e2e {
namespace {

using namespace std::chrono_literals;

const std::string kKeysPath(demo::paths::kKeys);
const std::string kSize(demo::report_kinds::kSize);
const std::string kFound(demo::report_kinds::kFound);
constexpr auto kExitDeadline = 10s;

struct Size {
  int width = 0;
  int height = 0;
};

std::optional<Size> parse_size(const std::optional<std::string>& text) {
  if (!text)
    return std::nullopt;
  auto x = text->find('x');
  if (x == std::string::npos)
    return std::nullopt;
  return Size{std::stoi(text->substr(0, x)), std::stoi(text->substr(x + 1))};
}

class KeysTest : public ClientTest {
 protected:
  void configure_session(SessionOptions& options) override { options.window_manager = true; }

  // Clicks `block` of the page with band colour `band` shown at `zoom`: the page's CSS pixels are
  // that many of the screen's.
  void click_zoomed(demo::Colour band, demo::Block block, double zoom) {
    auto top = wait_for_page(band, "before-click");
    ASSERT_TRUE(top) << top.error().message;
    auto clicked = click(*session_, window_, static_cast<int>(std::lround(block.center_x() * zoom)),
                         *top + static_cast<int>(std::lround(block.center_y() * zoom)));
    ASSERT_TRUE(clicked) << clicked.error().message;
  }

  // From the dashboard to the keys page, by its links; the viewport's size at its load.
  Size go_to_keys_page(double zoom = 1.0) {
    const std::size_t from = service_->requests().size();
    click_zoomed(demo::colours::kDashboard, demo::dashboard_page::kLinks, zoom);
    click_zoomed(demo::colours::kLinks, demo::links_page::kNavigations, zoom);
    click_zoomed(demo::colours::kNavigations, demo::navigations_page::kEditing, zoom);
    click_zoomed(demo::colours::kEditing, demo::editing_page::kKeys, zoom);
    EXPECT_TRUE(wait_for_page(demo::colours::kKeys, "keys"));
    std::optional<Size> size = parse_size(wait_for_report(kSize, from, nullptr));
    EXPECT_TRUE(size) << "the keys page reported no size";
    return size.value_or(Size{});
  }

  // The next size the page reports at or after request `from`.
  std::optional<Size> next_size(std::size_t from) {
    return parse_size(wait_for_report(kSize, from, nullptr));
  }

  // Waits for the page to report `size` at or after `from`.
  bool wait_for_size(Size size, std::size_t from) {
    return poll_until(
        [&] {
          while (auto next = parse_size(wait_for_report(kSize, from, &from, 50ms))) {
            if (next->width == size.width && next->height == size.height)
              return true;
          }
          return false;
        },
        kPageTimeout, 50ms);
  }

  // Waits for a "found" report of `id` at or after `from`; the index past it.
  bool wait_for_found(const std::string& id, std::size_t& from) {
    std::size_t next = from;
    bool seen = poll_until(
        [&] {
          while (auto found = wait_for_report(kFound, next, &next, 50ms)) {
            if (*found == id)
              return true;
          }
          return false;
        },
        kPageTimeout, 50ms);
    from = next;
    return seen;
  }

  void press(const std::vector<std::string>& keys) {
    for (const auto& key : keys) {
      ASSERT_TRUE(press_keys(*session_, window_, {key}));
      // One key at a time through the web content process and back: the find steps count them.
      std::this_thread::sleep_for(150ms);
    }
  }

  bool is_full_screen() {
    auto state = session_->run({"xprop", "-id", std::to_string(window_), "_NET_WM_STATE"});
    return state && state->status.exited_with(0) &&
           state->out.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
  }

  void end_and_launch_again() {
    // The level is written in the background right after the key.
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(::kill(client_->pid(), SIGTERM), 0);
    auto status = client_->wait_exit(kExitDeadline);
    ASSERT_TRUE(status) << "the client still runs after SIGTERM";
    ASSERT_NO_FATAL_FAILURE(launch_client());
  }
};

// Typing finds without regard to case, Enter and F3 go on and Shift+Enter back, wrapping around at
// either end of the twelve matches; Esc closes the bar (the viewport grows back) and the keys go
// to the page's field again.
TEST_F(KeysTest, FindBarStepsThroughTheMatchesAndEscClosesIt) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  const Size page = go_to_keys_page();
  ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kKeys, demo::keys_page::kField));
  std::size_t from = service_->requests().size();
  ASSERT_NO_FATAL_FAILURE(press({"ctrl+f"}));
  auto open = next_size(from);
  ASSERT_TRUE(open) << "the viewport did not change: no find bar";
  EXPECT_EQ(open->width, page.width);
  EXPECT_LT(open->height, page.height);

  from = service_->requests().size();
  ASSERT_TRUE(type_text(*session_, window_, "treffer"));
  EXPECT_TRUE(wait_for_found("m1", from)) << "typing found no first match";
  ASSERT_NO_FATAL_FAILURE(press({"Return", "Return"}));
  EXPECT_TRUE(wait_for_found("m3", from));
  ASSERT_NO_FATAL_FAILURE(press({"shift+Return", "shift+Return", "shift+Return"}));
  EXPECT_TRUE(wait_for_found("m12", from)) << "no wrap-around to the last match";
  ASSERT_NO_FATAL_FAILURE(press({"F3"}));
  EXPECT_TRUE(wait_for_found("m1", from)) << "no wrap-around to the first match";

  from = service_->requests().size();
  ASSERT_NO_FATAL_FAILURE(press({"Escape"}));
  // The bar slides away: the viewport grows in steps until it is the page's whole height again.
  EXPECT_TRUE(wait_for_size(page, from)) << "the find bar did not close";
  // The find moved the page's selection, and with it the focus, to the match, as in a browser:
  // the page itself has the keyboard, not a field of it.
  from = service_->requests().size();
  ASSERT_TRUE(type_text(*session_, window_, "q"));
  EXPECT_EQ(wait_for_report(std::string(demo::report_kinds::kKey), from, nullptr), "q")
      << "the page did not get the keyboard back";
}

// Control with plus zooms every window's page one step (the layout viewport shrinks by the
// factor, 110 %), the level is there again after a restart, and Control with 0 resets it.
TEST_F(KeysTest, ZoomChangesTheLayoutWidthAndSurvivesARestart) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  const Size page = go_to_keys_page();
  std::size_t from = service_->requests().size();
  ASSERT_NO_FATAL_FAILURE(press({"ctrl+plus"}));
  auto zoomed = next_size(from);
  ASSERT_TRUE(zoomed) << "the page did not change its size";
  EXPECT_NEAR(zoomed->width, page.width / 1.1, 1.5);

  ASSERT_NO_FATAL_FAILURE(end_and_launch_again());
  const Size again = go_to_keys_page(1.1);
  EXPECT_EQ(again.width, zoomed->width) << "the zoom level did not survive the restart";

  from = service_->requests().size();
  ASSERT_NO_FATAL_FAILURE(press({"ctrl+0"}));
  auto reset = next_size(from);
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset->width, page.width);
}

TEST_F(KeysTest, F11TogglesFullScreen) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_TRUE(wait_for_page(demo::colours::kDashboard, "dashboard"));
  ASSERT_FALSE(is_full_screen());
  ASSERT_NO_FATAL_FAILURE(press({"F11"}));
  EXPECT_TRUE(poll_until([&] { return is_full_screen(); }, 10s)) << "not full screen";
  ASSERT_NO_FATAL_FAILURE(press({"F11"}));
  EXPECT_TRUE(poll_until([&] { return !is_full_screen(); }, 10s)) << "still full screen";
}

// Reload keys ask the service for the page again; the history keys and the mouse's back button
// go back to the page before.
struct HistoryCase {
  std::string name;
  std::string key;  // empty: the mouse's back button
  bool reloads = false;
  friend void PrintTo(const HistoryCase& c, std::ostream* os) { *os << c.name; }
};

class HistoryKeyTest : public KeysTest, public ::testing::WithParamInterface<HistoryCase> {};

TEST_P(HistoryKeyTest, ReloadsOrGoesBack) {
  const auto& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(launch_client());
  go_to_keys_page();
  const std::size_t from = service_->requests().size();
  if (c.key.empty()) {
    auto clicked = click(*session_, window_, 600, 500, 8);
    ASSERT_TRUE(clicked) << clicked.error().message;
  } else {
    ASSERT_NO_FATAL_FAILURE(press({c.key}));
  }
  if (c.reloads) {
    EXPECT_TRUE(service_->wait_for_request("GET", kKeysPath, kPageTimeout, from))
        << "no second request for the page";
    EXPECT_TRUE(wait_for_page(demo::colours::kKeys, "reloaded"));
  } else {
    EXPECT_TRUE(wait_for_page(demo::colours::kEditing, "back"));
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, HistoryKeyTest,
                         ::testing::Values(HistoryCase{"F5", "F5", true},
                                           HistoryCase{"CtrlR", "ctrl+r", true},
                                           HistoryCase{"ShiftF5", "shift+F5", true},
                                           HistoryCase{"CtrlShiftR", "ctrl+shift+r", true},
                                           HistoryCase{"AltLeft", "alt+Left", false},
                                           HistoryCase{"MouseBack", "", false}),
                         [](const auto& info) { return info.param.name; });

// Each key the page sees first stays with a page that handles it: the page reports it, and
// nothing the key would do happens (no find bar, zoom or full screen, which would all change the
// viewport; no reload).
struct KeptCase {
  std::string name;
  std::string key;        // as xdotool names it
  std::string page_name;  // as the page names it
  friend void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }
};

class KeptKeyTest : public KeysTest, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(KeptKeyTest, APageThatHandlesTheKeyKeepsIt) {
  const auto& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(launch_client());
  go_to_keys_page();
  ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kKeys, demo::keys_page::kKeepingField));
  const std::size_t from = service_->requests().size();
  ASSERT_NO_FATAL_FAILURE(press({c.key}));
  EXPECT_EQ(wait_for_report(std::string(demo::report_kinds::kKept), from, nullptr), c.page_name)
      << "the page did not see the key";
  std::this_thread::sleep_for(2s);
  EXPECT_FALSE(wait_for_report(kSize, from, nullptr, 0ms)) << "the viewport changed";
  EXPECT_FALSE(service_->wait_for_request("GET", kKeysPath, 0ms, from)) << "the page reloaded";
  EXPECT_FALSE(is_full_screen());
}

INSTANTIATE_TEST_SUITE_P(Keys, KeptKeyTest,
                         ::testing::Values(KeptCase{"CtrlF", "ctrl+f", "ctrl+f"},
                                           KeptCase{"F3", "F3", "F3"},
                                           KeptCase{"CtrlG", "ctrl+g", "ctrl+g"},
                                           KeptCase{"CtrlPlus", "ctrl+plus", "ctrl+shift++"},
                                           KeptCase{"CtrlEqual", "ctrl+equal", "ctrl+="},
                                           KeptCase{"CtrlMinus", "ctrl+minus", "ctrl+-"},
                                           KeptCase{"CtrlZero", "ctrl+0", "ctrl+0"},
                                           KeptCase{"F5", "F5", "F5"},
                                           KeptCase{"CtrlR", "ctrl+r", "ctrl+r"},
                                           KeptCase{"CtrlShiftR", "ctrl+shift+r", "ctrl+shift+R"},
                                           KeptCase{"F11", "F11", "F11"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vellumo::e2e
