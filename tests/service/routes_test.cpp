// The pure parts of the demo service: text helpers, the delay a /slow request asks for, and the
// page layout that the end-to-end tests click by coordinates.

#include <gtest/gtest.h>

#include "case_printing.h"

#include <set>
#include <string>
#include <tuple>

#include "pages.h"
#include "routes.h"
#include "sessions.h"

namespace vellumo::demo {
namespace {

// One row of a table-driven text test: name becomes the generated test name, input goes to the
// function under test, and expected is compared exactly.
struct TextCase {
  std::string name;
  std::string input;
  std::string expected;
};
// Uses the row's name as the gtest test name, so names must be unique within a suite and made only
// of letters, digits and underscores.
std::string case_name(const ::testing::TestParamInfo<TextCase>& info) {
  return info.param.name;
}

class EscapeHtml : public ::testing::TestWithParam<TextCase> {};
// The output must match byte for byte; an extra or a missing entity fails the case.
TEST_P(EscapeHtml, EscapesEveryMarkupCharacter) {
  EXPECT_EQ(escape_html(GetParam().input), GetParam().expected);
}
// "ampersand_first" passes only if an '&' already in the input is escaped and the entities made
// for other characters are not escaped a second time: "&lt;" must become "&amp;lt;". The UTF-8 row
// checks that bytes above 127 pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeHtml,
    ::testing::Values(TextCase{"plain", "Anna", "Anna"},
                      TextCase{"tag", "<script>x</script>", "&lt;script&gt;x&lt;/script&gt;"},
                      TextCase{"attribute_breakout", "\" onclick='x'",
                               "&quot; onclick=&#39;x&#39;"},
                      TextCase{"ampersand_first", "&lt;", "&amp;lt;"},
                      TextCase{"utf8_untouched", "M\xC3\xA4rz", "M\xC3\xA4rz"}),
    case_name);

class RedactPassword : public ::testing::TestWithParam<TextCase> {};
// Only values of password fields change; keys, other fields and the '&' separators must come back
// as given.
TEST_P(RedactPassword, LeavesNoPasswordInTheRecord) {
  EXPECT_EQ(redact_password(GetParam().input), GetParam().expected);
}
// Per these rows, every password field is redacted, including an empty value and a repeated key.
// The key written with a percent-escape, "pass%77ord", is caught too. A form without a password
// field comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, RedactPassword,
    ::testing::Values(
        TextCase{"sign_in_form", "user=anna&password=geheim", "user=anna&password=REDACTED"},
        TextCase{"password_first", "password=geheim&user=anna", "password=REDACTED&user=anna"},
        TextCase{"empty_password", "user=anna&password=", "user=anna&password=REDACTED"},
        TextCase{"encoded_name", "user=a&pass%77ord=geheim", "user=a&pass%77ord=REDACTED"},
        TextCase{"twice", "password=a&password=b", "password=REDACTED&password=REDACTED"},
        TextCase{"no_password", "user=anna", "user=anna"}),
    case_name);

// expected is nullopt when the key is absent and an empty string when the key is present without a
// value; the two outcomes must stay distinct.
struct FormCase {
  std::string name;
  std::string form;
  std::string key;
  std::optional<std::string> expected;
};
class FormValue : public ::testing::TestWithParam<FormCase> {};
// form_value returns an optional, so the comparison checks presence as well as content.
TEST_P(FormValue, DecodesTheNamedParameter) {
  EXPECT_EQ(form_value(GetParam().form, GetParam().key), GetParam().expected);
}
// The rows fix the decoding rules. '+' becomes a space, %XX escapes become bytes, and an encoded
// %2B stays a literal plus. A malformed or truncated escape is kept verbatim. Only a whole key
// matches, so "username" does not answer a lookup of "user".
INSTANTIATE_TEST_SUITE_P(
    Cases, FormValue,
    ::testing::Values(FormCase{"simple", "user=anna&password=x", "user", "anna"},
                      FormCase{"plus_is_space", "user=Anna+Berg", "user", "Anna Berg"},
                      FormCase{"percent_utf8", "user=J%C3%BCrgen", "user", "J\xC3\xBCrgen"},
                      FormCase{"encoded_plus_stays", "user=a%2Bb", "user", "a+b"},
                      FormCase{"broken_escape_kept", "user=100%zz", "user", "100%zz"},
                      FormCase{"truncated_escape_kept", "user=a%4", "user", "a%4"},
                      FormCase{"no_value", "user", "user", ""},
                      FormCase{"absent", "name=anna", "user", std::nullopt},
                      FormCase{"prefix_is_not_a_match", "username=anna", "user", std::nullopt}),
    [](const auto& info) { return info.param.name; });

// expected is the delay after defaulting and capping, not the raw query value.
struct DelayCase {
  std::string name;
  std::string query;
  std::chrono::milliseconds expected;
};
class RequestedDelay : public ::testing::TestWithParam<DelayCase> {};
TEST_P(RequestedDelay, IsCappedAndDefaulted) {
  EXPECT_EQ(requested_delay(GetParam().query), GetParam().expected);
}
using std::chrono::milliseconds;
// Anything other than a plain run of digits gives kSlowDefault: empty, negative or with trailing
// characters. A missing ms key does too. Values from 30000 up give kSlowCap, even one too large
// for any integer type, so parsing must not wrap around to a small value. "0007" is read as
// decimal 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestedDelay,
    ::testing::Values(DelayCase{"plain", "ms=250", milliseconds{250}},
                      DelayCase{"among_others", "a=1&ms=40&b=2", milliseconds{40}},
                      DelayCase{"zero", "ms=0", milliseconds{0}},
                      DelayCase{"leading_zeros", "ms=0007", milliseconds{7}},
                      DelayCase{"at_cap", "ms=30000", kSlowCap},
                      DelayCase{"above_cap", "ms=30001", kSlowCap},
                      DelayCase{"beyond_any_integer", "ms=99999999999999999999999", kSlowCap},
                      DelayCase{"missing", "", kSlowDefault},
                      DelayCase{"empty", "ms=", kSlowDefault},
                      DelayCase{"negative", "ms=-5", kSlowDefault},
                      DelayCase{"not_a_number", "ms=soon", kSlowDefault},
                      DelayCase{"trailing_garbage", "ms=10x", kSlowDefault}),
    [](const auto& info) { return info.param.name; });

struct CookieCase {
  std::string name;
  std::string header;
  std::optional<std::string> expected;
};
class CookieValue : public ::testing::TestWithParam<CookieCase> {};
TEST_P(CookieValue, FindsTheSessionCookie) {
  // The cookie name is fixed; the rows vary only the Cookie header text.
  EXPECT_EQ(cookie_value(GetParam().header, "vellumo_session"), GetParam().expected);
}
// Pairs split on ';' with or without a following space. A name must match in full, so
// "vellumo_session2" is no match, and the name appearing only inside another pair's value is
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, CookieValue,
    ::testing::Values(CookieCase{"alone", "vellumo_session=abc", "abc"},
                      CookieCase{"among_others", "a=1; vellumo_session=abc; b=2", "abc"},
                      CookieCase{"no_space", "a=1;vellumo_session=abc", "abc"},
                      CookieCase{"empty_value", "vellumo_session=", ""},
                      CookieCase{"longer_name", "vellumo_session2=abc", std::nullopt},
                      CookieCase{"only_in_a_value", "a=vellumo_session=abc", std::nullopt},
                      CookieCase{"absent", "a=1", std::nullopt}),
    [](const auto& info) { return info.param.name; });

// Two sessions in one table must get different tokens, and ending one must leave the other signed
// in.
TEST(Sessions, TokensAreDistinctAndEndIndependently) {
  SessionTable table;
  std::string a = start_session(table, "anna");
  std::string b = start_session(table, "bert");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.size(), 32u);
  // find_first_not_of returns npos only when every character of the token is a lower-case hex
  // digit.
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  end_session(table, a);
  EXPECT_EQ(session_user(table, a), std::nullopt);
  EXPECT_EQ(session_user(table, b), "bert");
}

// The end-to-end tests click by coordinates and tell pages apart by colour, trusting pages.h; a
// page whose markup drifted from its constants would make them click into nothing.
struct PlacedBlock {
  // Used as the generated test name.
  std::string name;
  // A plain zero-argument function pointer, so pages whose builders take arguments are reached
  // through the small wrappers below.
  std::string (*page)();
  // Value of the element's id attribute in the generated markup.
  std::string id;
  // The pages.h constant whose coordinates the element's inline style must carry.
  Block where;
};

// The wrappers fix the arguments: the dashboard at its own path with no signed-in user, and the
// links page under a fixed origin. The attachment page is built for attachment "1".
std::string dashboard_html() {
  return dashboard_page_html(paths::kDashboard, std::nullopt);
}
std::string links_html() {
  return links_page_html("http://127.0.0.1:47110");
}
std::string attachment_html() {
  return attachment_page_html("1");
}

// Rebuilds the inline style in the order and format the pages must write. A Block with x 10, y 20,
// width 200 and height 40 gives "left:10px;top:20px;width:200px;height:40px".
std::string style_of(Block b) {
  return "left:" + std::to_string(b.x) + "px;top:" + std::to_string(b.y) +
         "px;width:" + std::to_string(b.width) + "px;height:" + std::to_string(b.height) + "px";
}

class BlockPlacement : public ::testing::TestWithParam<PlacedBlock> {};
// id and style are searched as one substring. The id must sit directly before style with one space
// between them, and style must open with these four properties in this order.
TEST_P(BlockPlacement, StandsWhereTheHeaderSays) {
  std::string html = GetParam().page();
  // The style attribute's closing quote is left out of the pattern, so further properties may
  // follow the four checked ones.
  std::string expected = "id=\"" + GetParam().id + "\" style=\"" + style_of(GetParam().where);
  EXPECT_NE(html.find(expected), std::string::npos) << expected;
}
// Each row ties one clickable element to its constant. Rows for different pages may share an id
// such as "dashboard" or "frame", because each row renders only its own page.
INSTANTIATE_TEST_SUITE_P(
    Pages, BlockPlacement,
    ::testing::Values(
        PlacedBlock{"login_user", login_page_html, "user", login_page::kUserField},
        PlacedBlock{"login_password", login_page_html, "password", login_page::kPasswordField},
        PlacedBlock{"login_submit", login_page_html, "submit", login_page::kSubmit},
        PlacedBlock{"dashboard_links", dashboard_html, "links", dashboard_page::kLinks},
        PlacedBlock{"dashboard_windows", dashboard_html, "windows", dashboard_page::kWindows},
        PlacedBlock{"dashboard_downloads", dashboard_html, "downloads", dashboard_page::kDownloads},
        PlacedBlock{"dashboard_frame_external", dashboard_html, "frame-external",
                    dashboard_page::kFrameExternal},
        PlacedBlock{"dashboard_frame_failing", dashboard_html, "frame-failing",
                    dashboard_page::kFrameFailing},
        PlacedBlock{"dashboard_permissions", dashboard_html, "permissions",
                    dashboard_page::kPermissions},
        PlacedBlock{"dashboard_bridge", dashboard_html, "bridge", dashboard_page::kBridge},
        PlacedBlock{"dashboard_server_error", dashboard_html, "server-error",
                    dashboard_page::kServerError},
        PlacedBlock{"dashboard_slow", dashboard_html, "slow", dashboard_page::kSlow},
        PlacedBlock{"dashboard_signout", dashboard_html, "signout", dashboard_page::kSignOut},
        PlacedBlock{"dashboard_back", dashboard_html, "back", dashboard_page::kBack},
        PlacedBlock{"dashboard_signin", dashboard_html, "signin", dashboard_page::kSignIn},
        PlacedBlock{"links_elsewhere", links_html, "elsewhere", links_page::kElsewhere},
        PlacedBlock{"links_browser_only", links_html, "browser-only", links_page::kBrowserOnly},
        PlacedBlock{"links_mailto", links_html, "mailto", links_page::kMailto},
        PlacedBlock{"links_tel", links_html, "tel", links_page::kTel},
        PlacedBlock{"links_data", links_html, "data", links_page::kData},
        PlacedBlock{"links_credentials", links_html, "credentials", links_page::kCredentials},
        PlacedBlock{"links_in_app", links_html, "in-app", links_page::kInApp},
        PlacedBlock{"links_dashboard", links_html, "dashboard", links_page::kDashboard},
        PlacedBlock{"links_navigations", links_html, "navigations", links_page::kNavigations},
        PlacedBlock{"links_frame_redirecting", links_html, "frame-redirecting",
                    links_page::kFrameRedirecting},
        PlacedBlock{"navigations_search_field", navigations_page_html, "search-field",
                    navigations_page::kSearchField},
        PlacedBlock{"navigations_search_submit", navigations_page_html, "search-submit",
                    navigations_page::kSearchSubmit},
        PlacedBlock{"navigations_timer", navigations_page_html, "timer", navigations_page::kTimer},
        PlacedBlock{"navigations_redirect_out", navigations_page_html, "redirect-out",
                    navigations_page::kRedirectOut},
        PlacedBlock{"navigations_auto", navigations_page_html, "auto", navigations_page::kAuto},
        PlacedBlock{"navigations_dashboard", navigations_page_html, "dashboard",
                    navigations_page::kDashboard},
        PlacedBlock{"navigations_editing", navigations_page_html, "editing",
                    navigations_page::kEditing},
        PlacedBlock{"editing_source", editing_page_html, "source", editing_page::kSource},
        PlacedBlock{"editing_field", editing_page_html, "field", editing_page::kField},
        PlacedBlock{"editing_dashboard", editing_page_html, "dashboard", editing_page::kDashboard},
        PlacedBlock{"editing_keeping_field", editing_page_html, "keeping",
                    editing_page::kKeepingField},
        PlacedBlock{"windows_blank_in_app", windows_page_html, "blank-in-app",
                    windows_page::kBlankInApp},
        PlacedBlock{"windows_script_in_app", windows_page_html, "script-in-app",
                    windows_page::kScriptInApp},
        PlacedBlock{"windows_blank_elsewhere", windows_page_html, "blank-elsewhere",
                    windows_page::kBlankElsewhere},
        PlacedBlock{"windows_blank_mailto", windows_page_html, "blank-mailto",
                    windows_page::kBlankMailto},
        PlacedBlock{"windows_blank_browser_only", windows_page_html, "blank-browser-only",
                    windows_page::kBlankBrowserOnly},
        PlacedBlock{"windows_script_blank", windows_page_html, "script-blank",
                    windows_page::kScriptBlank},
        PlacedBlock{"windows_script_data", windows_page_html, "script-data",
                    windows_page::kScriptData},
        PlacedBlock{"windows_script_credentials", windows_page_html, "script-credentials",
                    windows_page::kScriptCredentials},
        PlacedBlock{"windows_dashboard", windows_page_html, "dashboard", windows_page::kDashboard},
        PlacedBlock{"attachment_open_another", attachment_html, "open-another",
                    attachment_page::kOpenAnother},
        PlacedBlock{"attachment_signout", attachment_html, "signout", attachment_page::kSignOut},
        PlacedBlock{"attachment_signin_page", attachment_html, "signin-page",
                    attachment_page::kSignInPage},
        PlacedBlock{"downloads_report", downloads_page_html, "report-pdf",
                    downloads_page::kReportPdf},
        PlacedBlock{"downloads_notes", downloads_page_html, "notes-txt", downloads_page::kNotesTxt},
        PlacedBlock{"downloads_umlaut", downloads_page_html, "umlaut-file",
                    downloads_page::kUmlautFile},
        PlacedBlock{"downloads_hostile", downloads_page_html, "hostile-file",
                    downloads_page::kHostileFile},
        PlacedBlock{"downloads_slow", downloads_page_html, "slow-file", downloads_page::kSlowFile},
        PlacedBlock{"downloads_outside", downloads_page_html, "outside-file",
                    downloads_page::kOutsideFile},
        PlacedBlock{"downloads_dashboard", downloads_page_html, "dashboard",
                    downloads_page::kDashboard},
        PlacedBlock{"downloads_nameless", downloads_page_html, "nameless-file",
                    downloads_page::kNamelessFile},
        PlacedBlock{"downloads_dots", downloads_page_html, "dots-file", downloads_page::kDotsFile},
        PlacedBlock{"downloads_long_name", downloads_page_html, "long-name-file",
                    downloads_page::kLongNameFile},
        PlacedBlock{"downloads_stalled", downloads_page_html, "stalled-file",
                    downloads_page::kStalledFile},
        PlacedBlock{"frame_external", frame_external_page_html, "frame", frame_pages::kFrame},
        PlacedBlock{"frame_failing", frame_failing_page_html, "frame", frame_pages::kFrame},
        PlacedBlock{"frame_redirecting", frame_redirecting_page_html, "frame", frame_pages::kFrame},
        PlacedBlock{"permissions_ask_again", permissions_page_html, "ask-again",
                    permissions_page::kAskAgain},
        PlacedBlock{"bridge_check_again", bridge_page_html, "check-again",
                    bridge_page::kCheckAgain}),
    [](const auto& info) { return info.param.name; });

struct BandCase {
  std::string name;
  std::string (*page)();
  // The Colour the page's top band must be painted in.
  Colour band;
};
// These wrappers fix arguments: a status page for 503 and a slow page for 5 ms. The browser-only
// page is built for its own path, and the ticket page is the dashboard builder under a deeper
// path.
std::string status_html() {
  return status_page_html(503);
}
std::string slow_html() {
  return slow_page_html(milliseconds{5});
}
std::string browser_only_html() {
  return browser_only_page_html(paths::kBrowserOnly);
}
std::string ticket_html() {
  return dashboard_page_html(paths::kInAppTicket, std::nullopt);
}

class BandColour : public ::testing::TestWithParam<BandCase> {};
TEST_P(BandColour, PaintsTheDocumentedColour) {
  std::string html = GetParam().page();
  // With a band height of 40 and Colour{0x1f, 0x8a, 0x4c} the rule sought is
  // "height:40px;background:#1f8a4c;", so height must come directly before background.
  std::string rule = "height:" + std::to_string(layout::kBandHeight) +
                     "px;background:" + css_hex(GetParam().band) + ";";
  EXPECT_NE(html.find(rule), std::string::npos) << rule;
}
// Pages under the dashboard keep its colour, as the ticket row shows, and all frame pages share
// one colour. Everywhere else each page kind has its own band.
INSTANTIATE_TEST_SUITE_P(
    Pages, BandColour,
    ::testing::Values(BandCase{"login", login_page_html, colours::kLogin},
                      BandCase{"dashboard", dashboard_html, colours::kDashboard},
                      BandCase{"below_dashboard", ticket_html, colours::kDashboard},
                      BandCase{"links", links_html, colours::kLinks},
                      BandCase{"windows", windows_page_html, colours::kWindows},
                      BandCase{"attachment", attachment_html, colours::kAttachment},
                      BandCase{"downloads", downloads_page_html, colours::kDownloads},
                      BandCase{"frames", frame_external_page_html, colours::kFrames},
                      BandCase{"frames_redirecting", frame_redirecting_page_html, colours::kFrames},
                      BandCase{"permissions", permissions_page_html, colours::kPermissions},
                      BandCase{"bridge", bridge_page_html, colours::kBridge},
                      BandCase{"status", status_html, colours::kStatus},
                      BandCase{"slow", slow_html, colours::kSlow},
                      BandCase{"browser_only", browser_only_html, colours::kBrowserOnly},
                      BandCase{"navigations", navigations_page_html, colours::kNavigations},
                      BandCase{"navigations_auto", navigations_auto_page_html,
                               colours::kNavigationsAuto},
                      BandCase{"editing", editing_page_html, colours::kEditing}),
    [](const auto& info) { return info.param.name; });

// The seventeen colours, bands plus page background and block, must all be pairwise different, or
// the end-to-end tests could mistake one page or element for another.
TEST(BandColours, AreAllDifferentFromEachOtherAndFromThePage) {
  const Colour all[] = {
      colours::kLogin,       colours::kDashboard,       colours::kLinks,   colours::kWindows,
      colours::kAttachment,  colours::kDownloads,       colours::kFrames,  colours::kPermissions,
      colours::kBridge,      colours::kStatus,          colours::kSlow,    colours::kBrowserOnly,
      colours::kNavigations, colours::kNavigationsAuto, colours::kEditing, colours::kBackground,
      colours::kBlock};
  // Colours are keyed as (r, g, b) tuples because std::set needs an ordering; emplace's second is
  // false for a repeat, and the repeated colour is printed.
  std::set<std::tuple<int, int, int>> seen;
  for (const Colour& c : all) {
    EXPECT_TRUE(seen.emplace(c.r, c.g, c.b).second) << css_hex(c);
  }
}

TEST(OtherSiteOrigin, KeepsThePortUnderTheOtherLoopbackName) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"http://127.0.0.1:47110", "http://localhost:47110"},
      {"http://[::1]:8080", "http://localhost:8080"},
      {"http://127.0.0.1", "http://localhost"},
      {"http://localhost:47110", "http://127.0.0.1:47110"},
  };
  for (const auto& [origin, expected] : cases) {
    EXPECT_EQ(other_site_origin(origin), expected) << origin;
  }
}

TEST(CssHex, WritesTwoLowerCaseDigitsPerChannel) {
  // Each channel is written as exactly two digits.
  EXPECT_EQ(css_hex(Colour{0x1f, 0x8a, 0x4c}), "#1f8a4c");
  // Upper-case input such as 0x0A still prints lower-case "0a", and zero pads to "00".
  EXPECT_EQ(css_hex(Colour{0x00, 0x0A, 0xff}), "#000aff");
}

TEST(DashboardPage, EscapesTheUserName) {
  std::string html = dashboard_page_html(paths::kDashboard, "<img src=x onerror=alert(1)>");
  // No raw "<img" may survive anywhere in the page; the escaped form must appear instead.
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_NE(html.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
}

// The search form has to reach the other site as one GET with the prefilled text, whatever the
// text holds; a broken attribute would submit something else or nothing.
TEST(NavigationsPage, SearchFormSubmitsThePrefilledTextByGetToTheOtherSite) {
  std::string html = navigations_page_html();
  EXPECT_NE(html.find("<form method=\"get\" action=\"https://example.org/search\">"),
            std::string::npos);
  // The prefilled value must be attribute-escaped: '&' is written as "&amp;" while the multi-byte
  // UTF-8 bytes stay as they are.
  EXPECT_NE(html.find("name=\"q\" type=\"text\" value=\"M\xC3\xA4rz &amp; mehr\""),
            std::string::npos);
  // The submit button inside the form, not after it.
  ASSERT_NE(html.find("</form>"), std::string::npos);
  // find returns npos, the largest size_t, when the button is missing, so the comparison also
  // fails in that case.
  EXPECT_LT(html.find("type=\"submit\""), html.find("</form>"));
}

TEST(LinksPage, CarriesCredentialsOnTheServiceOrigin) {
  std::string html = links_page_html("http://127.0.0.1:5555");
  // The credentials link is built from the origin passed in, so it points back at the service that
  // served the page.
  EXPECT_NE(html.find("href=\"http://user:pw@127.0.0.1:5555/dashboard\""), std::string::npos);
}

}  // namespace
}  // namespace vellumo::demo
