// Windows of the program's own making, seen from outside under a real window manager: pages that
// ask for a new window get numbered attachment windows (service pages) or the default browser
// (other sites), anything else nothing; a sign-out brings the main window back on the sign-in page
// at the place and size the user gave it, without the attachment windows; closing the main window
// closes the rest while the program keeps running.

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "harness/deadline.h"
#include "harness/process_stats.h"

namespace vellumo::e2e {
namespace {

using namespace std::chrono_literals;

// Long enough for a window or a hand-over that was going to come to show up: both arrive well
// within a second on the test machines.
constexpr auto kQuiet = 3s;

std::string attachment_path(int n) {
  return std::string(demo::paths::kAttachmentPrefix) + std::to_string(n);
}

std::size_t count_requests(const demo::DemoService& service, const std::string& method,
                           const std::string& path) {
  auto requests = service.requests();
  return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [&](auto& r) {
    return r.method == method && r.path == path;
  }));
}

class WindowsTest : public ClientTest {
 protected:
  void configure_session(SessionOptions& options) override { options.window_manager = true; }

  std::vector<WindowId> windows() {
    auto found = find_windows(*session_, "Vellumo");
    EXPECT_TRUE(found) << found.error().message;
    auto ids = found ? *found : std::vector<WindowId>{};
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  // The one window that is not in `before`, once there is exactly one more.
  Result<WindowId> wait_for_new_window(const std::vector<WindowId>& before,
                                       std::chrono::milliseconds timeout = kPageTimeout) {
    std::vector<WindowId> now;
    bool found = poll_until(
        [&] {
          now = windows();
          return now.size() == before.size() + 1;
        },
        timeout, 20ms);
    if (!found) {
      return fail("expected " + std::to_string(before.size() + 1) + " windows, saw " +
                  std::to_string(now.size()));
    }
    for (WindowId id : now) {
      if (std::find(before.begin(), before.end(), id) == before.end()) {
        return id;
      }
    }
    return fail("the new window replaced an old one");
  }

  // wait_for_page for another window than the main one.
  Result<int> wait_for_page_in(WindowId window, demo::Colour band, const std::string& name) {
    WindowId main = window_;
    window_ = window;
    auto top = wait_for_page(band, name);
    window_ = main;
    return top;
  }

  // Brings `window` to the front, then clicks `block` of its page with band colour `band`.
  void click_in(WindowId window, demo::Colour band, demo::Block block) {
    auto activated = activate_window(*session_, window);
    ASSERT_TRUE(activated) << activated.error().message;
    auto top = wait_for_page_in(window, band, "before-click");
    ASSERT_TRUE(top) << top.error().message;
    auto clicked = click(*session_, window, block.center_x(), *top + block.center_y());
    ASSERT_TRUE(clicked) << clicked.error().message;
  }

  void open_windows_page() {
    ASSERT_NO_FATAL_FAILURE(
        click_in(window_, demo::colours::kDashboard, demo::dashboard_page::kWindows));
    auto top = wait_for_page(demo::colours::kWindows, "windows");
    ASSERT_TRUE(top) << top.error().message;
  }

  // Clicks `block` of the windows page in the main window and waits for the attachment window
  // showing attachment page `n`.
  Result<WindowId> open_attachment(demo::Block block, int n) {
    auto before = windows();
    click_in(window_, demo::colours::kWindows, block);
    auto window = wait_for_new_window(before);
    if (!window) {
      return window;
    }
    if (!service_saw("GET", attachment_path(n))) {
      return fail("the service was not asked for " + attachment_path(n));
    }
    auto top =
        wait_for_page_in(*window, demo::colours::kAttachment, "attachment-" + std::to_string(n));
    if (!top) {
      return fail(top.error());
    }
    return window;
  }

  void report_pss(const std::string& what) {
    std::this_thread::sleep_for(2s);  // let the engine's processes settle after the load
    const auto pss = group_pss_kib(client_->pid());
    std::cout << "[ measure ] process tree PSS with " << what << ": " << pss / 1024 << " MiB\n";
    RecordProperty("pss_kib_" + what, std::to_string(pss));
  }
};

// Every kind of new-window request of the windows page, one client: service pages open numbered
// windows (also from inside an attachment window), other sites reach the browser once, the rest
// opens nothing.
TEST_F(WindowsTest, NewWindowRequestsOpenAttachmentWindowsOrTheBrowserOrNothing) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_NO_FATAL_FAILURE(open_windows_page());
  ASSERT_NO_FATAL_FAILURE(report_pss("main_window_alone"));

  auto before = windows();
  const auto clicked = Clock::now();
  click_in(window_, demo::colours::kWindows, demo::windows_page::kScriptInApp);
  auto scripted = wait_for_new_window(before);
  ASSERT_TRUE(scripted) << scripted.error().message;
  std::cout << "[ measure ] window.open click to the attachment window mapped: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clicked).count()
            << " ms\n";
  ASSERT_TRUE(service_saw("GET", attachment_path(2)));
  ASSERT_TRUE(wait_for_page_in(*scripted, demo::colours::kAttachment, "attachment-script"));
  auto size = window_geometry(*session_, *scripted);
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 1000) << "the attachment size, whatever the page asked for";
  EXPECT_EQ(size->height, 860);
  ASSERT_NO_FATAL_FAILURE(report_pss("1_attachment_window"));

  auto linked = open_attachment(demo::windows_page::kBlankInApp, 1);
  ASSERT_TRUE(linked) << linked.error().message;

  // Another site and the browser-only path: the browser, once each; no window.
  const auto windows_before = windows();
  click_in(window_, demo::colours::kWindows, demo::windows_page::kBlankElsewhere);
  auto calls = session_->browser().wait_for_calls(1, kPageTimeout);
  ASSERT_TRUE(calls) << calls.error().message;
  click_in(window_, demo::colours::kWindows, demo::windows_page::kBlankBrowserOnly);
  calls = session_->browser().wait_for_calls(2, kPageTimeout);
  ASSERT_TRUE(calls) << calls.error().message;
  EXPECT_EQ((*calls)[0], std::string(demo::outside::kElsewhere));
  EXPECT_NE((*calls)[1].find(std::string(demo::paths::kBrowserOnly)), std::string::npos)
      << (*calls)[1];

  // about:blank, mailto, data and credentials: nothing at all.
  for (demo::Block block :
       {demo::windows_page::kBlankMailto, demo::windows_page::kScriptBlank,
        demo::windows_page::kScriptData, demo::windows_page::kScriptCredentials}) {
    click_in(window_, demo::colours::kWindows, block);
  }
  EXPECT_TRUE(session_->browser().calls_during(kQuiet).empty());
  EXPECT_EQ(session_->browser().calls().size(), 2u) << "each hand-over happened once";
  EXPECT_EQ(windows(), windows_before);

  // From inside an attachment window, a further one (its number is the next: 3).
  before = windows();
  click_in(*linked, demo::colours::kAttachment, demo::attachment_page::kOpenAnother);
  auto further = wait_for_new_window(before);
  ASSERT_TRUE(further) << further.error().message;
  EXPECT_TRUE(service_saw("GET", attachment_path(3)));
  ASSERT_TRUE(wait_for_page_in(*further, demo::colours::kAttachment, "attachment-further"));

  // Two more, for the cost of five attachment windows.
  for (int n = 4; n <= 5; ++n) {
    before = windows();
    click_in(window_, demo::colours::kWindows, demo::windows_page::kBlankInApp);
    ASSERT_TRUE(wait_for_new_window(before));
  }
  ASSERT_NO_FATAL_FAILURE(report_pss("5_attachment_windows"));
  EXPECT_EQ(client_stderr(), "");
}

// A dashboard page whose script asks for `count` new windows on `url` at once, on a click
// anywhere below its band, or on its own 0.3 s after loading when `on_load` is set.
std::string window_burst_page(const std::string& url, int count, bool on_load) {
  const std::string burst =
      "for (let i = 0; i < " + std::to_string(count) + "; ++i) window.open(" + "'" + url + "');";
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Burst</title><style>"
         "html,body{margin:0;height:100%;background:" +
         demo::css_hex(demo::colours::kBackground) +
         "}#band{position:absolute;left:0;top:0;width:100%;height:" +
         std::to_string(demo::layout::kBandHeight) +
         "px;background:" + demo::css_hex(demo::colours::kDashboard) +
         "}</style></head><body><div id=\"band\"></div><script>\n" +
         (on_load
              ? "window.addEventListener('load', () => setTimeout(() => { " + burst + " }, 300));\n"
              : "document.addEventListener('click', () => { " + burst + " });\n") +
         "</script></body></html>\n";
}

// A window opened once the client has made its spare view takes that view, whose web content
// process was started ahead: the spare asked the service for nothing meanwhile, the attachment
// window's page runs in the spare's process, and that process ending takes the attachment
// window's page alone, never the main window's.
TEST_F(WindowsTest, AnAttachmentWindowTakesTheSpareViewWhichAskedForNothingAndEndsAlone) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_NO_FATAL_FAILURE(open_windows_page());
  auto spare = wait_for_spare_view();
  ASSERT_TRUE(spare) << spare.error().message;
  const std::size_t before = service_->requests().size();
  std::this_thread::sleep_for(kQuiet);
  const auto requests = service_->requests();
  for (std::size_t i = before; i < requests.size(); ++i)
    ADD_FAILURE() << "asked of the service while the spare waited: " << requests[i].method << " "
                  << requests[i].path;

  auto attachment = open_attachment(demo::windows_page::kBlankInApp, 1);
  ASSERT_TRUE(attachment) << attachment.error().message;
  ASSERT_EQ(::kill(*spare, SIGKILL), 0);
  // The attachment window loses its page (the offline page replaces it); the main window keeps
  // the windows page throughout.
  const bool lost = poll_until(
      [&] {
        auto image = capture_window(*session_, *attachment, "attachment-after-kill");
        return image && !band_top(*image, to_rgb(demo::colours::kAttachment));
      },
      kPageTimeout, 250ms);
  EXPECT_TRUE(lost) << "the attachment window's page did not run in the spare's process";
  const auto until = Clock::now() + kQuiet;
  while (Clock::now() < until) {
    auto top = wait_for_page(demo::colours::kWindows, "main-after-kill", 1s);
    ASSERT_TRUE(top) << "the main window lost its page: " << top.error().message;
    std::this_thread::sleep_for(250ms);
  }
}

// One click is one window, as in browsers: a click handler that asks for fifty gets one
// attachment window (or one hand-over to the browser), and the next click the next one. Before,
// one such click opened some fifty windows, each with a web content process of its own.
TEST_F(WindowsTest, OneClickOpensAtMostOneWindow) {
  const std::string in_app = service_->origin() + attachment_path(7);
  service_->set_page_override(std::string(demo::paths::kDashboard),
                              window_burst_page(in_app, 50, false));
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_TRUE(wait_for_page(demo::colours::kDashboard, "burst-page"));

  for (std::size_t click_number = 1; click_number <= 2; ++click_number) {
    SCOPED_TRACE("click " + std::to_string(click_number));
    auto before = windows();
    auto clicked = click(*session_, window_, 400, 400);
    ASSERT_TRUE(clicked) << clicked.error().message;
    auto opened = wait_for_new_window(before);
    ASSERT_TRUE(opened) << opened.error().message;
    std::this_thread::sleep_for(kQuiet);
    EXPECT_EQ(windows().size(), before.size() + 1) << "more than one window for one click";
    EXPECT_EQ(count_requests(*service_, "GET", attachment_path(7)), click_number);
    ASSERT_TRUE(activate_window(*session_, window_));
  }
  EXPECT_EQ(client_stderr(), "");
}

TEST_F(WindowsTest, OneClickHandsAtMostOneAddressToTheBrowser) {
  service_->set_page_override(std::string(demo::paths::kDashboard),
                              window_burst_page(std::string(demo::outside::kElsewhere), 50, false));
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_TRUE(wait_for_page(demo::colours::kDashboard, "burst-page"));
  auto clicked = click(*session_, window_, 400, 400);
  ASSERT_TRUE(clicked) << clicked.error().message;
  auto calls = session_->browser().wait_for_calls(1, kPageTimeout);
  ASSERT_TRUE(calls) << calls.error().message;
  EXPECT_TRUE(session_->browser().calls_during(kQuiet).empty());
  EXPECT_EQ(session_->browser().calls().size(), 1u);
  EXPECT_EQ(windows().size(), 1u);
}

// Without any press in the window a page opens nothing, however often it asks (the engine itself
// drops a window.open() without a gesture; the client relies on that and adds its own rule).
TEST_F(WindowsTest, APageOpensNoWindowWithoutAPress) {
  const std::string in_app = service_->origin() + attachment_path(7);
  service_->set_page_override(std::string(demo::paths::kDashboard),
                              window_burst_page(in_app, 5, true));
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_TRUE(wait_for_page(demo::colours::kDashboard, "burst-page"));
  std::this_thread::sleep_for(kQuiet);
  EXPECT_EQ(windows().size(), 1u);
  EXPECT_EQ(count_requests(*service_, "GET", attachment_path(7)), 0u);
  EXPECT_EQ(client_stderr(), "");
}

// The first page is the sign-in page (never signed in): nothing is rebuilt. Then the user signs
// in, moves and resizes the main window, opens two attachment windows and signs out: the
// attachment windows go, and one main window shows the sign-in page with the same inner size and
// outer position.
TEST_F(WindowsTest, SignOutBringsTheMainWindowBackOnTheSignInPageWhereItWas) {
  service_->set_redirect_override(std::string(demo::paths::kDashboard), 303,
                                  std::string(demo::paths::kLogin));
  ASSERT_NO_FATAL_FAILURE(launch_client());
  auto login = wait_for_page(demo::colours::kLogin, "first-login");
  ASSERT_TRUE(login) << login.error().message;
  std::this_thread::sleep_for(kQuiet);
  EXPECT_EQ(windows(), std::vector<WindowId>{window_}) << "the first sign-in page rebuilds nothing";
  EXPECT_EQ(count_requests(*service_, "GET", std::string(demo::paths::kLogin)), 1u);

  service_->clear_overrides();
  ASSERT_NO_FATAL_FAILURE(click_in(window_, demo::colours::kLogin, demo::login_page::kSubmit));
  ASSERT_TRUE(service_saw("POST", std::string(demo::paths::kLogin)));
  ASSERT_TRUE(wait_for_page(demo::colours::kDashboard, "signed-in"));

  ASSERT_TRUE(move_window(*session_, window_, 137, 91));
  ASSERT_TRUE(request_window_size(*session_, window_, 1180, 820));
  Geometry placed;
  ASSERT_TRUE(poll_until(
      [&] {
        auto g = outer_geometry(*session_, window_);
        placed = g ? *g : Geometry{};
        return g && g->x == 137 && g->y == 91 && g->width == 1180 && g->height == 820;
      },
      10s))
      << "the window manager did not place the window: " << placed.x << "," << placed.y << " "
      << placed.width << "x" << placed.height;

  ASSERT_NO_FATAL_FAILURE(open_windows_page());
  ASSERT_TRUE(open_attachment(demo::windows_page::kBlankInApp, 1));
  ASSERT_TRUE(open_attachment(demo::windows_page::kScriptInApp, 2));
  ASSERT_EQ(windows().size(), 3u);

  ASSERT_NO_FATAL_FAILURE(
      click_in(window_, demo::colours::kWindows, demo::windows_page::kDashboard));
  const WindowId old_main = window_;
  ASSERT_NO_FATAL_FAILURE(
      click_in(window_, demo::colours::kDashboard, demo::dashboard_page::kSignOut));
  const auto signed_out = Clock::now();

  std::vector<WindowId> now;
  ASSERT_TRUE(poll_until(
      [&] {
        now = windows();
        return now.size() == 1 && now[0] != old_main;
      },
      kPageTimeout, 20ms))
      << now.size() << " windows";
  window_ = now[0];
  auto top = wait_for_page(demo::colours::kLogin, "rebuilt");
  ASSERT_TRUE(top) << top.error().message;
  std::cout
      << "[ measure ] sign-out click to the rebuilt main window showing the sign-in page: "
      << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - signed_out).count()
      << " ms\n";
  Geometry back;
  EXPECT_TRUE(poll_until(
      [&] {
        auto g = outer_geometry(*session_, window_);
        back = g ? *g : Geometry{};
        return g && g->x == placed.x && g->y == placed.y && g->width == placed.width &&
               g->height == placed.height;
      },
      5s))
      << "rebuilt at " << back.x << "," << back.y << " " << back.width << "x" << back.height
      << ", was " << placed.x << "," << placed.y << " " << placed.width << "x" << placed.height;
  EXPECT_TRUE(session_->browser().calls().empty());
  EXPECT_EQ(client_stderr(), "");
}

// An attachment window that reaches the sign-in page sends the main window there and closes; the
// main window, signed in, then goes through the reset itself.
TEST_F(WindowsTest, AnAttachmentWindowOnTheSignInPageSendsTheMainWindowThere) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_NO_FATAL_FAILURE(open_windows_page());
  auto attachment = open_attachment(demo::windows_page::kBlankInApp, 1);
  ASSERT_TRUE(attachment) << attachment.error().message;
  ASSERT_NO_FATAL_FAILURE(
      click_in(*attachment, demo::colours::kAttachment, demo::attachment_page::kSignInPage));

  std::vector<WindowId> now;
  ASSERT_TRUE(poll_until(
      [&] {
        now = windows();
        return now.size() == 1 && now[0] != *attachment;
      },
      kPageTimeout))
      << now.size() << " windows";
  window_ = now[0];
  ASSERT_TRUE(wait_for_page(demo::colours::kLogin, "main-on-login"));
  EXPECT_EQ(client_stderr(), "");
}

// The window manager's close on the main window: every attachment window goes with it, and the
// program keeps running without windows.
TEST_F(WindowsTest, ClosingTheMainWindowClosesEveryOtherWindowAndTheProgramKeepsRunning) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_NO_FATAL_FAILURE(open_windows_page());
  ASSERT_TRUE(open_attachment(demo::windows_page::kBlankInApp, 1));
  ASSERT_TRUE(open_attachment(demo::windows_page::kScriptInApp, 2));
  ASSERT_EQ(windows().size(), 3u);

  ASSERT_TRUE(close_window(*session_, window_));
  auto gone = wait_for_no_window(*session_, "Vellumo");
  EXPECT_TRUE(gone) << gone.error().message;
  std::this_thread::sleep_for(kQuiet);
  EXPECT_FALSE(client_->wait_exit(0ms)) << "the program ended with its windows";
  EXPECT_TRUE(windows().empty());
  EXPECT_EQ(client_stderr(), "");
}

}  // namespace
}  // namespace vellumo::e2e
