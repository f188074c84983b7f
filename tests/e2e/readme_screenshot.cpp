// vellumo-readme-screenshot OUT.png: the picture of the client in the README, made the way the
// end-to-end tests see the client (the demo service on the test origin, a private display, bus
// and HOME), so that it shows what the client shows today. Signs in as the demo user, waits for the
// dashboard and writes the main window's content to OUT.png. Exit 1 with one line on standard
// error when any step fails within its deadline.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "demo_service.h"
#include "harness/deadline.h"
#include "harness/screenshot.h"
#include "harness/session.h"
#include "harness/x11_tools.h"
#include "pages.h"

#ifndef VELLUMO_E2E_CLIENT
#error "VELLUMO_E2E_CLIENT must name the client executable built for the test origin"
#endif

namespace vellumo::e2e {
namespace {

using namespace std::chrono_literals;

// Where a page with this band colour starts in a capture of the window, once it shows.
Result<int> wait_for_band(const Session& session, WindowId window, demo::Colour colour,
                          const std::string& name) {
  const Rgb band{colour.r, colour.g, colour.b};
  std::optional<int> top;
  poll_until(
      [&] {
        auto image = capture_window(session, window, name);
        if (!image)
          return false;
        for (int y = 0; y < image->height && !top; ++y) {
          if (fraction_near(*image, band, 6, Rect{0, y, image->width, 1}) > 0.95)
            top = y;
        }
        return top.has_value();
      },
      20s, 250ms);
  if (!top)
    return fail("no page with band " + demo::css_hex(colour) + " within 20 s");
  return *top;
}

Result<void> make_screenshot(const std::filesystem::path& out) {
  demo::ServiceOptions options;
  options.port = VELLUMO_E2E_PORT;
  auto service = demo::DemoService::start(options);
  if (!service)
    return fail("demo service: " + service.error().message);
  SessionOptions session_options;
  session_options.name = "readme-screenshot";
  auto session = Session::start(session_options);
  if (!session)
    return fail(session.error());
  // The client opens the dashboard; the service sends it to the sign-in page first.
  (*service)->set_redirect_override(std::string(demo::paths::kDashboard), 303,
                                    std::string(demo::paths::kLogin));
  auto client = (*session)->launch("client", {VELLUMO_E2E_CLIENT});
  if (!client)
    return fail(client.error());
  auto window = wait_for_window(**session, "Vellumo", 30s);
  if (!window)
    return fail(window.error());
  auto login = wait_for_band(**session, *window, demo::colours::kLogin, "login");
  if (!login)
    return fail(login.error());
  (*service)->clear_overrides();
  const demo::Block submit = demo::login_page::kSubmit;
  if (auto clicked = click(**session, *window, submit.center_x(), *login + submit.center_y());
      !clicked)
    return fail(clicked.error());
  auto dashboard = wait_for_band(**session, *window, demo::colours::kDashboard, "dashboard");
  if (!dashboard)
    return fail(dashboard.error());
  std::error_code error;
  std::filesystem::copy_file((*session)->artifacts() / "dashboard.png", out,
                             std::filesystem::copy_options::overwrite_existing, error);
  if (error)
    return fail("cannot write " + out.string() + ": " + error.message());
  return Ok{};
}

}  // namespace
}  // namespace vellumo::e2e

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vellumo-readme-screenshot OUT.png\n");
    return 2;
  }
  auto made = vellumo::e2e::make_screenshot(argv[1]);
  if (!made) {
    std::fprintf(stderr, "vellumo-readme-screenshot: %s\n", made.error().message.c_str());
    return 1;
  }
  return 0;
}
