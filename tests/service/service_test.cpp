// The demo service over real HTTP on loopback: sign-in, sign-out, downloads, scripted answers,
// held-back answers, the request record and the loopback-only rule.

#include <gtest/gtest.h>

#include "case_printing.h"

#include <chrono>
#include <future>
#include <thread>

#include "demo_service.h"
#include "http_client.h"
#include "pages.h"

namespace vellumo::demo {
namespace {

using namespace std::chrono_literals;
using testing::HttpClient;
using testing::HttpRequest;
using testing::HttpResponse;

// Each test gets a fresh DemoService started with default options, plus one HttpClient for use on
// the test thread. The service stops when service_ is reset or the fixture is destroyed, so tests
// that need a stopped service reset it themselves.
class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp skips the test body, so no test reaches a null service_.
    auto started = DemoService::start({});
    ASSERT_TRUE(started.ok()) << started.error().message;
    // value() on the rvalue result moves the unique_ptr out.
    service_ = std::move(started).value();
  }

  std::string url(std::string_view path) const { return service_->origin() + std::string(path); }

  // Signs in as `user` and returns the Cookie header value for the session.
  std::string sign_in(const std::string& user) {
    HttpRequest request;
    request.method = "POST";
    request.url = url(paths::kLogin);
    request.content_type = "application/x-www-form-urlencoded";
    // The user name is not percent-encoded here, so callers pass plain names.
    request.body = "user=" + user + "&password=geheim";
    HttpResponse r = client_.send(request);
    // EXPECT rather than ASSERT, because fatal assertions are allowed only in functions returning
    // void.
    EXPECT_EQ(r.status, 303) << r.error;
    if (r.set_cookies.empty()) {
      ADD_FAILURE() << "no cookie";
      return {};
    }
    const std::string& c = r.set_cookies.front();
    // Keeps only "name=value" before the first ';', the form a Cookie header takes:
    // "vellumo_session=abc; HttpOnly; Path=/" becomes "vellumo_session=abc".
    return c.substr(0, c.find(';'));
  }

  // Held by unique_ptr so a test can stop the service midway with reset().
  std::unique_ptr<DemoService> service_;
  // Used only on the test thread; tests that send from other threads build their own client there.
  HttpClient client_;
};

TEST_F(ServiceTest, ListensOnLoopbackWithAnOriginForItsPort) {
  // A port of 0 here would mean the service reported no bound port.
  EXPECT_NE(service_->port(), 0);
  EXPECT_EQ(service_->origin(), "http://127.0.0.1:" + std::to_string(service_->port()));
  HttpResponse r = client_.get(url("/"));
  ASSERT_TRUE(r.ok) << r.error;
  // The 303 is visible because HttpClient does not follow redirects.
  EXPECT_EQ(r.status, 303);
  // The client lower-cases header names; operator[] yields an empty string for a missing header,
  // so the comparison fails instead of crashing.
  EXPECT_EQ(r.headers["location"], "/dashboard");
}

TEST_F(ServiceTest, APortInUseIsAnError) {
  ServiceOptions options;
  // Binding the port the running service already holds must fail, and the message must name that
  // port.
  options.port = service_->port();
  auto second = DemoService::start(options);
  ASSERT_FALSE(second.ok());
  EXPECT_NE(second.error().message.find(std::to_string(service_->port())), std::string::npos)
      << second.error().message;
}

TEST_F(ServiceTest, SignInSetsASessionCookieAndRedirectsToTheDashboard) {
  HttpRequest request;
  request.method = "POST";
  request.url = url(paths::kLogin);
  request.content_type = "application/x-www-form-urlencoded";
  // '+' and the %3C/%3E escapes decode to a name containing "<b>". That name checks form decoding
  // on sign-in and HTML escaping on the dashboard.
  request.body = "user=Anna+%3Cb%3E&password=geheim";
  HttpResponse r = client_.send(request);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.status, 303);
  EXPECT_EQ(r.headers["location"], "/dashboard");
  // Exactly two cookies in a fixed order: the session cookie first, the visit cookie second.
  ASSERT_EQ(r.set_cookies.size(), 2u);
  // The sign-in lasts a day, across restarts of the client; the visit cookie only for this run.
  const std::string& cookie = r.set_cookies[0];
  EXPECT_TRUE(cookie.starts_with("vellumo_session=")) << cookie;
  EXPECT_NE(cookie.find("; HttpOnly"), std::string::npos) << cookie;
  EXPECT_NE(cookie.find("; Path=/"), std::string::npos) << cookie;
  EXPECT_NE(cookie.find("; Max-Age=86400"), std::string::npos) << cookie;
  // The token lies between the first '=' and the first ';'. "vellumo_session=abc; HttpOnly" is cut
  // to "vellumo_session=abc", then taken from index 16 on, giving "abc".
  const std::string token = cookie.substr(0, cookie.find(';')).substr(cookie.find('=') + 1);
  const std::string& visit = r.set_cookies[1];
  // The visit cookie must carry the same token, and the ';' in the prefix rules out a longer
  // value.
  EXPECT_TRUE(visit.starts_with("vellumo_visit=" + token + ";")) << visit;
  EXPECT_EQ(visit.find("Max-Age"), std::string::npos) << visit;
  EXPECT_EQ(visit.find("Expires"), std::string::npos) << visit;

  // Sends back only name=value, as a browser would.
  HttpResponse dash = client_.get(url(paths::kDashboard), cookie.substr(0, cookie.find(';')));
  ASSERT_TRUE(dash.ok) << dash.error;
  EXPECT_EQ(dash.status, 200);
  EXPECT_NE(dash.body.find("Angemeldet als <span id=\"user\">Anna &lt;b&gt;</span>"),
            std::string::npos);
  // Signed in, the dashboard offers only the way out.
  EXPECT_EQ(dash.body.find("id=\"signin\""), std::string::npos);

  // The record keeps the form but not the password.
  for (const RecordedRequest& seen : service_->requests()) {
    // Every recorded request is checked, not only the sign-in POST.
    EXPECT_EQ(seen.body.find("geheim"), std::string::npos) << seen.path << ": " << seen.body;
  }
  // front() is the sign-in POST, the first request this test's service received.
  EXPECT_EQ(service_->requests().front().body, "user=Anna+%3Cb%3E&password=REDACTED");
}

TEST_F(ServiceTest, TheDashboardIsServedWithoutAValidSession) {
  // Both no cookie and an unknown token fall back to the signed-out dashboard, still with status
  // 200.
  for (std::string cookie : {"", "vellumo_session=not-a-session"}) {
    HttpResponse r = client_.get(url(paths::kDashboard), cookie);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 200) << cookie;
    EXPECT_NE(r.body.find("Nicht angemeldet"), std::string::npos) << cookie;
    // The only way to sign in that a visitor sees.
    EXPECT_NE(r.body.find("href=\"/login\">Anmelden</a>"), std::string::npos) << cookie;
    // The full content type, charset included, must match.
    EXPECT_EQ(r.headers["content-type"], "text/html; charset=utf-8");
  }
}

TEST_F(ServiceTest, SignOutEndsTheSessionAndRedirectsToSignIn) {
  std::string cookie = sign_in("bert");
  // The user name between tags proves the cookie signed in before the sign-out is tried.
  ASSERT_NE(client_.get(url(paths::kDashboard), cookie).body.find(">bert<"), std::string::npos);

  HttpResponse r = client_.get(url(paths::kLogout), cookie);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.status, 303);
  EXPECT_EQ(r.headers["location"], "/login");
  ASSERT_EQ(r.set_cookies.size(), 1u);
  // An empty value with Max-Age=0 tells the client to drop the cookie at once.
  EXPECT_TRUE(r.set_cookies.front().starts_with("vellumo_session=;")) << r.set_cookies.front();
  EXPECT_NE(r.set_cookies.front().find("Max-Age=0"), std::string::npos);

  // A client that kept the old cookie is not signed in any more.
  HttpResponse after = client_.get(url(paths::kDashboard), cookie);
  // Proves the token itself was ended on the server, not merely the cookie cleared.
  EXPECT_NE(after.body.find("Nicht angemeldet"), std::string::npos);
}

TEST_F(ServiceTest, LinksPageCarriesCredentialsOnThisServicesOrigin) {
  HttpResponse r = client_.get(url(paths::kLinks));
  ASSERT_TRUE(r.ok) << r.error;
  std::string expected =
      "href=\"http://user:pw@127.0.0.1:" + std::to_string(service_->port()) + "/dashboard\"";
  EXPECT_NE(r.body.find(expected), std::string::npos);
}

TEST_F(ServiceTest, RedirectOutSendsTheClickToAnotherSite) {
  HttpResponse r = client_.get(url(paths::kRedirectOut));
  ASSERT_TRUE(r.ok) << r.error;
  // The 302 itself is checked; the redirect target outside::kRedirected is never requested.
  EXPECT_EQ(r.status, 302);
  EXPECT_EQ(r.headers["location"], outside::kRedirected);
}

TEST_F(ServiceTest, FrameRedirectSendsTheIframeToThisServiceUnderItsOtherName) {
  HttpResponse r = client_.get(url(paths::kFrameRedirect));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.status, 302);
  // Same port with the host swapped to localhost, so the iframe lands on a different origin served
  // by this same service.
  EXPECT_EQ(r.headers["location"],
            "http://localhost:" + std::to_string(service_->port()) + "/framed");
  HttpResponse framed = client_.get(url(paths::kFramed));
  ASSERT_TRUE(framed.ok) << framed.error;
  EXPECT_EQ(framed.status, 200);
}

TEST_F(ServiceTest, ARedirectOverrideAnswersWithItsLocation) {
  // Overrides are keyed by the exact path string.
  service_->set_redirect_override(std::string(paths::kDashboard), 302, "https://example.org/sso");
  HttpResponse r = client_.get(url(paths::kDashboard));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.status, 302);
  EXPECT_EQ(r.headers["location"], "https://example.org/sso");
  // After clear_overrides the path serves its usual page again.
  service_->clear_overrides();
  HttpResponse again = client_.get(url(paths::kDashboard));
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_EQ(again.status, 200);
}

TEST_F(ServiceTest, APageOverrideAnswersWithTheCallersPage) {
  service_->set_page_override(std::string(paths::kDashboard), "<p>bench page</p>");
  // The query string is not part of the key, so "/dashboard?x=1" still hits the override.
  HttpResponse r = client_.get(url(paths::kDashboard) + "?x=1");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "<p>bench page</p>");
  EXPECT_NE(r.headers["content-type"].find("text/html"), std::string::npos);
  HttpResponse other = client_.get(url(paths::kLinks));
  ASSERT_TRUE(other.ok) << other.error;
  // Paths without an override are unaffected.
  EXPECT_NE(other.body, "<p>bench page</p>");
}

TEST_F(ServiceTest, AHoldGivesThePathsUsualAnswerLateAndLeavesOthersAlone) {
  // The dashboard's real answer is delayed by 1500 ms; other paths stay immediate.
  service_->set_hold(std::string(paths::kDashboard), 1500ms);
  // Runs in its own thread with its own client, since a session is used only on the thread that
  // made it; the query string does not bypass the hold.
  auto held = std::async(std::launch::async, [origin = service_->origin()] {
    return HttpClient(std::chrono::seconds(10)).get(origin + "/dashboard?tab=1");
  });
  // Waits until the held request is recorded, so the quick request below surely runs while the
  // held one is pending.
  ASSERT_TRUE(service_->wait_for_request("GET", "/dashboard", 5s));
  HttpResponse quick = client_.get(url(paths::kLinks));
  ASSERT_TRUE(quick.ok) << quick.error;
  // Under 1000 ms shows the quick answer did not queue behind the 1500 ms hold.
  EXPECT_LT(quick.elapsed, 1000ms);
  // wait_for(0ms) only polls; timeout means the held answer has not arrived yet.
  EXPECT_EQ(held.wait_for(0ms), std::future_status::timeout) << "the held answer came early";

  ASSERT_EQ(held.wait_for(10s), std::future_status::ready);
  HttpResponse late = held.get();
  ASSERT_TRUE(late.ok) << late.error;
  EXPECT_EQ(late.status, 200);
  // 1400 ms leaves 100 ms of slack below the 1500 ms hold for timer rounding.
  EXPECT_GE(late.elapsed, 1400ms);
  // The held path still gives its usual page, only later.
  EXPECT_NE(late.body.find("href=\"/logout\""), std::string::npos) << "not the dashboard";

  service_->clear_overrides();
  HttpResponse again = client_.get(url(paths::kDashboard));
  ASSERT_TRUE(again.ok) << again.error;
  // With the hold cleared, the same path answers promptly again.
  EXPECT_LT(again.elapsed, 1000ms);
}

struct RouteCase {
  std::string name;
  std::string path;
  int status;
  std::string content_type;  // empty: no body expected
  // Checked as a substring of the body, not as the whole body.
  std::string body_contains;
};

// Takes ServiceTest's SetUp, so each row runs against its own freshly started service.
class Routes : public ServiceTest, public ::testing::WithParamInterface<RouteCase> {};
TEST_P(Routes, AnswerWithTheirStatusAndPage) {
  const RouteCase& c = GetParam();
  HttpResponse r = client_.get(url(c.path));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.status, c.status);
  // A row with an empty content type expects an empty body, as in the 204 answers.
  if (c.content_type.empty()) {
    EXPECT_TRUE(r.body.empty()) << r.body;
  } else {
    EXPECT_EQ(r.headers["content-type"], c.content_type);
    EXPECT_NE(r.body.find(c.body_contains), std::string::npos) << r.body;
  }
}
const char* const kHtml = "text/html; charset=utf-8";
// "/dashboards" shows a shared prefix is not enough to match "/dashboard". The status route
// answers 500, 503 and 404 with that code. "/status/200" and a non-numeric code fall through to
// the general not-found page with 404.
INSTANTIATE_TEST_SUITE_P(
    Paths, Routes,
    ::testing::Values(
        RouteCase{"login", "/login", 200, kHtml, "action=\"/login\""},
        RouteCase{"dashboard", "/dashboard", 200, kHtml, "href=\"/logout\""},
        RouteCase{"storage", "/dashboard/storage", 200, kHtml,
                  "localStorage.setItem('vellumo-demo', 'kept')"},
        RouteCase{"below_dashboard", "/dashboard/tickets/5", 200, kHtml,
                  "Dashboard /dashboard/tickets/5"},
        RouteCase{"dashboards_is_not_the_dashboard", "/dashboards", 404, kHtml, "/dashboards"},
        RouteCase{"attachment", "/dashboard/attachments/7", 200, kHtml, "Anhang 7"},
        RouteCase{"windows", "/dashboard/windows", 200, kHtml,
                  "href=\"/dashboard/attachments/1\" target=\"_blank\""},
        RouteCase{"downloads", "/dashboard/downloads", 200, kHtml, "href=\"/files/report.pdf\""},
        RouteCase{"external_frame", "/dashboard/frames/external", 200, kHtml,
                  "src=\"https://example.org/embedded\"></iframe>"},
        RouteCase{"failing_frame", "/dashboard/frames/failing", 200, kHtml,
                  "src=\"/status/503\"></iframe>"},
        RouteCase{"redirecting_frame", "/dashboard/frames/redirecting", 200, kHtml,
                  "src=\"/frame-redirect\"></iframe>"},
        RouteCase{"redirecting_frame_retries", "/dashboard/frames/redirecting", 200, kHtml,
                  "href=\"vellumo://localhost/error.html?retry\""},
        RouteCase{"navigations", "/dashboard/navigations", 200, kHtml,
                  "<form method=\"get\" action=\"https://example.org/search\">"},
        RouteCase{"navigations_auto", "/dashboard/navigations/auto", 200, kHtml,
                  "leave('auto', 'https://example.org/auto'); }, 500)"},
        RouteCase{"permissions", "/permissions", 200, kHtml, "getUserMedia({video: true"},
        RouteCase{"bridge", "/bridge", 200, kHtml, "report('bridge'"},
        RouteCase{"browser_only", "/partners/ticketdealer/42", 200, kHtml, "Ticketpartner"},
        RouteCase{"status_500", "/status/500", 500, kHtml, "Status 500"},
        RouteCase{"status_503", "/status/503", 503, kHtml, "Status 503"},
        RouteCase{"status_404", "/status/404", 404, kHtml, "Status 404"},
        RouteCase{"status_out_of_range", "/status/200", 404, kHtml, "Nicht gefunden"},
        RouteCase{"status_not_a_number", "/status/5x0", 404, kHtml, "Nicht gefunden"},
        RouteCase{"unknown", "/nirgends", 404, kHtml, "Nicht gefunden"},
        RouteCase{"report", "/report?kind=bridge&result=none", 204, "", ""},
        RouteCase{"favicon", "/favicon.ico", 204, "", ""}),
    [](const auto& info) { return info.param.name; });

struct DownloadCase {
  std::string name;
  std::string path;
  std::string content_type;
  // Raw substring that must appear in the Content-Disposition header as sent.
  std::string disposition_contains;
  std::string filename;  // as a client parses the header
};

class Downloads : public ServiceTest, public ::testing::WithParamInterface<DownloadCase> {};
TEST_P(Downloads, AreOfferedAsAttachments) {
  const DownloadCase& c = GetParam();
  HttpResponse r = client_.get(url(c.path));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.headers["content-type"], c.content_type);
  const std::string& disposition = r.headers["content-disposition"];
  EXPECT_TRUE(disposition.starts_with("attachment;")) << disposition;
  EXPECT_NE(disposition.find(c.disposition_contains), std::string::npos) << disposition;
  // Checks the name a client would save the file under, as libsoup parses the header.
  EXPECT_EQ(testing::disposition_filename(disposition), c.filename);
  EXPECT_FALSE(r.body.empty());
}
// The umlaut row expects the RFC 5987 filename* form decoded to UTF-8. Its expected string is
// split into two literals because a C++ hex escape swallows every following hex digit, so the "be"
// of "ber" would join "\xBC".
INSTANTIATE_TEST_SUITE_P(
    Files, Downloads,
    ::testing::Values(DownloadCase{"pdf", "/files/report.pdf", "application/pdf",
                                   "filename=\"report.pdf\"", "report.pdf"},
                      DownloadCase{"text", "/files/notes.txt", "text/plain; charset=utf-8",
                                   "filename=\"notes.txt\"", "notes.txt"},
                      DownloadCase{"umlauts_and_spaces", "/files/umlaut-name",
                                   "text/plain; charset=utf-8",
                                   "filename*=UTF-8''Bericht%20%C3%BCber%20M%C3%A4rz%202024.txt",
                                   "Bericht \xC3\xBC"
                                   "ber M\xC3\xA4rz 2024.txt"},
                      DownloadCase{"hostile_name", "/files/hostile-name",
                                   "text/plain; charset=utf-8", "filename=\"../../etc/passwd\"",
                                   // The header carries the whole path; a parser keeps only
                                   // its last component.
                                   "passwd"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ServiceTest, AStatusOverrideReplacesThePathsAnswerUntilCleared) {
  service_->set_status_override("/dashboard", 503);
  // The query string is ignored when matching the override.
  HttpResponse overridden = client_.get(url("/dashboard?tab=2"));
  ASSERT_TRUE(overridden.ok) << overridden.error;
  EXPECT_EQ(overridden.status, 503);
  EXPECT_EQ(overridden.headers["content-type"], "text/html; charset=utf-8");
  EXPECT_NE(overridden.body.find("Status 503"), std::string::npos);
  // Only that exact path.
  EXPECT_EQ(client_.get(url("/dashboard/links")).status, 200);
  // Paths other than the overridden one keep their usual answers.
  EXPECT_EQ(client_.get(url("/login")).status, 200);
  // The request is recorded all the same.
  EXPECT_TRUE(service_->wait_for_request("GET", "/dashboard", 0ms));

  // Setting an override again replaces the earlier status for that path.
  service_->set_status_override("/dashboard", 500);
  EXPECT_EQ(client_.get(url("/dashboard")).status, 500);
  service_->clear_overrides();
  EXPECT_EQ(client_.get(url("/dashboard")).status, 200);
}

// The record keeps arrival order and stores method, path, query and headers separately from the
// body.
TEST_F(ServiceTest, RecordsEveryRequestInOrder) {
  HttpRequest report;
  report.url = url("/report?kind=geolocation&result=denied");
  report.headers["X-Probe"] = "eins";
  ASSERT_TRUE(client_.send(report).ok);
  HttpRequest post;
  post.method = "POST";
  post.url = url("/report");
  post.content_type = "text/plain";
  post.body = "payload";
  ASSERT_TRUE(client_.send(post).ok);
  ASSERT_TRUE(client_.get(url("/favicon.ico")).ok);

  std::vector<RecordedRequest> seen = service_->requests();
  // Exactly three, because the record started empty with this test's service.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].path, "/report");
  EXPECT_EQ(seen[0].query, "kind=geolocation&result=denied");
  // Header names are lower-case in the record.
  EXPECT_EQ(seen[0].headers["x-probe"], "eins");
  // The Host header carries the port the client connected to.
  EXPECT_EQ(seen[0].headers["host"], "127.0.0.1:" + std::to_string(service_->port()));
  EXPECT_EQ(seen[1].method, "POST");
  EXPECT_EQ(seen[1].body, "payload");
  // A request without '?' is recorded with an empty query.
  EXPECT_EQ(seen[1].query, "");
  EXPECT_EQ(seen[2].path, "/favicon.ico");
}

TEST_F(ServiceTest, WaitForRequestTimesOutOnlyWhenNothingMatches) {
  auto before = std::chrono::steady_clock::now();
  // With nothing matching, the call returns false only after the full 200 ms.
  EXPECT_FALSE(service_->wait_for_request("GET", "/dashboard", 200ms));
  EXPECT_GE(std::chrono::steady_clock::now() - before, 200ms);

  ASSERT_TRUE(client_.get(url("/dashboard")).ok);
  // A zero timeout checks requests already recorded without waiting.
  EXPECT_TRUE(service_->wait_for_request("GET", "/dashboard", 0ms));
  // Method and path must both match exactly; a longer path does not count.
  EXPECT_FALSE(service_->wait_for_request("POST", "/dashboard", 0ms));
  EXPECT_FALSE(service_->wait_for_request("GET", "/dashboard/links", 0ms));
  // Only requests at or after the index count.
  EXPECT_FALSE(service_->wait_for_request("GET", "/dashboard", 50ms, 1));

  // A request that arrives while the caller waits wakes it.
  std::thread late([origin = service_->origin()] {
    // The delay lets the request arrive while the main thread is already waiting.
    std::this_thread::sleep_for(100ms);
    HttpClient(std::chrono::seconds(5)).get(origin + "/dashboard");
  });
  // Index 1 skips the first /dashboard request at index 0, so only the thread's request can
  // satisfy the wait.
  EXPECT_TRUE(service_->wait_for_request("GET", "/dashboard", 5s, 1));
  // A joinable std::thread must be joined before destruction, or std::terminate is called.
  late.join();
}

TEST_F(ServiceTest, ASlowAnswerDoesNotHoldUpOthers) {
  // ms=1500 asks the service to delay its own answer by 1500 ms.
  auto slow = std::async(std::launch::async, [origin = service_->origin()] {
    return HttpClient(std::chrono::seconds(10)).get(origin + "/slow?ms=1500");
  });
  // Ensures the slow request is already pending before the quick one is timed.
  ASSERT_TRUE(service_->wait_for_request("GET", "/slow", 5s));

  HttpResponse quick = client_.get(url("/dashboard"));
  ASSERT_TRUE(quick.ok) << quick.error;
  EXPECT_EQ(quick.status, 200);
  // Under 1000 ms shows the quick answer did not wait behind the slow one.
  EXPECT_LT(quick.elapsed, 1000ms);
  EXPECT_EQ(slow.wait_for(0ms), std::future_status::timeout) << "the slow answer came early";

  ASSERT_EQ(slow.wait_for(10s), std::future_status::ready);
  HttpResponse late = slow.get();
  ASSERT_TRUE(late.ok) << late.error;
  EXPECT_EQ(late.status, 200);
  // 100 ms of slack below the requested 1500 ms.
  EXPECT_GE(late.elapsed, 1400ms);
  // The body reports the delay that was asked for.
  EXPECT_NE(late.body.find("Nach 1500 ms beantwortet"), std::string::npos);
}

// Uses libsoup's streaming API directly, because HttpClient only returns once the whole body is
// read.
TEST_F(ServiceTest, ASlowDownloadSendsItsHeadersFirstAndItsBodyLater) {
  // Read with the streaming API: the response must be usable before its body is complete.
  auto session =
      glib::GObjectPtr<SoupSession>::adopt(soup_session_new_with_options("timeout", 10u, nullptr));
  auto msg = glib::GObjectPtr<SoupMessage>::adopt(
      soup_message_new("GET", url("/files/slow.txt?ms=1500").c_str()));
  auto started = std::chrono::steady_clock::now();
  GError* raw = nullptr;
  // soup_session_send returns once the headers are in; the body is read from the returned stream
  // afterwards.
  auto stream = glib::GObjectPtr<GInputStream>::adopt(
      soup_session_send(session.get(), msg.get(), nullptr, &raw));
  glib::ErrorPtr error(raw);
  ASSERT_TRUE(stream) << error->message;
  auto headers_after = std::chrono::steady_clock::now() - started;
  // Headers must arrive within 1000 ms even though the body takes 1500 ms.
  EXPECT_LT(headers_after, 1000ms);
  EXPECT_EQ(soup_message_get_status(msg.get()), 200u);
  const char* disposition = soup_message_headers_get_one(
      soup_message_get_response_headers(msg.get()), "Content-Disposition");
  ASSERT_NE(disposition, nullptr);
  EXPECT_STREQ(disposition, "attachment; filename=\"slow.txt\"");

  std::string body;
  char buf[256];
  for (;;) {
    // A read returns 0 at end of stream and a negative count on error.
    gssize n = g_input_stream_read(stream.get(), buf, sizeof buf, nullptr, &raw);
    glib::ErrorPtr read_error(raw);
    // Ownership of the error passed to read_error, and GLib requires the error pointer to be null
    // before the next call.
    raw = nullptr;
    ASSERT_GE(n, 0) << read_error->message;
    if (n == 0) {
      break;
    }
    body.append(buf, static_cast<std::size_t>(n));
  }
  // The body is complete only after the delay has passed.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 1400ms);
  EXPECT_EQ(body, "Erster Teil der langsamen Datei.\nZweiter Teil, nach der Wartezeit.\n");
}

TEST_F(ServiceTest, AClientThatGivesUpOnASlowAnswerLeavesTheServiceWorking) {
  // The 1 s client timeout is far shorter than the 4000 ms answer, so the client gives up midway.
  HttpResponse abandoned = HttpClient(std::chrono::seconds(1)).get(url("/slow?ms=4000"));
  EXPECT_FALSE(abandoned.ok);
  // The service must still answer normally after the client dropped its connection.
  HttpResponse next = client_.get(url("/dashboard"));
  ASSERT_TRUE(next.ok) << next.error;
  EXPECT_EQ(next.status, 200);
}

TEST_F(ServiceTest, StoppingDropsHeldBackAnswersAtOnce) {
  auto slow = std::async(std::launch::async, [origin = service_->origin()] {
    // The client timeout is 20 s, so only the service stopping can end this request within the
    // checks below.
    return HttpClient(std::chrono::seconds(20)).get(origin + "/slow?ms=30000");
  });
  // Makes sure the slow answer is held before the service is stopped.
  ASSERT_TRUE(service_->wait_for_request("GET", "/slow", 5s));
  auto before = std::chrono::steady_clock::now();
  // Destroying the service stops it.
  service_.reset();
  // Stopping must finish well within 2 s, although the held answer still had about 30 s to go.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
  ASSERT_EQ(slow.wait_for(5s), std::future_status::ready);
  // The held request ends in a transport failure, not a response.
  EXPECT_FALSE(slow.get().ok);
}

// The end-to-end tests take the service away and bring it back on the same port, as a network
// outage and its end; connections of the first run must not keep the port.
TEST_F(ServiceTest, StartsAgainOnTheSamePortRightAfterStopping) {
  // Opens a connection to the first run before it is stopped.
  ASSERT_TRUE(client_.get(url("/dashboard")).ok);
  std::uint16_t port = service_->port();
  service_.reset();
  ServiceOptions options;
  options.port = port;
  auto again = DemoService::start(options);
  ASSERT_TRUE(again.ok()) << again.error().message;
  HttpResponse r = client_.get("http://127.0.0.1:" + std::to_string(port) + "/dashboard");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.status, 200);
  // A new run starts with an empty record, so only this GET is counted.
  EXPECT_EQ((*again)->requests().size(), 1u);
}

struct HostCase {
  std::string name;
  std::string host;
  bool accepted;
};
class ListenHost : public ::testing::TestWithParam<HostCase> {};
// Not a ServiceTest: each row starts its own service on the given host.
TEST_P(ListenHost, OnlyLoopbackAddressesAreAccepted) {
  ServiceOptions options;
  options.host = GetParam().host;
  auto started = DemoService::start(options);
  EXPECT_EQ(started.ok(), GetParam().accepted);
  if (started.ok()) {
    // The origin reflects the host the service listens on.
    HttpResponse r = HttpClient().get((*started)->origin() + "/dashboard");
    EXPECT_EQ(r.status, 200) << r.error;
  } else {
    EXPECT_NE(started.error().message.find(GetParam().host), std::string::npos);
  }
}
// Per the rows, only loopback addresses are accepted. Wildcard addresses, a non-loopback address,
// a host name and an empty host are all rejected.
INSTANTIATE_TEST_SUITE_P(Hosts, ListenHost,
                         ::testing::Values(HostCase{"loopback", "127.0.0.1", true},
                                           HostCase{"other_loopback", "127.0.0.2", true},
                                           HostCase{"any_ipv4", "0.0.0.0", false},
                                           HostCase{"any_ipv6", "::", false},
                                           HostCase{"documentation_net", "192.0.2.1", false},
                                           HostCase{"name_not_address", "localhost", false},
                                           HostCase{"empty", "", false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vellumo::demo
