// The delegate's decisions end to end against the fake shell: what is forwarded, what is cancelled,
// and what each decision sets off (default browser, retry, offline page).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "app/navigation_delegate.h"
#include "app/window_factory.h"
#include "app_state_fixture.h"
#include "fake_shell.h"

namespace vellumo::app {
namespace {

using namespace std::chrono_literals;
using testing::FakeShell;

// kDashboard is the URL the Fixture builds main with, so every check that the window stayed put
// compares against it.
constexpr const char* kDashboard = "https://app.vellumo.example/dashboard";
// The offline page the delegate loads on failures; the query and fragment forms below are tested
// separately.
constexpr const char* kErrorPage = "vellumo://localhost/error.html";

// Each Fixture builds main through build_window and pumps, so window->current is the installed
// Vellumo delegate before a case runs; the scope shuts the shell down at the end of the test.
struct Fixture {
  testing::FakeShellScope scope;
  std::shared_ptr<FakeShell> shell = scope.shell;
  std::shared_ptr<testing::FakeWindow> window;

  Fixture() {
    EXPECT_TRUE(build_window(make_state(), shell, "main", *url::parse(kDashboard)));
    shell->pump();
    window = shell->window("main");
  }
  // A new-window action is modelled by leaving target_frame unset; otherwise main_frame becomes
  // FrameInfo's flag. The answer is captured by reference, so nullopt means the delegate did not
  // answer before returning.
  std::optional<shell::Policy> action(std::optional<std::string> url, bool new_window,
                                      bool main_frame) {
    shell::NavigationAction a;
    a.url = std::move(url);
    if (!new_window)
      a.target_frame = shell::FrameInfo{main_frame};
    std::optional<shell::Policy> answer;
    window->current->decide_policy_for_action(*shell->native("main"), a,
                                              [&](shell::Policy p) { answer = p; });
    return answer;
  }
  // For actions that need fields the short overload does not set, such as started_by_program, kind
  // and user_gesture.
  std::optional<shell::Policy> action(const shell::NavigationAction& a) {
    std::optional<shell::Policy> answer;
    window->current->decide_policy_for_action(*shell->native("main"), a,
                                              [&](shell::Policy p) { answer = p; });
    return answer;
  }
  // Sets only the URL, frame, http flag and status; every other field keeps NavigationResponse's
  // default.
  std::optional<shell::Policy> response(std::optional<std::string> url, bool main_frame, bool http,
                                        int status) {
    shell::NavigationResponse r;
    r.url = std::move(url);
    r.for_main_frame = main_frame;
    r.http = http;
    r.status_code = status;
    std::optional<shell::Policy> answer;
    window->current->decide_policy_for_response(*shell->native("main"), r,
                                                [&](shell::Policy p) { answer = p; });
    return answer;
  }
};

// What a decision must set off besides its answer: an open in the default browser, a load of the
// offline page, or nothing observable.
enum class Effect { None, Browser, ErrorPage };

// One row of the decision table. is_response picks response() over action(); new_window and
// main_frame shape an action's target_frame, while http and status matter only for responses.
struct Case {
  const char* name;
  bool is_response;
  std::optional<std::string> url;
  bool new_window;
  bool main_frame;
  bool http;
  int status;
  shell::Policy answer;  // Allow means forwarded to the shell's delegate, which allows
  Effect effect;
};

class DecisionTable : public ::testing::TestWithParam<Case> {};

TEST_P(DecisionTable, AnswersAndSideEffects) {
  const Case& c = GetParam();
  Fixture f;
  auto inner_before = f.window->inner->calls.size();
  auto answer = c.is_response ? f.response(c.url, c.main_frame, c.http, c.status)
                              : f.action(c.url, c.new_window, c.main_frame);
  // Asserted rather than expected, because the lines below dereference answer.
  ASSERT_TRUE(answer) << "the engine must always be answered, synchronously";
  EXPECT_EQ(*answer, c.answer);
  // Exactly one new call on inner for Allow and none otherwise: in this table an Allow can only
  // come from forwarding, never from the Vellumo delegate itself.
  EXPECT_EQ(f.window->inner->calls.size() - inner_before,
            c.answer == shell::Policy::Allow ? 1u : 0u)
      << "only forwarded decisions reach the shell's delegate";

  switch (c.effect) {
    case Effect::Browser:
      // The open is made from a worker, so the test waits for it with a deadline instead of
      // pumping.
      ASSERT_TRUE(f.shell->wait_for_opened(1, 5s));
      EXPECT_EQ(f.shell->opened_urls(), std::vector<std::string>{*c.url});
      EXPECT_EQ(f.window->url, kDashboard) << "the window stays where it was";
      break;
    case Effect::ErrorPage:
      // wait_for_log pumps while it waits, so an offline-page load posted to the main thread is
      // also seen.
      EXPECT_TRUE(f.shell->wait_for_log(std::string("navigate main ") + kErrorPage, 5s));
      break;
    case Effect::None:
      // Nothing is awaited here, so a short sleep and a pump give a stray worker or posted task
      // the chance to show itself before the test asserts there was none.
      std::this_thread::sleep_for(20ms);
      f.shell->pump();
      EXPECT_TRUE(f.shell->opened_urls().empty());
      EXPECT_EQ(f.window->url, kDashboard);
      break;
  }
}

// Fields follow Case's order: name, is_response, url, new_window, main_frame, http, status,
// answer, effect. For example, action_external_main is a main-frame action to another site: it
// gets Cancel, and the browser receives the URL exactly as given, with query and fragment.
const Case kCases[] = {
    {"action_new_window_forwarded", false, "https://example.org/", true, false, false, 0,
     shell::Policy::Allow, Effect::None},
    {"action_without_url", false, std::nullopt, false, true, false, 0, shell::Policy::Cancel,
     Effect::None},
    {"action_unparseable_url", false, "http://[::1", false, true, false, 0, shell::Policy::Cancel,
     Effect::None},
    {"action_blank_sub", false, "about:blank", false, false, false, 0, shell::Policy::Allow,
     Effect::None},
    {"action_srcdoc_main", false, "about:srcdoc", false, true, false, 0, shell::Policy::Allow,
     Effect::None},
    {"action_blank_fragment", false, "about:blank#x", false, true, false, 0, shell::Policy::Cancel,
     Effect::None},
    // Only the client's own load shows the offline page (see below); a page's link there does not.
    {"action_error_page_main_by_a_page", false, kErrorPage, false, true, false, 0,
     shell::Policy::Cancel, Effect::None},
    {"action_error_page_sub", false, kErrorPage, false, false, false, 0, shell::Policy::Cancel,
     Effect::None},
    {"action_retry_sub", false, "vellumo://localhost/error.html?retry", false, false, false, 0,
     shell::Policy::Cancel, Effect::None},
    {"action_error_page_empty_query", false, "vellumo://localhost/error.html?", false, true, false,
     0, shell::Policy::Cancel, Effect::None},
    {"action_in_app", false, "https://app.vellumo.example/dashboard/inbox", false, true, false, 0,
     shell::Policy::Allow, Effect::None},
    {"action_external_main", false, "https://example.org/a?b=%20c#d", false, true, false, 0,
     shell::Policy::Cancel, Effect::Browser},
    {"action_external_sub", false, "https://example.org/a", false, false, false, 0,
     shell::Policy::Cancel, Effect::None},
    {"action_browser_only_main", false, "https://app.vellumo.example/partners/ticketdealer/42",
     false, true, false, 0, shell::Policy::Cancel, Effect::Browser},
    {"action_mailto", false, "mailto:help@vellumo.example", false, true, false, 0,
     shell::Policy::Cancel, Effect::None},
    {"action_credentials", false, "https://u:p@app.vellumo.example/dashboard", false, true, false,
     0, shell::Policy::Cancel, Effect::None},
    {"response_not_http", true, "vellumo://localhost/error.html", false, true, false, 0,
     shell::Policy::Allow, Effect::None},
    {"response_http_without_url", true, std::nullopt, false, true, true, 200, shell::Policy::Cancel,
     Effect::None},
    {"response_in_app_200", true, "https://app.vellumo.example/dashboard", false, true, true, 200,
     shell::Policy::Allow, Effect::None},
    {"response_in_app_404", true, "https://app.vellumo.example/nope", false, true, true, 404,
     shell::Policy::Allow, Effect::None},
    {"response_main_500", true, "https://app.vellumo.example/dashboard", false, true, true, 500,
     shell::Policy::Cancel, Effect::ErrorPage},
    {"response_main_503", true, "https://app.vellumo.example/dashboard", false, true, true, 503,
     shell::Policy::Cancel, Effect::ErrorPage},
    {"response_sub_503", true, "https://app.vellumo.example/frame", false, false, true, 503,
     shell::Policy::Allow, Effect::None},
    {"response_external_main_after_redirect", true, "https://example.org/landing", false, true,
     true, 200, shell::Policy::Cancel, Effect::Browser},
    {"response_external_sub", true, "https://example.org/frame", false, false, true, 200,
     shell::Policy::Cancel, Effect::None},
};

// The third argument names each instance after its row, so a failure reads as
// Delegate/DecisionTable.AnswersAndSideEffects/<name>.
INSTANTIATE_TEST_SUITE_P(Delegate, DecisionTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Loading kErrorPage into the main frame is allowed only with started_by_program set; the same URL
// reached by a click, back-forward or any other navigation of the page is cancelled.
TEST(OwnPages, TheOfflinePageLoadsForTheProgramOnly) {
  Fixture f;
  shell::NavigationAction a;
  a.url = kErrorPage;
  a.target_frame = shell::FrameInfo{true};
  a.started_by_program = true;
  EXPECT_EQ(f.action(a), shell::Policy::Allow);
  a.started_by_program = false;
  for (auto kind : {policy::NavigationKind::LinkClicked, policy::NavigationKind::BackForward,
                    policy::NavigationKind::Other}) {
    a.kind = kind;
    // Only the click carries a gesture, as a person's click would; every kind must still get
    // Cancel.
    a.user_gesture = kind == policy::NavigationKind::LinkClicked;
    EXPECT_EQ(f.action(a), shell::Policy::Cancel) << static_cast<int>(kind);
  }
}

// Callers compare against a count taken before the action, so the loads made while building the
// fixture do not count.
std::size_t dashboard_loads(const FakeShell& shell) {
  const auto log = shell.log();
  return static_cast<std::size_t>(
      std::count(log.begin(), log.end(), std::string("navigate main ") + kDashboard));
}

// The offline page's link asks for the retry; it counts only while the view shows the offline
// page, so a page of the service cannot send the window to the dashboard through it.
struct RetryCase {
  const char* name;
  std::optional<std::string> shown;  // the page the view last committed
  bool retries;
};

void PrintTo(const RetryCase& c, std::ostream* os) {
  *os << c.name;
}

class RetryFromTheOfflinePage : public ::testing::TestWithParam<RetryCase> {};

TEST_P(RetryFromTheOfflinePage, OnlyWhileItShows) {
  const RetryCase& c = GetParam();
  Fixture f;
  const auto before = dashboard_loads(*f.shell);
  shell::NavigationAction a;
  a.url = "vellumo://localhost/error.html?retry";
  a.target_frame = shell::FrameInfo{true};
  a.kind = policy::NavigationKind::LinkClicked;
  a.user_gesture = true;
  // shown_url is the only field varied across cases: the retry counts only when it is the offline
  // page, with or without a fragment.
  a.shown_url = c.shown;
  EXPECT_EQ(f.action(a), shell::Policy::Cancel) << "the retry address itself never loads";
  // A real retry is awaited up to 5s; where none is expected, 100ms bounds how long the loop gives
  // a wrong retry to appear.
  const auto deadline = std::chrono::steady_clock::now() + (c.retries ? 5s : 100ms);
  while (dashboard_loads(*f.shell) == before && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(dashboard_loads(*f.shell), before + (c.retries ? 1 : 0));
  // The retry is handled by the Vellumo delegate alone and is never forwarded to the shell's
  // delegate.
  EXPECT_TRUE(f.window->inner->calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Delegate, RetryFromTheOfflinePage,
                         ::testing::Values(RetryCase{"offline_page_shows", kErrorPage, true},
                                           RetryCase{"offline_page_at_a_fragment_shows",
                                                     "vellumo://localhost/error.html#top", true},
                                           RetryCase{"service_page_shows", kDashboard, false},
                                           RetryCase{"other_built_in_page_shows",
                                                     "vellumo://localhost/other.html", false},
                                           RetryCase{"nothing_committed_yet", std::nullopt, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- actions whose frame the engine does not name ----

struct FactsCase {
  const char* name;
  const char* url;
  policy::NavigationKind kind;
  bool gesture;
  bool redirect;
  bool by_program;
  bool address_is_target;
  std::optional<bool> exact;  // the engine's own main-frame flag, where it gives one
  shell::Policy answer;       // Allow: handed on to the shell's delegate
  Effect effect;
};

class FrameFromFacts : public ::testing::TestWithParam<FactsCase> {};

TEST_P(FrameFromFacts, DecidesOrDefersToTheResponse) {
  const FactsCase& c = GetParam();
  Fixture f;
  shell::NavigationAction a;
  a.url = c.url;
  // Every row leaves the exact flag empty except the last two, so the delegate must judge the
  // frame from the other facts, or forward the action for the response to settle.
  a.target_frame = shell::FrameInfo{c.exact};
  a.kind = c.kind;
  a.user_gesture = c.gesture;
  a.redirect = c.redirect;
  a.started_by_program = c.by_program;
  a.main_frame_address_is_target = c.address_is_target;
  auto answer = f.action(a);
  ASSERT_TRUE(answer) << "the engine must always be answered, synchronously";
  EXPECT_EQ(*answer, c.answer);
  // Here Allow means handed on undecided, which reaches inner exactly once.
  EXPECT_EQ(f.window->inner->calls.size(), c.answer == shell::Policy::Allow ? 1u : 0u);
  switch (c.effect) {
    case Effect::Browser:
      ASSERT_TRUE(f.shell->wait_for_opened(1, 5s));
      // The extra wait after the first open lets a second, wrong open show up before the list is
      // compared.
      std::this_thread::sleep_for(20ms);
      EXPECT_EQ(f.shell->opened_urls(), std::vector<std::string>{c.url});
      break;
    case Effect::None:
      std::this_thread::sleep_for(20ms);
      f.shell->pump();
      EXPECT_TRUE(f.shell->opened_urls().empty());
      EXPECT_EQ(f.window->url, kDashboard) << "no retry, no offline page";
      break;
    case Effect::ErrorPage:
      // No row of kFactsCases expects the offline page, so reaching this branch means a row of the
      // table is wrong.
      FAIL() << "not a case of this table";
  }
}

using T = policy::NavigationKind;
constexpr auto kAllow = shell::Policy::Allow;
constexpr auto kCancel = shell::Policy::Cancel;
// A site outside the service: in these tables a main-frame navigation to it is cancelled and
// opened in the browser, and a sub-frame one is only cancelled.
constexpr const char* kOtherSite = "https://example.org/sso";

// Fields follow FactsCase's order: name, url, kind, gesture, redirect, by_program,
// address_is_target, exact, answer, effect. The unknown_redirect rows show the split. A redirect
// of unknown frame to another site is handed on (Allow), since the frame decides between browser
// and nothing. Mailto, retry and the offline page are cancelled, as every frame refuses them.
const FactsCase kFactsCases[] = {
    // Without a person or the program behind it: a script's or an iframe's own load.
    {"script_or_iframe_to_other_site",
     kOtherSite,
     T::Other,
     false,
     false,
     false,
     false,
     {},
     kCancel,
     Effect::None},
    {"script_or_iframe_in_app",
     kDashboard,
     T::Other,
     false,
     false,
     false,
     false,
     {},
     kAllow,
     Effect::None},
    {"script_or_iframe_to_retry",
     "vellumo://localhost/error.html?retry",
     T::Other,
     false,
     false,
     false,
     false,
     {},
     kCancel,
     Effect::None},
    // What a person or the program asked for is the main frame's.
    {"click_to_other_site",
     kOtherSite,
     T::LinkClicked,
     true,
     false,
     false,
     false,
     {},
     kCancel,
     Effect::Browser},
    {"gesture_to_other_site",
     kOtherSite,
     T::Other,
     true,
     false,
     false,
     false,
     {},
     kCancel,
     Effect::Browser},
    {"programs_load_of_other_site",
     kOtherSite,
     T::Other,
     false,
     false,
     true,
     false,
     {},
     kCancel,
     Effect::Browser},
    // A click or a form without a gesture and without a report is no person's: a sandboxed
    // frame's script, a form aimed at a named iframe that has not loaded yet.
    {"scripted_click_to_other_site",
     kOtherSite,
     T::LinkClicked,
     false,
     false,
     false,
     false,
     {},
     kCancel,
     Effect::None},
    {"scripted_form_to_other_site",
     kOtherSite,
     T::FormSubmitted,
     false,
     false,
     false,
     false,
     {},
     kCancel,
     Effect::None},
    {"redirect_of_a_click_to_other_site",
     kOtherSite,
     T::LinkClicked,
     true,
     true,
     false,
     false,
     {},
     kCancel,
     Effect::Browser},
    {"redirect_of_a_form_to_other_site",
     kOtherSite,
     T::FormSubmitted,
     true,
     true,
     false,
     false,
     {},
     kCancel,
     Effect::Browser},
    // Its response names the frame.
    {"redirect_of_a_scripted_form_to_other_site",
     kOtherSite,
     T::FormSubmitted,
     false,
     true,
     false,
     false,
     {},
     kAllow,
     Effect::None},
    {"redirect_the_engine_shows_in_the_main_frame",
     kOtherSite,
     T::Other,
     false,
     true,
     false,
     true,
     {},
     kCancel,
     Effect::Browser},
    // A redirect of unknown frame: decided where every frame agrees, else left to the response.
    {"unknown_redirect_to_other_site",
     kOtherSite,
     T::Other,
     false,
     true,
     false,
     false,
     {},
     kAllow,
     Effect::None},
    {"unknown_redirect_to_browser_only_path",
     "https://app.vellumo.example/partners/ticketdealer/42",
     T::Other,
     false,
     true,
     false,
     false,
     {},
     kAllow,
     Effect::None},
    {"unknown_redirect_in_app",
     kDashboard,
     T::Other,
     false,
     true,
     false,
     false,
     {},
     kAllow,
     Effect::None},
    {"unknown_redirect_to_mailto",
     "mailto:help@vellumo.example",
     T::Other,
     false,
     true,
     false,
     false,
     {},
     kCancel,
     Effect::None},
    {"unknown_redirect_to_retry",
     "vellumo://localhost/error.html?retry",
     T::Other,
     false,
     true,
     false,
     false,
     {},
     kCancel,
     Effect::None},
    {"unknown_redirect_to_offline_page",
     kErrorPage,
     T::Other,
     false,
     true,
     false,
     false,
     {},
     kCancel,
     Effect::None},
    // The engine's own flag, where there is one, beats the facts.
    {"exact_sub_frame_click", kOtherSite, T::LinkClicked, true, false, false, false, false, kCancel,
     Effect::None},
    {"exact_main_frame_redirect", kOtherSite, T::Other, false, true, false, false, true, kCancel,
     Effect::Browser},
};

INSTANTIATE_TEST_SUITE_P(Delegate, FrameFromFacts, ::testing::ValuesIn(kFactsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the page's report of the frame ----

using R = policy::FrameReport;
// A path on the service's own host that is still sent to the default browser, as
// action_browser_only_main shows.
constexpr const char* kBrowserOnly = "https://app.vellumo.example/partners/ticketdealer/42";

// report_before fills the action's frame_report. held says the decision must wait in
// FakeWindow::held until end_frame_report_wait ends it with report_after.
struct ReportCase {
  const char* name;
  const char* url;
  policy::NavigationKind kind;
  bool gesture;
  bool redirect;
  R report_before;  // the page's report had already come when the engine asked
  bool held;        // the decision waits for a report
  R report_after;   // what ends the wait: a late report, or None for the deadline
  shell::Policy answer;
  Effect effect;
};

class FrameReportWait : public ::testing::TestWithParam<ReportCase> {};

// Decisions that hang on the frame wait for the page's report, and only those; what ends the wait
// decides as a report that came in time would have.
TEST_P(FrameReportWait, HoldsOnlyWhatTheReportDecides) {
  const ReportCase& c = GetParam();
  Fixture f;
  // Turns on the page's reports for this window so await_frame_report can hold decisions; with it
  // off, nothing is ever held.
  f.window->frame_reports = true;
  shell::NavigationAction a;
  a.url = c.url;
  a.target_frame = shell::FrameInfo{};
  a.kind = c.kind;
  a.user_gesture = c.gesture;
  a.redirect = c.redirect;
  a.frame_report = c.report_before;
  // Outlives this call: a held decision is answered later.
  auto answer = std::make_shared<std::optional<shell::Policy>>();
  // The lambda copies the shared_ptr, unlike the by-reference lambdas of Fixture.
  f.window->current->decide_policy_for_action(*f.shell->native("main"), a,
                                              [answer](shell::Policy p) { *answer = p; });
  if (c.held) {
    EXPECT_FALSE(*answer) << "answered without waiting for the page's report";
    ASSERT_EQ(f.window->held.size(), 1u);
    // The fake ends the wait by asking the window's delegate again with report_after, so that
    // second pass must decide without holding; held must then be empty.
    f.shell->end_frame_report_wait("main", c.report_after);
    EXPECT_TRUE(f.window->held.empty()) << "held a second time";
  } else {
    EXPECT_TRUE(f.window->held.empty()) << "held a decision the report cannot change";
  }
  ASSERT_TRUE(*answer) << "the engine was never answered";
  EXPECT_EQ(**answer, c.answer);
  if (c.effect == Effect::Browser) {
    ASSERT_TRUE(f.shell->wait_for_opened(1, 5s));
  }
  // The sleep runs in every case, so an unexpected open arriving after the answer still shows up
  // in opened_urls.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(f.shell->opened_urls(), c.effect == Effect::Browser ? std::vector<std::string>{c.url}
                                                                : std::vector<std::string>{});
}

// Fields follow ReportCase's order: name, url, kind, gesture, redirect, report_before, held,
// report_after, answer, effect. A TopWindow report, early or late, sends another site to the
// browser even from a script. A NestedWindow report keeps it from the browser even for a click
// with a gesture.
const ReportCase kReportCases[] = {
    // Reported before the engine asks (every kind of navigation but navigation.navigate()).
    {"script_moving_the_top_window", kOtherSite, T::Other, false, false, R::TopWindow, false,
     R::None, kCancel, Effect::Browser},
    {"click_inside_an_iframe", kOtherSite, T::LinkClicked, true, false, R::NestedWindow, false,
     R::None, kCancel, Effect::None},
    {"form_inside_an_iframe", kOtherSite, T::FormSubmitted, false, false, R::NestedWindow, false,
     R::None, kCancel, Effect::None},
    // Reported late.
    {"late_top_report", kOtherSite, T::Other, false, false, R::None, true, R::TopWindow, kCancel,
     Effect::Browser},
    {"late_top_report_browser_only_path", kBrowserOnly, T::Other, false, false, R::None, true,
     R::TopWindow, kCancel, Effect::Browser},
    {"late_nested_report", kOtherSite, T::LinkClicked, true, false, R::None, true, R::NestedWindow,
     kCancel, Effect::None},
    // No report by the deadline: the action's kind and gesture decide, as without reports.
    {"unreported_iframe_load", kOtherSite, T::Other, false, false, R::None, true, R::None, kCancel,
     Effect::None},
    {"unreported_click", kOtherSite, T::LinkClicked, true, false, R::None, true, R::None, kCancel,
     Effect::Browser},
    // Never held: what stays in the app, what is refused in every frame, and redirects, which
    // have no report.
    {"script_to_a_service_page", kDashboard, T::Other, false, false, R::None, false, R::None,
     kAllow, Effect::None},
    {"mailto", "mailto:help@vellumo.example", T::Other, false, false, R::None, false, R::None,
     kCancel, Effect::None},
    {"redirect_to_other_site", kOtherSite, T::Other, false, true, R::None, false, R::None, kAllow,
     Effect::None},
};

INSTANTIATE_TEST_SUITE_P(Delegate, FrameReportWait, ::testing::ValuesIn(kReportCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without the page's reports (an engine without the navigation API) nothing is held, and a
// script's own navigation to another site is cancelled with nothing opened, as before.
TEST(FrameReportWait, WithoutReportsNothingWaits) {
  Fixture f;
  // A Fixture's window starts with frame_reports off, which is the state this test relies on.
  ASSERT_FALSE(f.window->frame_reports);
  shell::NavigationAction a;
  a.url = kOtherSite;
  a.target_frame = shell::FrameInfo{};
  // An unnamed frame with no kind, gesture, redirect or report is cancelled outright, not held.
  EXPECT_EQ(f.action(a), shell::Policy::Cancel);
  std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(f.shell->opened_urls().empty());
}

// A redirect to another site that was handed on undecided is decided by its response, whose frame
// the engine names: the main frame's goes to the default browser once, a sub-frame's nowhere.
TEST(UnknownFrame, ARedirectHandedOnIsDecidedByItsResponse) {
  for (bool main_frame : {true, false}) {
    SCOPED_TRACE(main_frame ? "main frame" : "sub-frame");
    Fixture f;
    shell::NavigationAction a;
    a.url = kOtherSite;
    a.target_frame = shell::FrameInfo{};
    a.redirect = true;
    // First the action: a redirect of unknown frame to another site is handed on and reaches inner
    // once.
    ASSERT_EQ(f.action(a), shell::Policy::Allow);
    // Then the response decides, using the frame flag the engine supplies: Cancel in both frames,
    // with the browser opened only for the main frame.
    EXPECT_EQ(f.response(kOtherSite, main_frame, true, 200), shell::Policy::Cancel);
    if (main_frame) {
      ASSERT_TRUE(f.shell->wait_for_opened(1, 5s));
    }
    // Waits even after the open, so a second open, or a late one in the sub-frame case, would
    // still be seen.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(f.shell->opened_urls(),
              main_frame ? std::vector<std::string>{kOtherSite} : std::vector<std::string>{});
    EXPECT_EQ(f.window->inner->calls, std::vector<std::string>{std::string("action ") + kOtherSite})
        << "only the action was handed on";
  }
}

TEST(ErrorPage, IsNeverLoadedOverItself) {
  for (const char* current :
       {kErrorPage, "vellumo://localhost/error.html?x", "vellumo://localhost/error.html#y"}) {
    SCOPED_TRACE(current);
    Fixture f;
    // Sets the shown URL to the offline page, with or without a query or fragment, so did_fail
    // finds it already showing.
    f.window->url = current;
    auto before = f.shell->log().size();
    f.window->current->did_fail(*f.shell->native("main"),
                                shell::NavigationError{"g-io-error-quark", 39, "refused"});
    f.shell->pump();
    // No new log entry at all: neither a load of the offline page nor any other shell call follows
    // the failure.
    EXPECT_EQ(f.shell->log().size(), before);
  }
}

TEST(ErrorPage, FollowsTheFailureRule) {
  struct FailureCase {
    const char* domain;
    int code;
    bool shows;
  };
  // Each domain and code pair is tried through both did_fail_provisional and did_fail, which must
  // agree; only the first and last pairs show the offline page.
  for (auto c :
       {FailureCase{"g-io-error-quark", 39, true}, FailureCase{"WebKitNetworkError", 302, false},
        FailureCase{"WebKitPolicyError", 102, false}, FailureCase{"WebKitPluginError", 204, false},
        FailureCase{"WebKitPolicyError", 101, true}}) {
    for (bool provisional : {true, false}) {
      SCOPED_TRACE(std::string(c.domain) + " " + std::to_string(c.code));
      Fixture f;
      shell::NavigationError error{c.domain, c.code, "x"};
      auto native = f.shell->native("main");
      if (provisional) {
        f.window->current->did_fail_provisional(*native, error);
      } else {
        f.window->current->did_fail(*native, error);
      }
      f.shell->pump();
      EXPECT_EQ(f.window->url, c.shows ? kErrorPage : kDashboard);
    }
  }
}

TEST(ErrorPage, ShownWhenTheWebContentProcessEnds) {
  Fixture f;
  f.window->current->web_content_process_did_terminate(*f.shell->native("main"));
  // pump runs any load posted to the main thread before the window's url is read.
  f.shell->pump();
  EXPECT_EQ(f.window->url, kErrorPage);
  EXPECT_TRUE(f.window->inner->calls.empty()) << "the shell's own handling is not invoked";
}

// Compared with a count taken first, this tells a new load of the offline page from earlier ones.
std::size_t error_page_loads(const FakeShell& shell) {
  const auto log = shell.log();
  return static_cast<std::size_t>(
      std::count(log.begin(), log.end(), std::string("navigate main ") + kErrorPage));
}

// Whatever the view showed went with the process, the offline page too: it is loaded again.
TEST(ErrorPage, LoadedAgainWhenTheProcessEndsWhileItShows) {
  for (const char* current : {kErrorPage, "vellumo://localhost/error.html#top"}) {
    SCOPED_TRACE(current);
    Fixture f;
    f.window->url = current;
    const auto before = error_page_loads(*f.shell);
    ::testing::internal::CaptureStderr();
    f.window->current->web_content_process_did_terminate(*f.shell->native("main"));
    f.shell->pump();
    // No stderr line is expected: reloading the offline page over itself is the normal path,
    // unlike the refusal that CrashBound checks.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(error_page_loads(*f.shell), before + 1);
    EXPECT_EQ(f.window->url, kErrorPage);
  }
}

struct CrashCase {
  const char* name;
  std::vector<int> seconds;  // when the web content process ends, from the first time
  // Per end: R the offline page is loaded again; S it is not, and the notice that the page is
  // not working covers the view instead.
  std::string outcome;
};

// Counts log entries of the notice over main with its exact text and button, as the fake records
// them.
std::size_t notices(const FakeShell& shell) {
  const auto log = shell.log();
  return static_cast<std::size_t>(std::count(
      log.begin(), log.end(), "notice main Die Seite reagiert nicht. [Erneut versuchen]"));
}

class CrashBound : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashBound, ReloadsAtMostThreeTimesWithinThirtySeconds) {
  const CrashCase& c = GetParam();
  Fixture f;
  // A fake clock that starts at the zero time point and is moved to each case's second before the
  // crash, so the thirty-second period is measured without real time.
  std::chrono::steady_clock::time_point now{};
  // A second delegate, built with the clock and forwarding to the window's own inner delegate,
  // replaces the installed one through the native view.
  auto delegate = std::make_shared<VellumoNavigationDelegate>(f.shell, "main", f.window->inner,
                                                              make_state(), [&now] { return now; });
  auto native = f.shell->native("main");
  native->set_navigation_delegate(delegate);

  std::string outcome;
  for (int at : c.seconds) {
    SCOPED_TRACE(at);
    now = std::chrono::steady_clock::time_point{} + std::chrono::seconds(at);
    f.window->url = kErrorPage;  // the offline page showed when the process ended
    const auto before = error_page_loads(*f.shell);
    const auto notices_before = notices(*f.shell);
    ::testing::internal::CaptureStderr();
    f.window->current->web_content_process_did_terminate(*native);
    f.shell->pump();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // A crash counts as R when it added exactly one offline-page load, else as S. An S must show
    // one notice and print the refusal line; an R does neither.
    const bool reloaded = error_page_loads(*f.shell) == before + 1;
    outcome += reloaded ? 'R' : 'S';
    EXPECT_EQ(notices(*f.shell) - notices_before, reloaded ? 0u : 1u);
    EXPECT_EQ(err, reloaded ? ""
                            : "Vellumo stopped reloading the offline page: the web content "
                              "process keeps ending\n");
  }
  EXPECT_EQ(outcome, c.outcome);
}

// The notice's button is the offline page's retry: the dashboard, in the same window.
TEST(CrashBound, TheNoticeRetriesToTheDashboard) {
  Fixture f;
  auto native = f.shell->native("main");
  ::testing::internal::CaptureStderr();
  // Runs kMaxCrashReloads + 1 ends in quick succession: the first ones reload, and the last is
  // refused and puts up the single notice.
  for (std::size_t end = 0; end <= kMaxCrashReloads; ++end) {
    f.window->current->web_content_process_did_terminate(*native);
    f.shell->pump();
  }
  (void)::testing::internal::GetCapturedStderr();
  ASSERT_EQ(notices(*f.shell), 1u);
  const std::string to_dashboard = std::string("navigate main ") + kDashboard;
  auto dashboard_loads = [&] {
    const auto log = f.shell->log();
    return std::count(log.begin(), log.end(), to_dashboard);
  };
  const auto before = dashboard_loads();
  // The loop below polls the log without pumping, so the dashboard load must come from
  // press_notice itself or from another thread.
  ASSERT_TRUE(f.shell->press_notice("main"));
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (dashboard_loads() == before && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(dashboard_loads(), before + 1) << "the retry did not load the dashboard";
  EXPECT_FALSE(f.window->notice) << "the notice stays after its button was pressed";
}

// Traced for refusals_do_not_count: reloads at 0, 1 and 2. At 3 and 4, three reloads are under
// thirty seconds old, so S. At 30, the reload at 0 drops out, leaving 1 and 2, so R. At 31, the
// one at 1 drops out, leaving 2 and 30, so R. The second 31 finds 2, 30 and 31, so S.
INSTANTIATE_TEST_SUITE_P(
    Delegate, CrashBound,
    ::testing::Values(CrashCase{"three_in_a_row", {0, 1, 2}, "RRR"},
                      CrashCase{"fourth_within_the_period", {0, 1, 2, 29}, "RRRS"},
                      CrashCase{
                          "fourth_once_the_first_is_thirty_seconds_old", {0, 1, 2, 30}, "RRRR"},
                      // Refusals load nothing and so do not count.
                      CrashCase{"refusals_do_not_count", {0, 1, 2, 3, 4, 30, 31, 31}, "RRRSSRRS"},
                      CrashCase{"spread_out", {0, 11, 22, 33, 44, 55, 66}, "RRRRRRR"},
                      CrashCase{"all_at_once", {5, 5, 5, 5}, "RRRS"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemBrowser, AFailedHandOffPrintsOneLineAndNothingElse) {
  Fixture f;
  // With open failing, the URL is still recorded, which is what wait_for_opened waits for.
  f.shell->failing.insert("open");
  ::testing::internal::CaptureStderr();
  // A main-frame action to another site is cancelled and handed to the browser as usual; only the
  // hand-off fails.
  EXPECT_EQ(f.action("https://example.org/x", false, true), shell::Policy::Cancel);
  ASSERT_TRUE(f.shell->wait_for_opened(1, 5s));
  // The worker writes its line right after the launcher answered.
  std::this_thread::sleep_for(300ms);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Vellumo could not open the system browser: Operation not supported\n");
}

TEST(InstallNavigationDelegate, AFailedInstallationEndsOnTheOfflinePage) {
  testing::FakeShellScope scope;
  auto shell = scope.shell;
  // The shell builds main without its own delegate, so installing the Vellumo delegate fails,
  // while build_window itself still succeeds.
  shell->drop_inner_delegates = true;
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(build_window(make_state(), shell, "main", *url::parse(kDashboard)));
  shell->pump();
  // A second pump runs whatever the first pass posted, such as a load that follows the failed
  // installation.
  shell->pump();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Vellumo could not configure the system WebView: WKWebView navigation delegate "
            "missing\n");
  EXPECT_EQ(shell->window("main")->url, kErrorPage);
}

}  // namespace
}  // namespace vellumo::app
