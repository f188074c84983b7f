/*
 * Runs end-to-end client tests against a demo service started on the port the client was built
 * for, inside a session named after the current test. SetUp starts the service and session, and
 * launch_client then starts the client and waits for its "Vellumo" window. The helpers need the
 * session_, window_ and client_ set by those steps. They find the page by a coloured band in
 * window captures, click blocks placed relative to that band, and read report requests from the
 * service's request log. TearDown checks the client's stderr, prints the artefact path after a
 * failure and releases the session before the service.
 */
#include "client_fixture.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

#include "core/config/config_values.h"
#include "harness/deadline.h"
#include "harness/gtest_support.h"
#include "harness/process_stats.h"

#ifndef VELLUMO_E2E_CLIENT
#error "VELLUMO_E2E_CLIENT must name the client executable built for the test origin"
#endif
#ifndef VELLUMO_E2E_PORT
#error "VELLUMO_E2E_PORT must be the port of the client's compiled-in service origin"
#endif

namespace vellumo::e2e {

Rgb to_rgb(demo::Colour colour) {
  return Rgb{colour.r, colour.g, colour.b};
}

// Scans rows from the top and returns the first full-width row whose near-colour fraction exceeds
// 0.95, so a band several rows tall yields its top row. A zero-height image, or no qualifying row,
// yields nullopt.
std::optional<int> band_top(const Image& image, Rgb colour) {
  for (int y = 0; y < image.height; ++y) {
    if (fraction_near(image, colour, 6, Rect{0, y, image.width, 1}) > 0.95) {
      return y;
    }
  }
  return std::nullopt;
}

std::string application_id() {
  return std::string(config::generated_config_values().identifier);
}

// Returns the decoded value of the first pair whose text before '=' equals name exactly. A pair
// with no '=' is compared on its whole text and yields an empty string. Decoding turns '+' into a
// space and %XX into one byte, so "a%2Fb+c" becomes "a/b c".
std::optional<std::string> query_value(const std::string& query, const std::string& name) {
  std::istringstream pairs(query);
  std::string pair;
  while (std::getline(pairs, pair, '&')) {
    auto eq = pair.find('=');
    if (pair.substr(0, eq) != name) {
      continue;
    }
    std::string raw = eq == std::string::npos ? "" : pair.substr(eq + 1);
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // A '%' without two characters after it is copied literally, so a value of "%4" stays "%4".
      if (raw[i] == '%' && i + 2 < raw.size()) {
        out += static_cast<char>(std::strtol(raw.substr(i + 1, 2).c_str(), nullptr, 16));
        i += 2;
      } else {
        out += raw[i] == '+' ? ' ' : raw[i];
      }
    }
    return out;
  }
  return std::nullopt;
}

// ASSERT_TRUE returns early on failure, so service_ or session_ may be unset when TearDown runs;
// configure_session sees the options before Session::start.
void ClientTest::SetUp() {
  demo::ServiceOptions options;
  options.port = VELLUMO_E2E_PORT;
  auto service = demo::DemoService::start(options);
  ASSERT_TRUE(service) << "demo service on port " << VELLUMO_E2E_PORT
                       << " (the port the client was built for): " << service.error().message;
  service_ = std::move(service).value();
  SessionOptions session_options;
  session_options.name = current_test_name();
  configure_session(session_options);
  auto session = Session::start(session_options);
  ASSERT_TRUE(session) << session.error().message;
  session_ = std::move(session).value();
}

void ClientTest::TearDown() {
  if (client_ != nullptr) {
    // The client writes only failure lines to standard error; none of these scenarios fails.
    std::istringstream lines(client_->stderr_text());
    std::string line;
    while (std::getline(lines, line)) {
      // rfind with position 0 only tests for the prefix, so a line fails the check exactly when it
      // starts with "Error: ".
      EXPECT_NE(line.rfind("Error: ", 0), 0u) << "client reported: " << line;
    }
  }
  if (HasFailure() && session_) {
    std::cout << "artefacts: " << session_->artifacts().string() << "\n";
  }
  // The session is released before the service, the reverse of the order SetUp started them.
  session_.reset();
  service_.reset();
}

void ClientTest::launch_client(const Environment& extra_env) {
  launched_at_ = Clock::now();
  auto client = session_->launch("client", {VELLUMO_E2E_CLIENT}, extra_env);
  ASSERT_TRUE(client) << client.error().message;
  client_ = *client;
  auto window = wait_for_window(*session_, "Vellumo", kFirstWindowTimeout);
  if (!window) {
    // A zero wait only probes the exit status without blocking, so the failure message can tell
    // whether the client already died.
    auto status = client_->wait_exit(std::chrono::milliseconds(0));
    FAIL() << window.error().message << "; client "
           << (status ? describe(*status) : std::string("still running")) << "; its stderr:\n"
           << client_->stderr_text();
  }
  window_ = *window;
  if (std::getenv("VELLUMO_E2E_MAIN_FROM_SPARE") != nullptr) {
    ASSERT_NO_FATAL_FAILURE(rebuild_main_window_on_spare(extra_env));
  }
}

// Polls every 50 ms until exactly two web content processes belong to the client, then takes the
// newest as the spare. Any other count at timeout is an error.
Result<pid_t> ClientTest::wait_for_spare_view() {
  std::vector<pid_t> web;
  poll_until(
      [&] {
        web = web_content_processes(client_->pid());
        return web.size() == 2;
      },
      kPageTimeout, std::chrono::milliseconds(50));
  if (web.size() != 2)
    return fail("expected the window's and the spare's web content process, found " +
                std::to_string(web.size()));
  std::optional<pid_t> spare = newest_process(web);
  if (!spare)
    return fail("the web content processes ended");
  return *spare;
}

// The main window is closed, and the spare must outlive it. A second launch must exit with status
// 0 instead of staying up. The window that appears afterwards replaces window_.
void ClientTest::rebuild_main_window_on_spare(const Environment& extra_env) {
  auto spare = wait_for_spare_view();
  ASSERT_TRUE(spare) << spare.error().message;
  auto closed = close_window(*session_, window_);
  ASSERT_TRUE(closed) << closed.error().message;
  auto none = wait_for_no_window(*session_, "Vellumo", kPageTimeout);
  ASSERT_TRUE(none) << none.error().message;
  ASSERT_FALSE(gone_or_zombie(*spare)) << "the spare went with the window";
  auto again = session_->launch("client-again", {VELLUMO_E2E_CLIENT}, extra_env);
  ASSERT_TRUE(again) << again.error().message;
  auto status = (*again)->wait_exit(kFirstWindowTimeout);
  ASSERT_TRUE(status) << "the second launch did not hand over";
  ASSERT_TRUE(status->exited_with(0)) << describe(*status) << ": " << (*again)->stderr_text();
  auto window = wait_for_window(*session_, "Vellumo", kFirstWindowTimeout);
  ASSERT_TRUE(window) << window.error().message;
  window_ = *window;
}

// Captures the window every 250 ms until the band is found. The last capture error or dominant
// colour is kept so the timeout message shows what was on screen.
Result<int> ClientTest::wait_for_page(demo::Colour band, const std::string& name,
                                      std::chrono::milliseconds timeout) {
  std::optional<int> top;
  std::string last;
  poll_until(
      [&] {
        auto image = capture_window(*session_, window_, name);
        if (!image) {
          last = image.error().message;
          return false;
        }
        top = band_top(*image, to_rgb(band));
        if (!top) {
          last = "most of the window is " + to_hex(dominant_colour(*image));
        }
        return top.has_value();
      },
      timeout, std::chrono::milliseconds(250));
  if (top) {
    return *top;
  }
  return fail("no page with band " + demo::css_hex(band) + " within " +
              std::to_string(timeout.count()) + " ms: " + last);
}

void ClientTest::click_block(demo::Colour band, demo::Block block) {
  auto top = wait_for_page(band, "before-click");
  ASSERT_TRUE(top) << top.error().message;
  // Block coordinates are relative to the band's top row; with a top of 120 and a centre y of 40,
  // the click lands at y 160.
  auto clicked = click(*session_, window_, block.center_x(), *top + block.center_y());
  ASSERT_TRUE(clicked) << clicked.error().message;
}

// Looks only at requests from index from onward and takes the first GET to the report path whose
// kind matches. A missing result parameter becomes "". next_from gets the index after the match,
// so a match at 3 gives 4 and the next call skips it. A timeout returns nullopt.
std::optional<std::string> ClientTest::wait_for_report(const std::string& kind, std::size_t from,
                                                       std::size_t* next_from,
                                                       std::chrono::milliseconds timeout) {
  std::optional<std::string> result;
  poll_until(
      [&] {
        auto requests = service_->requests();
        for (std::size_t i = from; i < requests.size(); ++i) {
          const auto& r = requests[i];
          if (r.method == "GET" && r.path == demo::paths::kReport &&
              query_value(r.query, "kind") == kind) {
            result = query_value(r.query, "result").value_or("");
            if (next_from != nullptr) {
              *next_from = i + 1;
            }
            return true;
          }
        }
        return false;
      },
      timeout, std::chrono::milliseconds(100));
  return result;
}

bool ClientTest::service_saw(const std::string& method, const std::string& path,
                             std::chrono::milliseconds timeout) const {
  return service_->wait_for_request(method, path, timeout);
}

std::string ClientTest::client_stderr() const {
  // Empty when no client was launched.
  return client_ != nullptr ? client_->stderr_text() : std::string();
}

}  // namespace vellumo::e2e
