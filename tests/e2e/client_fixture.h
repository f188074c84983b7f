#pragma once
// The fixture of the client's end-to-end tests: the demo service on the loopback port the client
// was built for, a fresh session, and the client launched in it. Helpers look at the client from
// outside only: the service's record, the X display, the client's standard error. Test thread only.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "demo_service.h"
#include "harness/deadline.h"
#include "harness/screenshot.h"
#include "harness/session.h"
#include "harness/x11_tools.h"
#include "pages.h"

namespace vellumo::e2e {

inline constexpr auto kFirstWindowTimeout = std::chrono::seconds(30);
inline constexpr auto kPageTimeout = std::chrono::seconds(20);
// For launch_client: no spare view, for cases that follow the window's one web content process
// through its ends.
inline constexpr const char* kOneWebProcess = "VELLUMO_SPARE_VIEW=off";

Rgb to_rgb(demo::Colour colour);

// The top row of the first band of `colour` spanning (nearly) the full width of the image: where a
// demo page starts on screen, whatever the window puts above the web view.
std::optional<int> band_top(const Image& image, Rgb colour);

// The application id of the client under test: its windows' X11 class and the name of its folders.
std::string application_id();

// The value of `name` in a query string, percent-decoded.
std::optional<std::string> query_value(const std::string& query, const std::string& name);

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A derived fixture changes the session here (for instance, no default browser); SetUp calls it
  // before starting the session.
  virtual void configure_session(SessionOptions& options) { (void)options; }

  // Launches the client (with `extra_env` added to the session's) and waits for its main window.
  // With VELLUMO_E2E_MAIN_FROM_SPARE set in the test's environment, the main window is then closed
  // once the client has made its spare view, and a second launch brings up the main window that
  // the test goes on with, built on the spare: every case run that way checks a spare's window.
  void launch_client(const Environment& extra_env = {});
  // The spare view's web content process, once the client has made one (two web content
  // processes, the newer the spare's).
  Result<pid_t> wait_for_spare_view();

  // Polls screenshots of the main window until a page with this band colour shows; the page's
  // top on screen. Keeps the last screenshot as artefact NAME.png.
  Result<int> wait_for_page(demo::Colour band, const std::string& name,
                            std::chrono::milliseconds timeout = kPageTimeout);

  // Clicks the middle of `block` of the page showing with band colour `band`.
  void click_block(demo::Colour band, demo::Block block);

  // The "result" of the next /report of `kind` at or after request index `from`; nothing at the
  // deadline. `next_from` is set past it, for a second round.
  std::optional<std::string> wait_for_report(const std::string& kind, std::size_t from,
                                             std::size_t* next_from,
                                             std::chrono::milliseconds timeout = kPageTimeout);

  bool service_saw(const std::string& method, const std::string& path,
                   std::chrono::milliseconds timeout = kPageTimeout) const;

  // What the client has written to standard error so far; a test keeps the size before an action
  // and looks at what came after.
  std::string client_stderr() const;

  void rebuild_main_window_on_spare(const Environment& extra_env);

  std::unique_ptr<demo::DemoService> service_;
  std::unique_ptr<Session> session_;
  Process* client_ = nullptr;
  WindowId window_ = 0;
  Clock::time_point launched_at_{};
};

}  // namespace vellumo::e2e
