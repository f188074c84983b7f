// The fake browser stands in for the desktop's default browser: the desktop's own URL hand-over
// (GIO, as the client uses it) must reach it with the URL unchanged, and a session without it must
// have no browser at all.

#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/gtest_support.h"
#include "harness/session.h"

namespace vellumo::e2e {
namespace {

using namespace std::chrono_literals;

// A start failure is reported as a non-fatal expectation carrying its message and yields nullptr,
// so each caller asserts on the pointer before using it.
std::unique_ptr<Session> start_session(bool default_browser) {
  SessionOptions options;
  options.name = current_test_name();
  options.default_browser = default_browser;
  auto session = Session::start(options);
  EXPECT_TRUE(session) << session.error().message;
  return session ? std::move(session).value() : nullptr;
}

struct OpenCase {
  std::string name;
  std::string url;
};
// Gives gtest the case's name when printing a parameter.
void PrintTo(const OpenCase& c, std::ostream* os) {
  *os << c.name;
}

class FakeBrowserOpenTest : public ::testing::TestWithParam<OpenCase> {};

// gio open must exit 0 and the log must hold exactly one call equal to the URL byte for byte;
// calls_during(300ms) must then come back empty as well.
TEST_P(FakeBrowserOpenTest, DesktopHandsTheUrlToTheFakeBrowserUnchanged) {
  auto session = start_session(true);
  ASSERT_TRUE(session);
  auto opened = session->run({"gio", "open", GetParam().url}, 15s);
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_TRUE(opened->status.exited_with(0)) << describe(opened->status) << ": " << opened->err;
  auto calls = session->browser().wait_for_calls(1, 10s);
  ASSERT_TRUE(calls) << calls.error().message;
  EXPECT_EQ(*calls, std::vector<std::string>{GetParam().url});
  EXPECT_TRUE(session->browser().calls_during(300ms).empty());
}

// Covers plain https, an http URL with port, path, query with a percent-encoded space, and
// fragment, and percent-encoded non-ASCII bytes; each instantiation is named after its case.
INSTANTIATE_TEST_SUITE_P(Urls, FakeBrowserOpenTest,
                         ::testing::Values(OpenCase{"Https", "https://example.org/x"},
                                           OpenCase{"HttpWithQueryAndFragment",
                                                    "http://127.0.0.1:9/a/b?q=one%20two&x=1#part"},
                                           OpenCase{"PercentEncodedUnicode",
                                                    "https://example.org/%C3%A4?%E2%82%AC"}),
                         [](const auto& info) { return info.param.name; });

// With no handler registered, gio open must exit nonzero, and calls_during(500ms) must come back
// empty.
TEST(FakeBrowserTest, WithoutADefaultBrowserTheHandOverFailsAndNothingIsRecorded) {
  auto session = start_session(false);
  ASSERT_TRUE(session);
  auto opened = session->run({"gio", "open", "https://example.org/x"}, 15s);
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_FALSE(opened->status.exited_with(0)) << opened->out;
  EXPECT_TRUE(session->browser().calls_during(500ms).empty());
}

// Every program GIO names for a type: the default and those `gio mime` lists as registered or
// recommended, sorted, each once.
std::vector<std::string> known_handlers(const Session& session, const std::string& type) {
  // A failed listing is reported as an expectation and gives an empty list, which then differs
  // from any non-empty expected list.
  auto listed = session.run({"gio", "mime", type});
  EXPECT_TRUE(listed) << listed.error().message;
  if (!listed) {
    return {};
  }
  std::set<std::string> handlers;
  std::istringstream lines(listed->out);
  for (std::string line; std::getline(lines, line);) {
    // Starts-with test: the default handler is the text after the line's last ": ", and
    // tab-indented lines name registered or recommended programs. The set removes a handler listed
    // more than once and keeps the names sorted.
    if (line.rfind("Default application for ", 0) == 0) {
      handlers.insert(line.substr(line.rfind(": ") + 2));
    } else if (!line.empty() && line[0] == '\t') {
      handlers.insert(line.substr(1));
    }
  }
  return {handlers.begin(), handlers.end()};
}

struct HandlerCase {
  std::string name;
  bool default_browser;
  std::string type;
  std::vector<std::string> handlers;
};
void PrintTo(const HandlerCase& c, std::ostream* os) {
  *os << c.name;
}

class SessionHandlersTest : public ::testing::TestWithParam<HandlerCase> {};

// A browser installed on the machine must not show up: its desktop entry lies in the system's
// applications folder, which a session never searches.
TEST_P(SessionHandlersTest, OnlyTheSessionsOwnHandlersAreKnown) {
  auto session = start_session(GetParam().default_browser);
  ASSERT_TRUE(session);
  EXPECT_EQ(known_handlers(*session, GetParam().type), GetParam().handlers);
}

const std::vector<std::string> kFakeOnly = {"vellumo-fake-browser.desktop"};
// With the fake browser both schemes must list only its desktop entry; without it http, https and
// text/html must list no handler at all.
INSTANTIATE_TEST_SUITE_P(
    Schemes, SessionHandlersTest,
    ::testing::Values(HandlerCase{"HttpsWithFakeBrowser", true, "x-scheme-handler/https",
                                  kFakeOnly},
                      HandlerCase{"HttpWithFakeBrowser", true, "x-scheme-handler/http", kFakeOnly},
                      HandlerCase{"HttpsWithoutBrowser", false, "x-scheme-handler/https", {}},
                      HandlerCase{"HttpWithoutBrowser", false, "x-scheme-handler/http", {}},
                      HandlerCase{"HtmlWithoutBrowser", false, "text/html", {}}),
    [](const auto& info) { return info.param.name; });

// Runs the fake browser directly, twice, once with arguments holding a newline and a backslash;
// calls() must return every argument of both runs in order, each as its own unchanged entry.
TEST(FakeBrowserTest, RecordsEveryArgumentExactlyAcrossCalls) {
  auto session = start_session(true);
  ASSERT_TRUE(session);
  const std::vector<std::string> first = {"https://a.example/", "line\nbreak", "back\\slash"};
  std::vector<std::string> argv = {fake_browser_path().string()};
  argv.insert(argv.end(), first.begin(), first.end());
  auto run = session->run(argv);
  ASSERT_TRUE(run) << run.error().message;
  EXPECT_TRUE(run->status.exited_with(0)) << run->err;
  auto again = session->run({fake_browser_path().string(), "https://b.example/"});
  ASSERT_TRUE(again) << again.error().message;
  std::vector<std::string> expected = first;
  expected.push_back("https://b.example/");
  EXPECT_EQ(session->browser().calls(), expected);
}

// With one call made, waiting for two must fail only once the full 400 ms have passed, and the
// error message must contain the URL that did arrive.
TEST(FakeBrowserTest, WaitingForMoreCallsThanArriveFailsAtTheDeadlineAndSaysWhatCame) {
  auto session = start_session(true);
  ASSERT_TRUE(session);
  auto run = session->run({fake_browser_path().string(), "https://only.example/"});
  ASSERT_TRUE(run) << run.error().message;
  const auto start = std::chrono::steady_clock::now();
  auto calls = session->browser().wait_for_calls(2, 400ms);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms);
  ASSERT_FALSE(calls);
  EXPECT_NE(calls.error().message.find("https://only.example/"), std::string::npos);
}

}  // namespace
}  // namespace vellumo::e2e
