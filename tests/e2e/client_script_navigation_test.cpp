// Navigations that page script starts, and navigations inside iframes, seen from outside: which
// of them reach the default browser. The engine does not say which frame an action moves; the
// client learns it from the page's own navigate events. Every case is a dashboard page of its
// own that makes one move shortly after loading and then reports it (kind "leaving", result the
// move's name, or "error-NAME" when the page's script failed).
//
// - A script moving the main frame to another site or to the browser-only path, in whatever way,
//   reaches the default browser exactly once, and the window stays where it was.
// - An iframe's own navigation to another site opens nothing.
// - A script moving the main frame to a service page loads it in the window.
// - A navigate event the page makes up, and a navigation the page cancels itself, cannot make a
//   later iframe load count as the main frame's.

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "harness/deadline.h"

namespace vellumo::e2e {
namespace {

using namespace std::chrono_literals;

// Long enough for a second hand-over, or a wrong first one, to show up: a hand-over arrives well
// within a second on the test machines, and a decision waits at most 0.4 s for the page's report.
constexpr auto kQuiet = 2s;
constexpr std::string_view kOtherSite = "https://example.org/moved?step=1";

enum class Where { OtherSite, BrowserOnly, ServicePage };
enum class Outcome { BrowserOnce, Nothing, LoadsInWindow };

struct MoveCase {
  const char* name;  // also the move's name in the page's report
  // JavaScript run 0.3 s after the load event, with the destination in the constant D and the
  // case's name in NAME.
  const char* script;
  Where where;
  Outcome outcome;
  bool reports_itself = false;  // the script reports the move (with NAME), not the page after it
};

// Frames made from srcdoc share the page's origin, so that their script may act.
constexpr const char* kHref = "location.href = D;";
constexpr const char* kAssign = "location.assign(D);";
constexpr const char* kReplace = "location.replace(D);";
constexpr const char* kOpenSelf = "window.open(D, '_self');";
constexpr const char* kMetaRefresh =
    "const m = document.createElement('meta'); m.httpEquiv = 'refresh';"
    " m.content = '0;url=' + D; document.head.appendChild(m);";
constexpr const char* kTopFromIframe =
    "frame('<script>top.location = ' + JSON.stringify(D) + ';<\\/script>');";
constexpr const char* kFetchThenAssign =
    "fetch('/report?kind=sso&result=token', {cache: 'no-store'})"
    ".then(() => location.assign(D));";
constexpr const char* kNavigate = "navigation.navigate(D);";
constexpr const char* kNavigateLater = "setTimeout(() => navigation.navigate(D), 1500);";
constexpr const char* kFormInIframe =
    "frame('<form method=get action=\"' + D + '\"><input name=q value=x></form>"
    "<script>document.forms[0].submit();<\\/script>');";
constexpr const char* kClickInIframe =
    "frame('<a id=a href=\"' + D + '\">x</a><script>document.getElementById(\"a\").click();"
    "<\\/script>');";
constexpr const char* kLinkToIframe =
    "const f = frame('<p>frame</p>', 'target'); f.addEventListener('load', () => {"
    " const a = document.createElement('a'); a.href = D; a.target = 'target';"
    " a.textContent = 'x'; document.body.appendChild(a); a.click(); });";
// Frames of an opaque origin (sandboxed without allow-same-origin) get no navigate events, so no
// report says which frame moves: their script's click, form and a loop of clicks.
constexpr const char* kSandboxedClick =
    "frame('<a id=a href=\"' + D + '\">x</a><script>document.getElementById(\"a\").click();"
    "<\\/script>', '', 'allow-scripts');";
constexpr const char* kSandboxedForm =
    "frame('<form method=post action=\"' + D + '\"><input name=q value=x></form>"
    "<script>document.forms[0].submit();<\\/script>', '', 'allow-scripts allow-forms');";
constexpr const char* kSandboxedLoop =
    "frame('<a id=a href=\"' + D + '\">x</a><script>let n = 0; const t = setInterval(() => {"
    " document.getElementById(\"a\").click(); if (++n === 10) clearInterval(t); }, 140);"
    "<\\/script>', '', 'allow-scripts');";
// A named iframe that has not loaded anything yet shows its initial empty document, which gets no
// navigate events: a link or a form aimed at it has no report either.
constexpr const char* kLinkToUnloadedIframe =
    "const f = document.createElement('iframe'); f.name = 'pending';"
    " document.body.appendChild(f); const a = document.createElement('a'); a.href = D;"
    " a.target = 'pending'; a.textContent = 'x'; document.body.appendChild(a); a.click();";
constexpr const char* kFormToUnloadedIframe =
    "const f = document.createElement('iframe'); f.name = 'pending';"
    " document.body.appendChild(f); const form = document.createElement('form');"
    " form.method = 'post'; form.action = D; form.target = 'pending';"
    " document.body.appendChild(form); form.submit();";
// A pushState loads nothing, so the engine never asks about it; it must not stand for the main
// frame when an iframe then loads the same address.
constexpr const char* kPushStateThenIframe =
    "history.pushState(null, '', D); const f = document.createElement('iframe'); f.src = D;"
    " document.body.appendChild(f);";
// A navigation the page intercepts in its navigate listener stays in the document: its report
// must not stand for an iframe that then loads the same address.
constexpr const char* kInterceptedThenIframe =
    "navigation.addEventListener('navigate', (e) => { if (e.destination.url === D &&"
    " e.canIntercept) e.intercept({handler: () => Promise.resolve()}); }); location.href = D;"
    " setTimeout(() => { const f = document.createElement('iframe'); f.src = D;"
    " document.body.appendChild(f); }, 100);";
// A made-up navigate event for the destination: the page cancels a real move there and keeps its
// destination, dispatches an event of its own with it, then loads the URL in an iframe (whose first
// load has no navigate event of its own). The engine fires the real event a moment after the
// script's move, so this page reports the move itself, once it has made it.
constexpr const char* kFabricatedEvent =
    "navigation.addEventListener('navigate', (e) => {"
    " if (!e.isTrusted || e.destination.url !== D) return;"
    " e.preventDefault(); const kept = e.destination; setTimeout(() => { try {"
    " navigation.dispatchEvent(new NavigateEvent('navigate', {navigationType: 'push',"
    " destination: kept, signal: new AbortController().signal, cancelable: true}));"
    " const f = document.createElement('iframe'); f.src = D; document.body.appendChild(f);"
    " report('leaving', NAME); } catch (err) { report('leaving', 'error-' + err.name); } }, 50);"
    " }); location.href = D;";
// The page cancels its own move in its navigate listener, then loads the URL in an iframe.
constexpr const char* kCancelledThenIframe =
    "navigation.addEventListener('navigate', (e) => { if (e.destination.url === D)"
    " e.preventDefault(); }); location.href = D; setTimeout(() => {"
    " const f = document.createElement('iframe'); f.src = D; document.body.appendChild(f); },"
    " 100);";

const MoveCase kCases[] = {
    {"href", kHref, Where::OtherSite, Outcome::BrowserOnce},
    {"assign", kAssign, Where::OtherSite, Outcome::BrowserOnce},
    {"replace", kReplace, Where::OtherSite, Outcome::BrowserOnce},
    {"open_self", kOpenSelf, Where::OtherSite, Outcome::BrowserOnce},
    {"meta_refresh", kMetaRefresh, Where::OtherSite, Outcome::BrowserOnce},
    {"top_from_iframe", kTopFromIframe, Where::OtherSite, Outcome::BrowserOnce},
    {"fetch_then_assign", kFetchThenAssign, Where::OtherSite, Outcome::BrowserOnce},
    {"navigate", kNavigate, Where::OtherSite, Outcome::BrowserOnce},
    {"navigate_later", kNavigateLater, Where::OtherSite, Outcome::BrowserOnce},
    {"href_browser_only", kHref, Where::BrowserOnly, Outcome::BrowserOnce},
    {"assign_browser_only", kAssign, Where::BrowserOnly, Outcome::BrowserOnce},
    {"replace_browser_only", kReplace, Where::BrowserOnly, Outcome::BrowserOnce},
    {"open_self_browser_only", kOpenSelf, Where::BrowserOnly, Outcome::BrowserOnce},
    {"meta_refresh_browser_only", kMetaRefresh, Where::BrowserOnly, Outcome::BrowserOnce},
    {"top_from_iframe_browser_only", kTopFromIframe, Where::BrowserOnly, Outcome::BrowserOnce},
    {"fetch_then_assign_browser_only", kFetchThenAssign, Where::BrowserOnly, Outcome::BrowserOnce},
    {"navigate_browser_only", kNavigate, Where::BrowserOnly, Outcome::BrowserOnce},
    {"navigate_later_browser_only", kNavigateLater, Where::BrowserOnly, Outcome::BrowserOnce},
    {"form_in_iframe", kFormInIframe, Where::OtherSite, Outcome::Nothing},
    {"click_in_iframe", kClickInIframe, Where::OtherSite, Outcome::Nothing},
    {"link_to_iframe", kLinkToIframe, Where::OtherSite, Outcome::Nothing},
    {"fabricated_event", kFabricatedEvent, Where::OtherSite, Outcome::Nothing, true},
    {"cancelled_then_iframe", kCancelledThenIframe, Where::OtherSite, Outcome::Nothing},
    {"sandboxed_click", kSandboxedClick, Where::OtherSite, Outcome::Nothing},
    {"sandboxed_form", kSandboxedForm, Where::OtherSite, Outcome::Nothing},
    {"sandboxed_loop", kSandboxedLoop, Where::OtherSite, Outcome::Nothing},
    {"link_to_unloaded_iframe", kLinkToUnloadedIframe, Where::OtherSite, Outcome::Nothing},
    {"form_to_unloaded_iframe", kFormToUnloadedIframe, Where::OtherSite, Outcome::Nothing},
    {"push_state_then_iframe", kPushStateThenIframe, Where::BrowserOnly, Outcome::Nothing},
    {"intercepted_then_iframe", kInterceptedThenIframe, Where::BrowserOnly, Outcome::Nothing},
    {"href_service_page", kHref, Where::ServicePage, Outcome::LoadsInWindow},
    {"navigate_service_page", kNavigate, Where::ServicePage, Outcome::LoadsInWindow},
};

// Names the case in test listings, not the bytes of its record.
void PrintTo(const MoveCase& c, std::ostream* out) {
  *out << c.name;
}

std::string js_string(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\')
      out += '\\';
    out += c;
  }
  return out + "'";
}

// The dashboard band (so that the window's page can be told on screen), a report function, a
// helper that adds a same-origin iframe, and the move.
std::string fixture_page(const MoveCase& c, const std::string& destination) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Fixture</title><style>"
         "html,body{margin:0;background:" +
         demo::css_hex(demo::colours::kBackground) +
         "}#band{position:absolute;left:0;top:0;width:100%;height:" +
         std::to_string(demo::layout::kBandHeight) +
         "px;background:" + demo::css_hex(demo::colours::kDashboard) +
         "}iframe{position:absolute;left:20px;top:200px;width:300px;height:100px}</style></head>"
         "<body><div id=\"band\"></div><script>\n"
         "const D = " +
         js_string(destination) + ";\nconst NAME = " + js_string(c.name) +
         ";\n"
         "function report(kind, result) {\n"
         "  fetch('/report?kind=' + kind + '&result=' + encodeURIComponent(result),\n"
         "        {cache: 'no-store'}).catch(() => {});\n"
         "}\n"
         "function frame(srcdoc, name, sandbox) {\n"
         "  const f = document.createElement('iframe');\n"
         "  if (name) f.name = name;\n"
         "  if (sandbox) f.sandbox = sandbox;\n"
         "  f.srcdoc = srcdoc;\n"
         "  document.body.appendChild(f);\n"
         "  return f;\n"
         "}\n"
         "window.addEventListener('load', () => setTimeout(() => {\n"
         "  try {\n    " +
         std::string(c.script) + (c.reports_itself ? "" : "\n    report('leaving', NAME);") +
         "\n"
         "  } catch (e) {\n"
         "    report('leaving', 'error-' + e.name);\n"
         "  }\n"
         "}, 300));\n"
         "</script></body></html>\n";
}

class ScriptNavigationTest : public ClientTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ScriptNavigationTest, ReachesTheBrowserOnlyForTheMainFrame) {
  const MoveCase& c = GetParam();
  std::string destination;
  switch (c.where) {
    case Where::OtherSite:
      destination = std::string(kOtherSite);
      break;
    case Where::BrowserOnly:
      destination = service_->origin() + std::string(demo::paths::kBrowserOnly);
      break;
    case Where::ServicePage:
      destination = service_->origin() + std::string(demo::paths::kLinks);
      break;
  }
  service_->set_page_override(std::string(demo::paths::kDashboard), fixture_page(c, destination));
  ASSERT_NO_FATAL_FAILURE(launch_client());

  // The fixture page leaves 0.3 s after loading, often before a screenshot could show it.
  if (c.outcome == Outcome::LoadsInWindow) {
    EXPECT_TRUE(service_saw("GET", std::string(demo::paths::kLinks)));
    EXPECT_TRUE(wait_for_page(demo::colours::kLinks, "moved"));
    EXPECT_TRUE(session_->browser().calls_during(kQuiet).empty());
    EXPECT_TRUE(session_->browser().calls().empty());
    EXPECT_EQ(client_stderr(), "");
    return;
  }

  ASSERT_TRUE(wait_for_page(demo::colours::kDashboard, "fixture"));
  std::size_t after_report = 0;
  auto leaving = wait_for_report(std::string(demo::report_kinds::kLeaving), 0, &after_report);
  ASSERT_TRUE(leaving) << "the page never made its move";
  ASSERT_EQ(*leaving, c.name) << "the page's script failed";

  if (c.outcome == Outcome::BrowserOnce) {
    auto handed = session_->browser().wait_for_calls(1, kPageTimeout);
    ASSERT_TRUE(handed) << "the default browser was never called: " << handed.error().message;
    EXPECT_EQ(*handed, std::vector<std::string>{destination});
  }
  const auto later = session_->browser().calls_during(kQuiet);
  EXPECT_TRUE(later.empty()) << "the default browser also got " << later.front();
  if (c.outcome == Outcome::Nothing) {
    const auto all = session_->browser().calls();
    EXPECT_TRUE(all.empty()) << "the default browser got " << all.front();
  }

  // The window stays on the page, and the browser-only page is never asked for by the client.
  EXPECT_TRUE(wait_for_page(demo::colours::kDashboard, "stayed", 2s)) << "the window left the page";
  for (const auto& request : service_->requests()) {
    EXPECT_NE(request.path, demo::paths::kBrowserOnly) << "the window loaded the browser-only page";
  }
  EXPECT_EQ(client_stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Moves, ScriptNavigationTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumo::e2e
