/*
 * Maps each recorded request to a Reply by testing its path against the routes in answer in a
 * fixed order, ending in a 404 page. Sign-in and sign-out change the session table through
 * start_session and end_session, and request_token reads the token back from the Cookie header.
 * Form and query text go through each_pair and form_decode, which form_value and redact_password
 * share. Download routes set early_bytes, rest_delay, drop_rest or repeat, so the server can send
 * a partial, stalled, broken or large body.
 */
#include "routes.h"

#include <algorithm>
#include <charconv>

#include "downloads.h"
#include "pages.h"
#include "upload.h"

namespace vellumo::demo {
namespace {

// Only replies built by html carry this type. Redirects and the 204 reply set none, so they have
// no body.
constexpr std::string_view kHtml = "text/html; charset=utf-8";
// A user name longer than this is cut: it only ever appears in a page title line.
constexpr std::size_t kMaxUserName = 200;

Reply html(int status, std::string body) {
  Reply r;
  r.status = status;
  r.content_type = kHtml;
  r.body = std::move(body);
  // Pages differ with the session; a client must not show a cached signed-in dashboard after
  // signing out.
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

// 303 is the default because sign-in and sign-out answer a form, and a client follows a 303 with a
// GET instead of repeating the POST.
Reply redirect(std::string_view location, int status = 303) {
  Reply r;
  r.status = status;
  r.headers.emplace_back("Location", std::string(location));
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

// Expiring sends an empty value with Max-Age=0, which makes the client drop the cookie at once.
std::string session_cookie(std::string_view value, bool expire) {
  std::string c =
      std::string(kSessionCookie) + "=" + std::string(value) + "; Path=/; HttpOnly; SameSite=Lax";
  c += "; Max-Age=" + std::to_string(expire ? 0 : kSessionCookieMaxAge.count());
  return c;
}

// It has no Max-Age, and sign-out leaves it in place.
std::string visit_cookie(std::string_view token) {
  return std::string(kVisitCookie) + "=" + std::string(token) + "; Path=/; HttpOnly; SameSite=Lax";
}

std::optional<std::string> request_token(const RecordedRequest& request) {
  auto it = request.headers.find("cookie");
  if (it == request.headers.end()) {
    return std::nullopt;
  }
  return cookie_value(it->second, kSessionCookie);
}

// Matches dir itself or anything below it at a '/' boundary. With "/dashboard", both "/dashboard"
// and "/dashboard/links" match, but "/dashboards" does not.
bool starts_with_dir(std::string_view path, std::string_view dir) {
  return path == dir ||
         (path.size() > dir.size() && path.starts_with(dir) && path[dir.size()] == '/');
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// '+' becomes a space and "%XY" becomes its byte. A '%' not followed by two hex digits is kept as
// it is, so "a%2" stays "a%2" and "100%25" becomes "100%".
std::string form_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 &&
               hex_digit(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Calls f(raw_name, raw_value, raw_pair) for each "&"-separated pair; stops when f returns true.
template <class F>
void each_pair(std::string_view form, F&& f) {
  // Each round takes one pair off the front. "a=1&b" yields ("a","1") and then ("b",""), and an
  // empty form makes no call.
  while (!form.empty()) {
    auto amp = form.find('&');
    std::string_view pair = form.substr(0, amp);
    form = amp == std::string_view::npos ? std::string_view{} : form.substr(amp + 1);
    auto eq = pair.find('=');
    std::string_view name = pair.substr(0, eq);
    std::string_view value =
        eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
    if (f(name, value, pair)) {
      return;
    }
  }
}

// An empty or missing user becomes "demo", and a long one is cut to kMaxUserName bytes before it
// is stored.
Reply sign_in(const RecordedRequest& request, SessionTable& sessions) {
  std::string user = form_value(request.body, "user").value_or("");
  if (user.empty()) {
    user = "demo";
  }
  if (user.size() > kMaxUserName) {
    user.resize(kMaxUserName);
  }
  // Any password is accepted, and it is neither kept nor shown.
  std::string token = start_session(sessions, std::move(user));
  Reply r = redirect(paths::kDashboard);
  // The two cookies are separate Set-Cookie entries, which the headers vector can hold side by
  // side.
  r.headers.emplace_back("Set-Cookie", session_cookie(token, false));
  // Carries the sign-in's token too, so that a test can tell which sign-in a visit belongs to.
  r.headers.emplace_back("Set-Cookie", visit_cookie(token));
  return r;
}

Reply sign_out(const RecordedRequest& request, SessionTable& sessions) {
  // Only a known token is ended, but the expiring cookie goes out either way, so the client
  // forgets the token too.
  if (auto token = request_token(request)) {
    end_session(sessions, *token);
  }
  Reply r = redirect(paths::kLogin);
  r.headers.emplace_back("Set-Cookie", session_cookie("", true));
  return r;
}

Reply dashboard(const RecordedRequest& request, const SessionTable& sessions,
                std::string_view origin) {
  // Fixed pages are matched exactly. Any other path under the dashboard, including an attachment
  // path that fails its check, gets the dashboard page, which shows a user only for a live
  // session.
  const std::string& path = request.path;
  if (path == paths::kLinks) {
    return html(200, links_page_html(origin));
  }
  if (path == paths::kWindows) {
    return html(200, windows_page_html());
  }
  if (path == paths::kDownloads) {
    return html(200, downloads_page_html());
  }
  if (path == paths::kFrameExternal) {
    return html(200, frame_external_page_html());
  }
  if (path == paths::kFrameFailing) {
    return html(200, frame_failing_page_html());
  }
  if (path == paths::kFrameRedirecting) {
    return html(200, frame_redirecting_page_html());
  }
  if (path == paths::kStorage) {
    return html(200, storage_page_html());
  }
  if (path == paths::kNavigations) {
    return html(200, navigations_page_html());
  }
  if (path == paths::kNavigationsAuto) {
    return html(200, navigations_auto_page_html());
  }
  if (path == paths::kEditing) {
    return html(200, editing_page_html());
  }
  if (path == paths::kFeatures) {
    return html(200, features_page_html());
  }
  if (path == paths::kPrint) {
    return html(200, print_page_html());
  }
  if (path == paths::kUpload) {
    // A POST whose body is not well-formed multipart gets the 400 page. A valid body with no file
    // parts still gets a result page, with an empty list.
    if (request.method != "POST")
      return html(200, upload_page_html());
    auto type = request.headers.find("content-type");
    auto parts = parse_upload(type != request.headers.end() ? type->second : "", request.body);
    if (!parts)
      return html(400, status_page_html(400));
    return html(200, upload_result_html(*parts));
  }
  if (path == paths::kFullscreen) {
    return html(200, fullscreen_page_html());
  }
  if (path == paths::kPaste) {
    return html(200, paste_page_html());
  }
  if (path == paths::kDrop) {
    return html(200, drop_page_html());
  }
  if (path == paths::kContextMenu) {
    return html(200, context_menu_page_html(origin));
  }
  if (path == paths::kKeys) {
    return html(200, keys_page_html());
  }
  if (path.starts_with(paths::kAttachmentPrefix)) {
    // Only one non-empty segment after the prefix counts: "7" qualifies, while nothing at all or
    // "7/x" falls through to the dashboard page.
    std::string_view number = std::string_view(path).substr(paths::kAttachmentPrefix.size());
    if (!number.empty() && number.find('/') == std::string_view::npos) {
      return html(200, attachment_page_html(number));
    }
  }
  std::optional<std::string> user;
  if (auto token = request_token(request)) {
    user = session_user(sessions, *token);
  }
  return html(200, dashboard_page_html(path, user));
}

// Status stays at 200, and unlike html, no Cache-Control header is added.
Reply download(const DownloadFile& file) {
  Reply r;
  r.content_type = file.content_type;
  r.body = file.body;
  r.headers.emplace_back("Content-Disposition", std::string(file.disposition));
  return r;
}

Reply slow_download(std::string_view query) {
  Reply r;
  r.content_type = "text/plain; charset=utf-8";
  r.body = std::string(kSlowFileHead) + std::string(kSlowFileTail);
  r.headers.emplace_back("Content-Disposition",
                         "attachment; filename=\"" + std::string(kSlowFileName) + "\"");
  r.early_bytes = kSlowFileHead.size();
  r.rest_delay = requested_delay(query);
  return r;
}

Reply broken_download(std::string_view query) {
  Reply r;
  r.content_type = "text/plain; charset=utf-8";
  // The first part is larger than what the engine buffers before it names a destination.
  std::string head;
  // Appends kBrokenFileHead until the head is at least 16 KiB. The body is that head twice, and
  // only the first copy goes out before the connection is dropped.
  while (head.size() < 16 * 1024)
    head += kBrokenFileHead;
  r.body = head + head;
  r.headers.emplace_back("Content-Disposition",
                         "attachment; filename=\"" + std::string(kBrokenFileName) + "\"");
  r.early_bytes = head.size();
  r.rest_delay = requested_delay(query);
  r.drop_rest = true;
  return r;
}

Reply stalled_download(std::string_view query) {
  Reply r;
  r.content_type = "text/plain; charset=utf-8";
  const std::string head = stalled_file_head();
  r.body = head + std::string(kStalledFileTail);
  r.headers.emplace_back("Content-Disposition",
                         "attachment; filename=\"" + std::string(kStalledFileName) + "\"");
  r.early_bytes = head.size();
  r.rest_delay = requested_delay(query);
  return r;
}

Reply large_download(std::string_view query) {
  // mb must be a whole positive decimal and nothing else. "mb=5" gives min(5, kLargeFileCapMiB),
  // while "mb=0", "mb=5x" or "mb=-1" keep the default.
  std::size_t mib = kLargeFileDefaultMiB;
  if (auto mb = form_value(query, "mb")) {
    std::size_t n = 0;
    auto [end, ec] = std::from_chars(mb->data(), mb->data() + mb->size(), n);
    if (ec == std::errc{} && end == mb->data() + mb->size() && n > 0)
      mib = std::min(n, kLargeFileCapMiB);
  }
  Reply r;
  r.content_type = "application/octet-stream";
  // One block is held, and repeat sends it mib times, so the reply never holds the whole file.
  r.body = large_file_block();
  r.repeat = mib;
  r.headers.emplace_back("Content-Disposition",
                         "attachment; filename=\"" + std::string(kLargeFileName) + "\"");
  return r;
}

std::optional<int> status_in_path(std::string_view path) {
  // Exactly three digits in the range 400-599 are accepted. "/status/503" gives 503, but
  // "/status/0404", "/status/200" and "/status/404x" give nothing.
  std::string_view digits = path.substr(paths::kStatusPrefix.size());
  int status = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), status);
  if (ec != std::errc{} || end != digits.data() + digits.size() || digits.size() != 3 ||
      status < 400 || status > 599) {
    return std::nullopt;
  }
  return status;
}

}  // namespace

Reply status_reply(int status) {
  return html(status, status_page_html(status));
}

std::optional<std::string> form_value(std::string_view form, std::string_view name) {
  std::optional<std::string> found;
  // Names are decoded before they are compared, and the first match wins. In
  // "user=Ann+Lee&user=Bo", the name "user" gives "Ann Lee". A pair without '=' gives an empty
  // string, not nothing.
  each_pair(form, [&](std::string_view n, std::string_view v, std::string_view) {
    if (form_decode(n) == name) {
      found = form_decode(v);
      return true;
    }
    return false;
  });
  return found;
}

std::chrono::milliseconds requested_delay(std::string_view query) {
  std::optional<std::string> ms = form_value(query, "ms");
  if (!ms || ms->empty()) {
    return kSlowDefault;
  }
  // Any run of digits is a valid request, however long: it is capped, not refused.
  for (char c : *ms) {
    if (c < '0' || c > '9') {
      return kSlowDefault;
    }
  }
  // Leading zeros are dropped, and a value of only zeros is 0 ms. For example, "00250" becomes 250
  // ms.
  std::size_t first = ms->find_first_not_of('0');
  if (first == std::string::npos) {
    return std::chrono::milliseconds{0};
  }
  std::string_view significant = std::string_view(*ms).substr(first);
  long long value = 0;
  auto [end, ec] =
      std::from_chars(significant.data(), significant.data() + significant.size(), value);
  // A number too large for long long makes from_chars fail and is capped like any value above
  // kSlowCap. For example, "99999999999999999999" gives kSlowCap.
  if (ec != std::errc{} || value > kSlowCap.count()) {
    return kSlowCap;
  }
  return std::chrono::milliseconds{value};
}

std::string redact_password(std::string_view form) {
  std::string out;
  // Every pair is kept raw as sent, except a pair whose decoded name is "password". That pair
  // keeps its raw name and gets "=REDACTED", so "pass%77ord=x" becomes "pass%77ord=REDACTED".
  // Returning false visits every such pair.
  each_pair(form, [&](std::string_view n, std::string_view, std::string_view pair) {
    if (!out.empty()) {
      out += '&';
    }
    if (form_decode(n) == "password") {
      out += std::string(n) + "=REDACTED";
    } else {
      out += pair;
    }
    return false;
  });
  return out;
}

Reply answer(const RecordedRequest& request, SessionTable& sessions, std::string_view origin) {
  const std::string& path = request.path;
  // The first matching route answers. The named download routes come before find_download, and
  // anything left over gets the 404 page.
  if (path == paths::kRoot) {
    return redirect(paths::kDashboard);
  }
  if (path == paths::kLogin) {
    if (request.method == "POST") {
      return sign_in(request, sessions);
    }
    return html(200, login_page_html());
  }
  if (path == paths::kLogout) {
    return sign_out(request, sessions);
  }
  if (path == paths::kRedirectOut) {
    // 302, as most services answer, so the client sees the redirect of a plain link click.
    return redirect(outside::kRedirected, 302);
  }
  if (path == paths::kFrameRedirect) {
    return redirect(other_site_origin(origin) + std::string(paths::kFramed), 302);
  }
  if (path == paths::kFramed) {
    return html(200, framed_page_html());
  }
  if (starts_with_dir(path, paths::kDashboard)) {
    return dashboard(request, sessions, origin);
  }
  if (path == paths::kPermissions) {
    return html(200, permissions_page_html());
  }
  if (path == paths::kBridge) {
    return html(200, bridge_page_html());
  }
  if (path == paths::kReport || path == "/favicon.ico") {
    Reply r;
    r.status = 204;
    return r;
  }
  if (path.starts_with(paths::kStatusPrefix)) {
    // An invalid status path is not refused here. It continues down the later routes.
    if (auto status = status_in_path(path)) {
      return status_reply(*status);
    }
  }
  if (path == paths::kSlow) {
    std::chrono::milliseconds wait = requested_delay(request.query);
    Reply r = html(200, slow_page_html(wait));
    r.delay = wait;
    return r;
  }
  if (path == paths::kSlowFile) {
    return slow_download(request.query);
  }
  if (path == paths::kBrokenFile) {
    return broken_download(request.query);
  }
  if (path == paths::kStalledFile) {
    return stalled_download(request.query);
  }
  if (path == paths::kLargeFile) {
    return large_download(request.query);
  }
  if (path == paths::kElsewhereFile) {
    return redirect(other_site_origin(origin) + std::string(paths::kNotesTxt), 302);
  }
  if (const DownloadFile* file = find_download(path)) {
    return download(*file);
  }
  if (starts_with_dir(path, "/partners/ticketdealer")) {
    return html(200, browser_only_page_html(path));
  }
  return html(404, not_found_page_html(path));
}

}  // namespace vellumo::demo
