/*
 * Checks the navigation policy through tables, one row per case, with each row's label turned into
 * its test name by case_name. classify_link sorts a URL as InApp, External or Blocked against the
 * service origin, and is_error_page_url recognises the offline page's address. navigation_verdict
 * turns a target and its frame kind into a Verdict, and own_pages_only_for_program then narrows
 * the main frame's verdict by whether the program itself started the load. is_ignored_load_failure
 * is checked on exact domain and code pairs.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/policy/link_class.h"
#include "core/policy/load_failure.h"
#include "core/policy/navigation_rule.h"

namespace vellumo::policy {
namespace {

// The origin that every classification and verdict row is judged against; it is parsed again for
// each case.
constexpr std::string_view kService = "https://app.vellumo.example";

// EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning void.
// A bad test URL is therefore reported with its text and the test goes on.
url::Url parsed(std::string_view text) {
  auto u = url::parse(text);
  EXPECT_TRUE(u) << text;
  return std::move(u.value());
}

// Maps a label to a name gtest accepts by replacing each byte that is not a letter or digit with
// '_'. For example, "near miss case" becomes "near_miss_case". The cast to unsigned char keeps
// std::isalnum defined for bytes above 127, such as those of UTF-8 text.
std::string case_name(std::string_view s) {
  std::string out;
  for (char c : s)
    out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return out;
}

// One classification row: a label for the test name, the URL to classify and the class it must
// get.
struct ClassCase {
  std::string_view name;
  std::string_view url;
  LinkClass expected;
};

class Classify : public ::testing::TestWithParam<ClassCase> {};

// Compares the to_string forms of the two classes, so a mismatch prints class names.
TEST_P(Classify, AgainstTheServiceOrigin) {
  EXPECT_EQ(to_string(classify_link(parsed(GetParam().url), parsed(kService))),
            to_string(GetParam().expected));
}

// Same scheme, host (any letter case) and effective port is InApp, and an explicit :443 equals no
// port at all. Another port, http, or a subdomain is External. /partners/ticketdealer, with or
// without a trailing slash or anything below it, is External even on the service origin. Near
// misses that are longer, shorter, differently cased or contain %2F stay InApp. A user name or
// password makes a link Blocked on any host, and so does every scheme other than http and https.
INSTANTIATE_TEST_SUITE_P(
    Links, Classify,
    ::testing::Values(
        ClassCase{"dashboard", "https://app.vellumo.example/dashboard", LinkClass::InApp},
        ClassCase{"default port written out", "https://app.vellumo.example:443/dashboard",
                  LinkClass::InApp},
        ClassCase{"query and fragment", "https://app.vellumo.example/x?a=1#b", LinkClass::InApp},
        ClassCase{"upper-case host", "https://APP.Vellumo.example/", LinkClass::InApp},
        ClassCase{"other port", "https://app.vellumo.example:8443/dashboard", LinkClass::External},
        ClassCase{"http instead of https", "http://app.vellumo.example/dashboard",
                  LinkClass::External},
        ClassCase{"subdomain", "https://mail.app.vellumo.example/", LinkClass::External},
        ClassCase{"other site", "https://example.org/elsewhere", LinkClass::External},
        ClassCase{"browser-only path", "https://app.vellumo.example/partners/ticketdealer",
                  LinkClass::External},
        ClassCase{"browser-only path slash", "https://app.vellumo.example/partners/ticketdealer/",
                  LinkClass::External},
        ClassCase{"below browser-only path",
                  "https://app.vellumo.example/partners/ticketdealer/42?x=1", LinkClass::External},
        ClassCase{"browser-only path elsewhere", "https://example.org/partners/ticketdealer",
                  LinkClass::External},
        ClassCase{"near miss longer", "https://app.vellumo.example/partners/ticketdealers",
                  LinkClass::InApp},
        ClassCase{"near miss shorter", "https://app.vellumo.example/partners/ticket",
                  LinkClass::InApp},
        ClassCase{"near miss case", "https://app.vellumo.example/Partners/TicketDealer",
                  LinkClass::InApp},
        ClassCase{"encoded near miss", "https://app.vellumo.example/partners%2Fticketdealer",
                  LinkClass::InApp},
        ClassCase{"user name", "https://user@app.vellumo.example/dashboard", LinkClass::Blocked},
        ClassCase{"password only", "https://:secret@app.vellumo.example/", LinkClass::Blocked},
        ClassCase{"credentials elsewhere", "https://u:p@example.org/", LinkClass::Blocked},
        ClassCase{"mailto", "mailto:help@vellumo.example", LinkClass::Blocked},
        ClassCase{"tel", "tel:+4930123456", LinkClass::Blocked},
        ClassCase{"data", "data:text/html,hi", LinkClass::Blocked},
        ClassCase{"blob", "blob:https://app.vellumo.example/1234", LinkClass::Blocked},
        ClassCase{"file", "file:///etc/passwd", LinkClass::Blocked},
        ClassCase{"about blank", "about:blank", LinkClass::Blocked},
        ClassCase{"asset scheme", "vellumo://localhost/error.html", LinkClass::Blocked},
        ClassCase{"javascript", "javascript:alert(1)", LinkClass::Blocked},
        ClassCase{"ws", "wss://app.vellumo.example/", LinkClass::Blocked}),
    [](const auto& info) { return case_name(info.param.name); });

// The service here is a loopback address on a non-default port, so host and port must both match.
TEST(Classify, LoopbackServiceOriginsCompareHostsByValue) {
  auto service = parsed("http://127.0.0.1:47110");
  EXPECT_EQ(classify_link(parsed("http://127.0.0.1:47110/dashboard"), service), LinkClass::InApp);
  // A hexadecimal first part still parses to the same IPv4 address, and hosts are compared as
  // parsed values.
  EXPECT_EQ(classify_link(parsed("http://0x7f.0.0.1:47110/dashboard"), service), LinkClass::InApp);
  EXPECT_EQ(classify_link(parsed("http://localhost:47110/dashboard"), service),
            LinkClass::External);
  // With no port given, http means port 80, which differs from 47110.
  EXPECT_EQ(classify_link(parsed("http://127.0.0.1/dashboard"), service), LinkClass::External);
}

// One error-page row: a URL and whether it must be recognised as the offline page.
struct ErrorPageCase {
  std::string_view url;
  bool expected;
};

class ErrorPage : public ::testing::TestWithParam<ErrorPageCase> {};

TEST_P(ErrorPage, Address) {
  EXPECT_EQ(is_error_page_url(parsed(GetParam().url)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ErrorPage,
    ::testing::Values(ErrorPageCase{"vellumo://localhost/error.html", true},
                      ErrorPageCase{"vellumo://localhost/error.html?retry", true},
                      ErrorPageCase{"vellumo://localhost/error.html?", true},
                      ErrorPageCase{"vellumo://localhost/error.html#top", true},
                      ErrorPageCase{"http://vellumo.localhost/error.html", true},
                      ErrorPageCase{"http://vellumo.localhost:80/error.html?retry", true},
                      ErrorPageCase{"vellumo://localhost:8080/error.html", false},
                      ErrorPageCase{"http://vellumo.localhost:8080/error.html", false},
                      ErrorPageCase{"vellumo://localhost/error.htm", false},
                      ErrorPageCase{"vellumo://localhost/error.html/", false},
                      ErrorPageCase{"vellumo://localhost/Error.html", false},
                      ErrorPageCase{"vellumo://user@localhost/error.html", false},
                      ErrorPageCase{"vellumo://:pw@localhost/error.html", false},
                      ErrorPageCase{"vellumo://other/error.html", false},
                      ErrorPageCase{"https://vellumo.localhost/error.html", false},
                      ErrorPageCase{"http://localhost/error.html", false},
                      ErrorPageCase{"vellumo:error.html", false}),
    [](const auto& info) { return std::to_string(info.index) + "_" + case_name(info.param.url); });

// One verdict row: the target, whether it loads in the main frame, and the expected Verdict.
struct VerdictCase {
  std::string_view name;
  std::string_view url;
  bool main_frame;
  Verdict expected;
};

class NavigationVerdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(NavigationVerdict, FirstRuleDecides) {
  const auto& c = GetParam();
  // Verdict is compared as int, so a mismatch prints its number.
  EXPECT_EQ(static_cast<int>(navigation_verdict(parsed(c.url), c.main_frame, parsed(kService))),
            static_cast<int>(c.expected));
}

// about:blank and about:srcdoc proceed in any frame, but about:blank with a fragment is cancelled.
// The offline page proceeds only in the main frame, with or without a fragment. Only a query of
// exactly "retry" there gives CancelAndRetry; an empty query or "retry=1" cancels, although
// is_error_page_url accepts the empty query. In-app targets proceed everywhere. External ones open
// the browser from the main frame and are cancelled in subframes. Blocked targets and other pages
// of the program's own scheme are cancelled.
INSTANTIATE_TEST_SUITE_P(
    Table, NavigationVerdict,
    ::testing::Values(
        VerdictCase{"blank main", "about:blank", true, Verdict::Proceed},
        VerdictCase{"blank sub", "about:blank", false, Verdict::Proceed},
        VerdictCase{"srcdoc sub", "about:srcdoc", false, Verdict::Proceed},
        VerdictCase{"blank with fragment", "about:blank#x", true, Verdict::Cancel},
        VerdictCase{"error page main", "vellumo://localhost/error.html", true, Verdict::Proceed},
        VerdictCase{"error page sub", "vellumo://localhost/error.html", false, Verdict::Cancel},
        VerdictCase{"retry main", "vellumo://localhost/error.html?retry", true,
                    Verdict::CancelAndRetry},
        VerdictCase{"retry sub", "vellumo://localhost/error.html?retry", false, Verdict::Cancel},
        VerdictCase{"empty query", "vellumo://localhost/error.html?", true, Verdict::Cancel},
        VerdictCase{"other query", "vellumo://localhost/error.html?retry=1", true, Verdict::Cancel},
        VerdictCase{"error page with fragment", "vellumo://localhost/error.html#x", true,
                    Verdict::Proceed},
        VerdictCase{"in app main", "https://app.vellumo.example/dashboard", true, Verdict::Proceed},
        VerdictCase{"in app sub", "https://app.vellumo.example/dashboard", false, Verdict::Proceed},
        VerdictCase{"external main", "https://example.org/", true, Verdict::CancelAndOpenBrowser},
        VerdictCase{"external sub", "https://example.org/", false, Verdict::Cancel},
        VerdictCase{"browser-only main", "https://app.vellumo.example/partners/ticketdealer/42",
                    true, Verdict::CancelAndOpenBrowser},
        VerdictCase{"blocked main", "mailto:help@vellumo.example", true, Verdict::Cancel},
        VerdictCase{"other asset", "vellumo://localhost/other.html", true, Verdict::Cancel}),
    [](const auto& info) { return case_name(info.param.name); });

// One row: the target, whether the program itself started the load, and the verdict after
// narrowing.
struct OwnPageCase {
  std::string_view name;
  std::string_view url;
  bool started_by_program;
  Verdict expected;
};

class OwnPages : public ::testing::TestWithParam<OwnPageCase> {};

// The offline page over a service that answers says what is not true: only the client's own load
// shows it. Its retry and everything else keep the verdict of the main frame's rules.
TEST_P(OwnPages, ShowOnlyWhenTheProgramLoadsThem) {
  const auto& c = GetParam();
  const url::Url target = parsed(c.url);
  // The verdict is always computed as for the main frame before own_pages_only_for_program narrows
  // it.
  EXPECT_EQ(static_cast<int>(own_pages_only_for_program(
                navigation_verdict(target, true, parsed(kService)), target, c.started_by_program)),
            static_cast<int>(c.expected));
}

// The offline page, with or without a fragment, proceeds only when started_by_program is true;
// reached through a link, it is cancelled. The page's ?retry link keeps CancelAndRetry. Service
// pages, about:blank and other sites keep their main-frame verdicts whoever started them.
INSTANTIATE_TEST_SUITE_P(
    Table, OwnPages,
    ::testing::Values(OwnPageCase{"offline page by the program", "vellumo://localhost/error.html",
                                  true, Verdict::Proceed},
                      OwnPageCase{"offline page by a link", "vellumo://localhost/error.html", false,
                                  Verdict::Cancel},
                      OwnPageCase{"offline page with fragment by a link",
                                  "vellumo://localhost/error.html#x", false, Verdict::Cancel},
                      OwnPageCase{"retry by the page's link",
                                  "vellumo://localhost/error.html?retry", false,
                                  Verdict::CancelAndRetry},
                      OwnPageCase{"service page by a link", "https://app.vellumo.example/dashboard",
                                  false, Verdict::Proceed},
                      OwnPageCase{"blank by a script", "about:blank", false, Verdict::Proceed},
                      OwnPageCase{"other site by a link", "https://example.org/", false,
                                  Verdict::CancelAndOpenBrowser}),
    [](const auto& info) { return case_name(info.param.name); });

// One failure row: an error domain string, a code, and whether the load failure must be ignored.
struct FailureCase {
  std::string_view domain;
  int code;
  bool ignored;
};

// Only the three domain and code pairs in the first row are ignored. The neighbouring codes, a
// domain with one letter added or removed, a lower-cased domain, a matching code under another
// domain, and an empty domain are not.
TEST(LoadFailure, OnlyThreeFailuresAreIgnored) {
  const FailureCase cases[] = {
      {"WebKitNetworkError", 302, true},    {"WebKitPolicyError", 102, true},
      {"WebKitPluginError", 204, true},     {"WebKitNetworkError", 301, false},
      {"WebKitPolicyError", 101, false},    {"WebKitPluginError", 203, false},
      {"g-io-error-quark", 39, false},      {"WebKitNetworkErrorX", 302, false},
      {"WebKitPolicyErro", 102, false},     {"webkitpolicyerror", 102, false},
      {"soup-tls-error-quark", 302, false}, {"", 102, false},
  };
  // The domain and code are streamed into the message so a failing row can be found.
  for (const auto& c : cases) {
    EXPECT_EQ(is_ignored_load_failure(c.domain, c.code), c.ignored) << c.domain << " " << c.code;
  }
}

}  // namespace
}  // namespace vellumo::policy
