#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

#include "app/app_state.h"
#include "app/attachment_windows.h"
#include "app/fatal.h"
#include "app/window_factory.h"
#include "app_state_fixture.h"
#include "fake_shell.h"

namespace vellumo::app {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> builds(const testing::FakeShell& shell) {
  std::vector<std::string> out;
  for (const std::string& entry : shell.log()) {
    if (entry.starts_with("build ") || entry.starts_with("navigate "))
      out.push_back(entry);
  }
  return out;
}

// Lets every worker end and the main-thread tasks they posted run.
void settle(testing::FakeShell& shell) {
  for (int round = 0; round < 5; ++round) {
    ASSERT_TRUE(wait_for_workers(5s));
    shell.pump();
  }
}

struct RequestCase {
  std::string url;
  std::vector<std::string> built;   // build and first-navigation entries of the fake shell
  std::vector<std::string> opened;  // URLs handed to the default browser
  // The URL names the case in test listings, instead of the record's bytes.
  friend void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.url; }
};

class NewWindowRequest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(NewWindowRequest, IsRefusedAndSentWhereItsURLBelongs) {
  testing::FakeShellScope scope;
  auto shell = scope.shell;
  auto state = make_state();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(handle_new_window_request(shell, state, shell::NewWindowRequest{GetParam().url}),
            shell::NewWindowAnswer::Deny);
  settle(*shell);
  ASSERT_TRUE(shell->wait_for_opened(GetParam().opened.size(), 5s));
  EXPECT_EQ(builds(*shell), GetParam().built);
  EXPECT_EQ(shell->opened_urls(), GetParam().opened);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "only a failed build has a message";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewWindowRequest,
    ::testing::Values(
        RequestCase{"https://app.vellumo.example/tickets/5?tab=files#top",
                    {"build attachment-1 about:blank",
                     "navigate attachment-1 https://app.vellumo.example/tickets/5?tab=files#top"},
                    {}},
        RequestCase{"https://example.org/help", {}, {"https://example.org/help"}},
        RequestCase{"https://app.vellumo.example/partners/ticketdealer/offer",
                    {},
                    {"https://app.vellumo.example/partners/ticketdealer/offer"}},
        RequestCase{"about:blank", {}, {}}, RequestCase{"mailto:support@vellumo.example", {}, {}},
        RequestCase{"data:text/html,<p>hi</p>", {}, {}},
        RequestCase{"blob:https://app.vellumo.example/6f1c", {}, {}},
        RequestCase{"https://user:secret@app.vellumo.example/dashboard", {}, {}},
        RequestCase{"https://user@example.org/", {}, {}}, RequestCase{"not a url", {}, {}}));

TEST(AttachmentNumbers, AreNeverReusedEvenAfterAFailedBuild) {
  testing::FakeShellScope scope;
  auto shell = scope.shell;
  auto state = make_state();
  const std::string page = "https://app.vellumo.example/tickets/5";

  shell->failing.insert("build");
  ::testing::internal::CaptureStderr();
  (void)handle_new_window_request(shell, state, {page});
  settle(*shell);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Vellumo could not open the attachment window: window could not be built\n");
  EXPECT_FALSE(shell->window("attachment-1"));

  shell->failing.clear();
  // The same URL twice: two windows, two numbers, both after the failed one.
  (void)handle_new_window_request(shell, state, {page});
  settle(*shell);
  (void)handle_new_window_request(shell, state, {page});
  settle(*shell);
  EXPECT_TRUE(shell->window("attachment-2"));
  EXPECT_TRUE(shell->window("attachment-3"));
  EXPECT_EQ(state->attachment_counter.load(), 4u);
  // A request for another site takes no number.
  (void)handle_new_window_request(shell, state, {"https://example.org/"});
  EXPECT_EQ(state->attachment_counter.load(), 4u);
}

TEST(AttachmentWindows, AreBuiltLikeOtherWindowsAndOpenFurtherOnes) {
  testing::FakeShellScope scope;
  auto shell = scope.shell;
  auto state = make_state();
  ASSERT_TRUE(show_main_window(state, shell));
  auto main = shell->window("main");
  ASSERT_TRUE(main && main->spec.on_new_window);
  EXPECT_EQ(main->spec.on_new_window({"https://app.vellumo.example/a"}),
            shell::NewWindowAnswer::Deny);
  settle(*shell);

  auto first = shell->window("attachment-1");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->spec.inner_size, kAttachmentSize);
  EXPECT_EQ(first->spec.min_inner_size, kMinimumSize);
  EXPECT_TRUE(first->spec.on_page_load && first->spec.on_download.requested &&
              first->spec.on_permission);
  ASSERT_TRUE(first->spec.on_new_window);
  EXPECT_EQ(first->spec.on_new_window({"https://app.vellumo.example/b"}),
            shell::NewWindowAnswer::Deny);
  settle(*shell);
  auto second = shell->window("attachment-2");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->url, "https://app.vellumo.example/b");
}

}  // namespace
}  // namespace vellumo::app
