/*
 * Builds the HTML of every page of a small web service as strings, each public function returning
 * a complete document. Most pages gather a list of Item blocks, optional extra markup and an
 * optional script, and pass them to render_page. render_page wraps them in one shared frame: a
 * coloured band with the title, then blocks placed absolutely through place's inline CSS.
 * render_item turns each Item into a link or a button, and escape_html and css_hex are the shared
 * helpers. Every page with a script starts it with kReportScript, because the other scripts call
 * its report(), which shows a result on the page and sends it back to the service as a GET
 * request.
 */
#include "pages.h"

#include "upload.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vellumo::demo {
namespace {

// One clickable block. Exactly one of href and onclick is set: a link or a button.
struct Item {
  // Written into the id attribute without escaping, so it must be plain attribute-safe text;
  // report() and the page scripts look elements up by such ids.
  std::string_view id;
  // Position and size of the block, turned into inline left/top/width/height CSS by place.
  Block where;
  std::string label;
  std::string href;
  // Only used for links, and only when non-empty, for example "_blank"; it is inserted without
  // escaping.
  std::string_view target;
  // A non-empty onclick makes render_item emit a button, and href and target are then ignored.
  std::string onclick;
};

// Every value is in pixels; the .block class in render_page supplies position:absolute. For
// example, x 20, y 100, width 300, height 60 gives "left:20px;top:100px;width:300px;height:60px".
std::string place(Block b) {
  return "left:" + std::to_string(b.x) + "px;top:" + std::to_string(b.y) +
         "px;width:" + std::to_string(b.width) + "px;height:" + std::to_string(b.height) + "px";
}

// Label, href and onclick pass through escape_html; id and target are inserted as they are.
std::string render_item(const Item& item) {
  std::string out;
  // The choice rests on onclick alone: a non-empty handler gives a button, otherwise an anchor is
  // written even when href is empty.
  if (!item.onclick.empty()) {
    out = "<button type=\"button\" class=\"block\" id=\"" + std::string(item.id) + "\" style=\"" +
          place(item.where) + "\" onclick=\"" + escape_html(item.onclick) + "\">";
    out += escape_html(item.label) + "</button>\n";
    return out;
  }
  out = "<a class=\"block\" id=\"" + std::string(item.id) + "\" style=\"" + place(item.where) +
        "\" href=\"" + escape_html(item.href) + "\"";
  // With no target the link opens in the same window.
  if (!item.target.empty()) {
    out += " target=\"" + std::string(item.target) + "\"";
  }
  out += ">" + escape_html(item.label) + "</a>\n";
  return out;
}

// The frame every page shares: a full-width band of the page's colour with its title, then
// absolutely placed content. `content` and `script` are inserted as they are.
std::string render_page(std::string_view title, Colour band, const std::vector<Item>& items,
                        std::string_view content = {}, std::string_view script = {}) {
  // The title is escaped twice, once for <title> and once for the band's <h1>. kBandHeight serves
  // as both the band's height and the heading's line-height, which centres the title vertically.
  // The body hides overflow, so blocks placed past the viewport are cut off without scrollbars.
  // #info is fixed at 500px from the top unless a page overrides it inline.
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\">\n<title>" +
      escape_html(title) +
      "</title>\n<style>\n"
      "html,body{margin:0;padding:0;overflow:hidden;background:" +
      css_hex(colours::kBackground) +
      ";font:18px sans-serif;color:#111}\n"
      "#band{position:absolute;left:0;top:0;width:100%;height:" +
      std::to_string(layout::kBandHeight) + "px;background:" + css_hex(band) +
      ";color:#fff}\n"
      "#band h1{margin:0;padding:0 20px;font-size:28px;line-height:" +
      std::to_string(layout::kBandHeight) +
      "px;white-space:nowrap;overflow:hidden}\n"
      ".block{position:absolute;box-sizing:border-box;display:block;margin:0;padding:0 12px;"
      "background:" +
      css_hex(colours::kBlock) +
      ";border:2px solid #333;color:#111;font:18px sans-serif;line-height:56px;"
      "text-align:left;text-decoration:none;white-space:nowrap;overflow:hidden;cursor:pointer}\n"
      "#info{position:absolute;left:20px;top:500px;width:640px}\n"
      "</style></head><body>\n<div id=\"band\"><h1>" +
      escape_html(title) + "</h1></div>\n";
  // Blocks are written in vector order, ahead of `content`, so they come earlier in the DOM than
  // any extra markup.
  for (const Item& item : items) {
    out += render_item(item);
  }
  // Appended raw: any text from a request must already be escaped by the caller, as
  // dashboard_page_html does with the user name.
  out += content;
  // An empty script leaves out the <script> element entirely.
  if (!script.empty()) {
    out += "<script>\n";
    out += script;
    out += "</script>\n";
  }
  out += "</body></html>\n";
  return out;
}

// The argument must already be HTML: callers escape request-derived text themselves, and fixed
// markup such as the permission lines passes through unchanged.
std::string info(std::string_view escaped_html) {
  return "<div id=\"info\">" + std::string(escaped_html) + "</div>\n";
}

// Reports go out as GET requests so that a test sees them in the service's record.
constexpr std::string_view kReportScript = R"(function report(kind, result) {
  var line = document.getElementById(kind);
  if (line) line.textContent = kind + ': ' + result;
  fetch('/report?kind=' + encodeURIComponent(kind) + '&result=' + encodeURIComponent(result),
        {cache: 'no-store'}).catch(function () {});
}
)";

// Each question is answered once: by the page's callback or, if the client never answers, by a
// timeout, so that a test always gets a report.
constexpr std::string_view kPermissionsScript = R"(function once(kind) {
  var done = false;
  var timer = setTimeout(function () { finish('timeout'); }, 10000);
  function finish(result) {
    if (done) return;
    done = true;
    clearTimeout(timer);
    report(kind, result);
  }
  return finish;
}
function askGeolocation() {
  var finish = once('geolocation');
  if (!navigator.geolocation) { finish('unsupported'); return; }
  navigator.geolocation.getCurrentPosition(function () { finish('granted'); }, function (e) {
    finish(e.code === 1 ? 'denied' : 'error-' + e.code);
  });
}
function askNotifications() {
  var finish = once('notifications');
  if (typeof Notification === 'undefined') { finish('unsupported'); return; }
  try {
    Promise.resolve(Notification.requestPermission()).then(function (p) { finish(String(p)); },
        function (e) { finish('error-' + e.name); });
  } catch (e) { finish('error-' + e.name); }
}
function askMedia() {
  var finish = once('media');
  if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) {
    finish('unsupported');
    return;
  }
  navigator.mediaDevices.getUserMedia({video: true, audio: true}).then(function (stream) {
    stream.getTracks().forEach(function (t) { t.stop(); });
    finish('granted');
  }, function (e) { finish(e.name === 'NotAllowedError' ? 'denied' : 'error-' + e.name); });
}
function askAll() { askGeolocation(); askNotifications(); askMedia(); }
window.addEventListener('load', askAll);
)";

// Names are chosen so that the page's own globals never match the scan below.
constexpr std::string_view kBridgeScript = R"(function scan() {
  var found = [];
  if (window.webkit && window.webkit.messageHandlers) {
    var keys = [];
    try { keys = Object.keys(window.webkit.messageHandlers); } catch (e) {}
    found.push('webkit.messageHandlers' + (keys.length ? '[' + keys.join('|') + ']' : ''));
  }
  if (typeof window.ipc !== 'undefined') found.push('ipc');
  if (window.external) {
    var own = [];
    try { own = Object.keys(window.external); } catch (e) {}
    if (own.length) found.push('external[' + own.join('|') + ']');
  }
  Object.getOwnPropertyNames(window).forEach(function (n) {
    if (/ipc|bridge|native|invoke/i.test(n) && found.indexOf(n) < 0 && n !== 'ipc') found.push(n);
  });
  report('bridge', found.length ? found.join(',') : 'none');
}
window.addEventListener('load', scan);
)";

// The report goes out first: a navigation the client cancels leaves the page, and the fetch, alive.
constexpr std::string_view kLeaveScript = R"(function leave(why, url) {
  report('leaving', why);
  location.href = url;
}
)";

}  // namespace

// Eight bytes hold '#', six hex digits and the terminating NUL. For example, r 255, g 0, b 16
// gives "#ff0010".
std::string css_hex(Colour c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
  return buf;
}

// Five characters are replaced by entities and every other byte is copied as it is, so multi-byte
// UTF-8 text survives unchanged. The result can go into element text and into single- or
// double-quoted attributes. For example, a<"b becomes a&lt;&quot;b. The reserve is only a lower
// bound, since each replacement makes the output longer.
std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

std::string login_page_html() {
  // Writes id, type and value without escaping; the only callers below pass fixed strings.
  auto field = [](std::string_view id, std::string_view type, std::string_view value, Block b) {
    return "<input class=\"block\" id=\"" + std::string(id) + "\" style=\"" + place(b) +
           "\" name=\"" + std::string(id) + "\" type=\"" + std::string(type) + "\" value=\"" +
           std::string(value) + "\">\n";
  };
  // A plain POST form: the browser sends the user and password fields, named after their ids, to
  // /login.
  std::string form = "<form method=\"post\" action=\"/login\">\n";
  form += field("user", "text", "demo", login_page::kUserField);
  form += field("password", "password", "", login_page::kPasswordField);
  form += "<button type=\"submit\" class=\"block\" id=\"submit\" style=\"" +
          place(login_page::kSubmit) + "\">Anmelden</button>\n</form>\n";
  form += info("Demo: jeder Name und jedes Passwort wird angenommen.");
  // The form has no Items; it travels as raw content after the band.
  return render_page("Anmelden", colours::kLogin, {}, form);
}

// With a user, the escaped name goes into span#user; without one, a fixed text marks the page as a
// guest view.
std::string dashboard_page_html(std::string_view path, const std::optional<std::string>& user) {
  std::string who = user ? "Angemeldet als <span id=\"user\">" + escape_html(*user) + "</span>"
                         : std::string("Nicht angemeldet (Demo-Ansicht)");
  // The comparison is exact, so any other path handed to this function gets the short page with
  // one link back to the dashboard.
  if (path != paths::kDashboard) {
    // An unnamed page below /dashboard/: same colour, the path in the title.
    return render_page("Dashboard " + std::string(path), colours::kDashboard,
                       {{"dashboard",
                         layout::grid(0, 0),
                         "Zum Dashboard",
                         std::string(paths::kDashboard),
                         {},
                         {}}},
                       info(who));
  }
  // Every entry is a link. The status link is built as kStatusPrefix plus "500", and the slow link
  // asks for a 5000 ms delay through its query. The "back" entry uses a javascript: href, so
  // clicking it runs history.back() in place of a navigation.
  std::vector<Item> items{
      {"links", dashboard_page::kLinks, "Links", std::string(paths::kLinks), {}, {}},
      {"windows", dashboard_page::kWindows, "Neue Fenster", std::string(paths::kWindows), {}, {}},
      {"downloads",
       dashboard_page::kDownloads,
       "Downloads",
       std::string(paths::kDownloads),
       {},
       {}},
      {"frame-external",
       dashboard_page::kFrameExternal,
       "Fremder Rahmen",
       std::string(paths::kFrameExternal),
       {},
       {}},
      {"frame-failing",
       dashboard_page::kFrameFailing,
       "Rahmen mit 503",
       std::string(paths::kFrameFailing),
       {},
       {}},
      {"permissions",
       dashboard_page::kPermissions,
       "Berechtigungen",
       std::string(paths::kPermissions),
       {},
       {}},
      {"bridge",
       dashboard_page::kBridge,
       "Native Schnittstelle",
       std::string(paths::kBridge),
       {},
       {}},
      {"server-error",
       dashboard_page::kServerError,
       "Serverfehler 500",
       std::string(paths::kStatusPrefix) + "500",
       {},
       {}},
      {"slow",
       dashboard_page::kSlow,
       "Langsame Seite (5 s)",
       std::string(paths::kSlow) + "?ms=5000",
       {},
       {}},
      {"signout", dashboard_page::kSignOut, "Abmelden", std::string(paths::kLogout), {}, {}},
      {"features",
       dashboard_page::kFeatures,
       "Seitenfunktionen",
       std::string(paths::kFeatures),
       {},
       {}},
      {"back",
       dashboard_page::kBack,
       "Zur\xC3\xBC"
       "ck",
       "javascript:history.back()",
       {},
       {}},
  };
  // The sign-in link is added only for guests, and it comes last so the other blocks keep their
  // order.
  if (!user) {
    items.push_back(
        {"signin", dashboard_page::kSignIn, "Anmelden", std::string(paths::kLogin), {}, {}});
  }
  return render_page("Dashboard", colours::kDashboard, items, info(who));
}

// Links of several kinds, from in-service paths to other schemes; only the credentials link is
// derived from the request's origin.
std::string links_page_html(std::string_view origin) {
  // The same service origin with credentials: "http://" + "user:pw@" + "HOST:PORT".
  std::string with_credentials(origin);
  if (auto at = with_credentials.find("://"); at != std::string::npos) {
    with_credentials.insert(at + 3, "user:pw@");
  }
  with_credentials += paths::kDashboard;
  const std::vector<Item> items{
      {"elsewhere",
       links_page::kElsewhere,
       "Andere Website",
       std::string(outside::kElsewhere),
       {},
       {}},
      {"browser-only",
       links_page::kBrowserOnly,
       "Ticketpartner",
       std::string(paths::kBrowserOnly),
       {},
       {}},
      {"mailto",
       links_page::kMailto,
       "E-Mail an den Support",
       std::string(outside::kMailto),
       {},
       {}},
      {"tel", links_page::kTel, "Anrufen", std::string(outside::kTel), {}, {}},
      {"data", links_page::kData, "data:-Adresse", std::string(outside::kData), {}, {}},
      {"credentials",
       links_page::kCredentials,
       "Adresse mit Zugangsdaten",
       with_credentials,
       {},
       {}},
      {"in-app", links_page::kInApp, "Ticket 5", std::string(paths::kInAppTicket), {}, {}},
      {"dashboard",
       links_page::kDashboard,
       "Zum Dashboard",
       std::string(paths::kDashboard),
       {},
       {}},
      {"navigations",
       links_page::kNavigations,
       "Navigationen",
       std::string(paths::kNavigations),
       {},
       {}},
      {"frame-redirecting",
       links_page::kFrameRedirecting,
       "Rahmen mit Umleitung",
       std::string(paths::kFrameRedirecting),
       {},
       {}},
  };
  return render_page("Links", colours::kLinks, items);
}

// Mixes target="_blank" links with buttons that call window.open, so both ways of asking for a new
// window can be compared.
std::string windows_page_html() {
  std::string attachment = std::string(paths::kAttachmentPrefix);
  // The script entries build their JavaScript at click time. The credentials entry reads protocol
  // and host from location, so it always points back at the origin the page was loaded from.
  const std::vector<Item> items{
      {"blank-in-app",
       windows_page::kBlankInApp,
       "Anhang 1 (Link, neues Fenster)",
       attachment + "1",
       "_blank",
       {}},
      {"script-in-app",
       windows_page::kScriptInApp,
       "Anhang 2 (window.open)",
       {},
       {},
       "window.open('" + attachment + "2')"},
      {"blank-elsewhere",
       windows_page::kBlankElsewhere,
       "Andere Website (neues Fenster)",
       std::string(outside::kElsewhere),
       "_blank",
       {}},
      {"blank-mailto",
       windows_page::kBlankMailto,
       "E-Mail (neues Fenster)",
       std::string(outside::kMailto),
       "_blank",
       {}},
      {"blank-browser-only",
       windows_page::kBlankBrowserOnly,
       "Ticketpartner (neues Fenster)",
       std::string(paths::kBrowserOnly),
       "_blank",
       {}},
      {"script-blank",
       windows_page::kScriptBlank,
       "Leeres Fenster (about:blank)",
       {},
       {},
       "window.open('about:blank')"},
      {"script-data",
       windows_page::kScriptData,
       "data:-Fenster",
       {},
       {},
       "window.open('" + std::string(outside::kData) + "')"},
      {"script-credentials",
       windows_page::kScriptCredentials,
       "Fenster mit Zugangsdaten",
       {},
       {},
       "window.open(location.protocol + '//user:pw@' + location.host + '/dashboard')"},
      {"dashboard",
       windows_page::kDashboard,
       "Zum Dashboard",
       std::string(paths::kDashboard),
       {},
       {}},
  };
  return render_page("Neue Fenster", colours::kWindows, items);
}

// `number` reaches the page only through the title, which render_page escapes. Every attachment
// page, attachment 3 included, opens attachment 3 again.
std::string attachment_page_html(std::string_view number) {
  const std::vector<Item> items{
      {"open-another",
       attachment_page::kOpenAnother,
       "Weiteren Anhang öffnen",
       {},
       {},
       "window.open('" + std::string(paths::kAttachmentPrefix) + "3')"},
      {"signout", attachment_page::kSignOut, "Abmelden", std::string(paths::kLogout), {}, {}},
      {"signin-page",
       attachment_page::kSignInPage,
       "Zur Anmeldeseite",
       std::string(paths::kLogin),
       {},
       {}},
  };
  return render_page("Anhang " + std::string(number), colours::kAttachment, items);
}

namespace {
// A script that clicks a fresh <a download> for the address that `href_expression` computes.
std::string download_link_script(const std::string& href_expression, std::string_view name) {
  // href_expression is JavaScript that the page evaluates, while name is placed between single
  // quotes without escaping. An empty name gives a.download = '', which still marks the link as a
  // download. The anchor is put into the body before the click.
  return "var a = document.createElement('a'); a.href = " + href_expression + "; a.download = '" +
         std::string(name) + "'; document.body.appendChild(a); a.click();";
}
}  // namespace

std::string other_site_origin(std::string_view origin) {
  // The service's origins are "http://HOST[:PORT]" on a loopback host; the port is kept.
  const std::size_t host_at = origin.find("://");
  // Without "://" the whole string is treated as host and port.
  const std::string_view rest =
      host_at == std::string_view::npos ? origin : origin.substr(host_at + 3);
  const std::size_t colon = rest.rfind(':');
  // A colon followed by ']' sits inside a bracketed IPv6 host, not before a port. So "[::1]:8080"
  // keeps ":8080", while "[::1]" has no port.
  const bool has_port =
      colon != std::string_view::npos && rest.find(']', colon) == std::string_view::npos;
  const std::string_view host = has_port ? rest.substr(0, colon) : rest;
  // The port keeps its leading colon, so it can be appended directly.
  const std::string_view port = has_port ? rest.substr(colon) : std::string_view{};
  const std::string_view other = host == "localhost" ? "127.0.0.1" : "localhost";
  return "http://" + std::string(other) + std::string(port);
}

// Most entries are links to service paths, some with a delay in their query. The script entries
// create an <a download> at click time for cases a plain link cannot show: another origin, a
// redirect, a blob and a data URL.
std::string downloads_page_html() {
  const std::vector<Item> items{
      {"report-pdf",
       downloads_page::kReportPdf,
       "report.pdf",
       std::string(paths::kReportPdf),
       {},
       {}},
      {"notes-txt", downloads_page::kNotesTxt, "notes.txt", std::string(paths::kNotesTxt), {}, {}},
      {"umlaut-file",
       downloads_page::kUmlautFile,
       "Bericht über März 2024.txt",
       std::string(paths::kUmlautFile),
       {},
       {}},
      {"hostile-file",
       downloads_page::kHostileFile,
       "../../etc/passwd",
       std::string(paths::kHostileFile),
       {},
       {}},
      {"slow-file",
       downloads_page::kSlowFile,
       "slow.txt (5 s)",
       std::string(paths::kSlowFile) + "?ms=5000",
       {},
       {}},
      {"outside-file",
       downloads_page::kOutsideFile,
       "Datei einer anderen Website",
       std::string(outside::kOutsideFile),
       {},
       {}},
      {"dashboard",
       downloads_page::kDashboard,
       "Zum Dashboard",
       std::string(paths::kDashboard),
       {},
       {}},
      {"broken-file",
       downloads_page::kBrokenFile,
       "broken.txt (bricht ab)",
       std::string(paths::kBrokenFile) + "?ms=1500",
       {},
       {}},
      {"other-site-download",
       downloads_page::kOtherSiteDownload,
       "Download einer anderen Website",
       {},
       {},
       download_link_script("location.protocol + '//' + (location.hostname == 'localhost' ? "
                            "'127.0.0.1' : 'localhost') + ':' + location.port + '" +
                                std::string(paths::kNotesTxt) + "'",
                            "")},
      {"redirected-download",
       downloads_page::kRedirectedDownload,
       "Download, umgeleitet",
       {},
       {},
       download_link_script("'" + std::string(paths::kElsewhereFile) + "'", "")},
      {"blob-download",
       downloads_page::kBlobDownload,
       "Blob-Download",
       {},
       {},
       download_link_script("URL.createObjectURL(new Blob(['blob'], {type: 'text/plain'}))",
                            "blob.txt")},
      {"data-download",
       downloads_page::kDataDownload,
       "Data-Download",
       {},
       {},
       download_link_script("'data:text/plain,data'", "data.txt")},
      {"large-file",
       downloads_page::kLargeFile,
       "large.bin (200 MiB)",
       std::string(paths::kLargeFile) + "?mb=200",
       {},
       {}},
      {"nameless-file",
       downloads_page::kNamelessFile,
       "Datei ohne Namen",
       std::string(paths::kNamelessFile),
       {},
       {}},
      {"dots-file",
       downloads_page::kDotsFile,
       "Name aus Punkten (....)",
       std::string(paths::kDotsFile),
       {},
       {}},
      {"long-name-file",
       downloads_page::kLongNameFile,
       "Langer Name (251 Bytes)",
       std::string(paths::kLongNameFile),
       {},
       {}},
      {"stalled-file",
       downloads_page::kStalledFile,
       "stalled.txt (8 s unterwegs)",
       std::string(paths::kStalledFile) + "?ms=8000",
       {},
       {}},
  };
  return render_page("Downloads", colours::kDownloads, items);
}

namespace {
// The iframe's src is escaped, but `extra` is appended raw after the iframe, and `script` is
// passed on as it is. No blocks are drawn, so the frame and extra are the whole content.
std::string frame_page(std::string_view title, std::string_view src, std::string_view extra = {},
                       std::string_view script = {}) {
  std::string frame = "<iframe id=\"frame\" style=\"" + place(frame_pages::kFrame) +
                      ";position:absolute;border:2px solid #333;box-sizing:border-box\" src=\"" +
                      escape_html(src) + "\"></iframe>\n";
  frame += extra;
  return render_page(title, colours::kFrames, {}, frame, script);
}
}  // namespace

// Embeds a page from an outside address inside the shared frame layout.
std::string frame_external_page_html() {
  return frame_page("Rahmen einer anderen Website", outside::kEmbedded);
}

// The frame's address is the service's status path, so the embedded page answers with 503.
std::string frame_failing_page_html() {
  return frame_page("Rahmen mit Fehler 503", std::string(paths::kStatusPrefix) + "503");
}

// The page reloads the frame every kReloadInterval with a new query n=1, 2 and so on. After
// kRetryDelay it reports kRetrying and clicks the hidden link, which takes the whole page to
// kRetryAddress. Both counts go straight into setInterval and setTimeout, which read them as
// milliseconds.
std::string frame_redirecting_page_html() {
  // The retry link is out of sight: only the script clicks it. Every reload gets a query of its
  // own, so that no cache can answer in the service's place.
  std::string link = "<a id=\"retry\" style=\"display:none\" href=\"" +
                     escape_html(frame_pages::kRetryAddress) + "\">retry</a>\n";
  std::string script(kReportScript);
  script +=
      "window.addEventListener('load', function () {\n  var n = 0;\n  setInterval(function () {\n"
      "    document.getElementById('frame').src = '" +
      std::string(paths::kFrameRedirect) + "?n=' + (++n);\n  }, " +
      std::to_string(frame_pages::kReloadInterval.count()) +
      ");\n  setTimeout(function () {\n    report('" + std::string(report_kinds::kRetrying) +
      "', 'retry');\n    document.getElementById('retry').click();\n  }, " +
      std::to_string(frame_pages::kRetryDelay.count()) + ");\n});\n";
  // The first load uses kFrameRedirect without a query; only the reloads carry n.
  return frame_page("Rahmen mit Umleitung", paths::kFrameRedirect, link, script);
}

// On load the page selects the text of #source and reports it. It reports each copy with the
// selected text, and each input event with the field's value.
std::string editing_page_html() {
  std::string content = "<div class=\"block\" id=\"source\" style=\"" +
                        place(editing_page::kSource) + ";cursor:text\">" +
                        escape_html(editing_page::kSourceText) + "</div>\n";
  content += "<input class=\"block\" id=\"field\" style=\"" + place(editing_page::kField) +
             "\" type=\"text\" value=\"\">\n";
  // "keeping" looks like "field", but its script swallows ctrl+1 and ctrl+w before the client sees
  // them.
  content += "<input class=\"block\" id=\"keeping\" style=\"" + place(editing_page::kKeepingField) +
             "\" type=\"text\" value=\"\">\n";
  const std::vector<Item> items{
      {"dashboard",
       editing_page::kDashboard,
       "Zum Dashboard",
       std::string(paths::kDashboard),
       {},
       {}},
      {"keys", editing_page::kKeys, "Tasten", std::string(paths::kKeys), {}, {}},
  };
  std::string script(kReportScript);
  // The e.key.length check keeps only Ctrl combinations with a single-character key, so pressing
  // Ctrl alone, whose key is "Control", is never reported.
  script +=
      "var field = document.getElementById('field');\n"
      "var keeping = document.getElementById('keeping');\n"
      "[field, keeping].forEach(function (input) {\n"
      "  input.addEventListener('input', function () { report('" +
      std::string(report_kinds::kField) +
      "', input.value); });\n"
      "  input.addEventListener('keydown', function (e) {\n"
      "    if (!e.ctrlKey || e.key.length !== 1) return;\n"
      "    var key = 'ctrl+' + e.key.toLowerCase();\n"
      "    if (input === keeping && (key === 'ctrl+1' || key === 'ctrl+w')) e.preventDefault();\n"
      "    report('" +
      std::string(report_kinds::kKey) +
      "', key);\n"
      "  });\n"
      "});\n"
      "document.addEventListener('copy', function () { report('" +
      std::string(report_kinds::kCopied) +
      "', window.getSelection().toString()); });\n"
      "window.addEventListener('load', function () {\n"
      "  window.getSelection().selectAllChildren(document.getElementById('source'));\n"
      "  report('" +
      std::string(report_kinds::kSelected) +
      "', window.getSelection().toString());\n"
      "});\n";
  return render_page("Bearbeiten", colours::kEditing, items, content, script);
}

// A page for testing keys: a "keeping" field that takes every key for itself, a plain field, and a
// paragraph of words to search. Its script reports the window size, every keydown, the field's
// value, and the match a find selects.
std::string keys_page_html() {
  std::string content = "<input class=\"block\" id=\"keeping\" style=\"" +
                        place(keys_page::kKeepingField) + "\" type=\"text\" value=\"\">\n";
  content += "<input class=\"block\" id=\"field\" style=\"" + place(keys_page::kField) +
             "\" type=\"text\" value=\"\">\n";
  content += "<p style=\"position:absolute;left:20px;top:300px;width:600px;font-size:14px\">";
  // Builds spans m1 to mN. If i is a multiple of 3, the first character becomes 'T'; if it is a
  // multiple of 4, the whole word is replaced. For example, i=3 gives a capital T, and i=4 or i=12
  // gives "TREFFER", because the later check wins. word[0] needs a non-empty kWord.
  for (int i = 1; i <= keys_page::kMatches; ++i) {
    // Upper case now and then: a find that minds the case misses those.
    std::string word(keys_page::kWord);
    if (i % 3 == 0)
      word[0] = 'T';
    if (i % 4 == 0)
      word = "TREFFER";
    content += "<span id=\"m" + std::to_string(i) + "\">" + word + "</span> ";
  }
  content += "</p>\n";
  std::string script(kReportScript);
  // The keeping field's handler cancels every keydown and skips modifier-only keys, then names the
  // rest, for example "ctrl+shift+a". The event still bubbles, so the document handler reports the
  // same press under kKey as well. selectionchange climbs from the anchor node to the nearest
  // element whose id starts with 'm' and reports that id.
  script += "function size() { report('" + std::string(report_kinds::kSize) +
            "', innerWidth + 'x' + innerHeight); }\n"
            "window.addEventListener('load', size);\n"
            "window.addEventListener('resize', size);\n"
            "document.addEventListener('keydown', function (e) { report('" +
            std::string(report_kinds::kKey) +
            "', e.key); });\n"
            "var field = document.getElementById('field');\n"
            "field.addEventListener('input', function () { report('" +
            std::string(report_kinds::kField) +
            "', field.value); });\n"
            "document.getElementById('keeping').addEventListener('keydown', function (e) {\n"
            "  e.preventDefault();\n"
            "  if (['Control', 'Shift', 'Alt', 'Meta'].indexOf(e.key) >= 0) return;\n"
            "  var name = (e.ctrlKey ? 'ctrl+' : '') + (e.shiftKey ? 'shift+' : '') +\n"
            "      (e.altKey ? 'alt+' : '') + e.key;\n"
            "  report('" +
            std::string(report_kinds::kKept) +
            "', name);\n"
            "});\n"
            "document.addEventListener('selectionchange', function () {\n"
            "  var node = window.getSelection().anchorNode;\n"
            "  while (node && !(node.id && node.id.charAt(0) === 'm')) node = node.parentNode;\n"
            "  if (node) report('" +
            std::string(report_kinds::kFound) +
            "', node.id);\n"
            "});\n";
  return render_page("Tasten", colours::kKeys, {}, content, script);
}

// Shows a fixed note and no blocks.
std::string framed_page_html() {
  return render_page("Umgeleiteter Rahmen", colours::kStatus, {},
                     info("Hierher leitet der Demo-Dienst den Rahmen um."));
}

// A GET search form sends field q, prefilled with kSearchText, to an outside search address. The
// buttons leave the page by a timer or by a redirect, or open a page that leaves by itself.
std::string navigations_page_html() {
  std::string form = "<form method=\"get\" action=\"" + escape_html(outside::kSearch) + "\">\n";
  form += "<input class=\"block\" id=\"search-field\" style=\"" +
          place(navigations_page::kSearchField) + "\" name=\"q\" type=\"text\" value=\"" +
          escape_html(navigations_page::kSearchText) + "\">\n";
  form += "<button type=\"submit\" class=\"block\" id=\"search-submit\" style=\"" +
          place(navigations_page::kSearchSubmit) + "\">Suchen</button>\n</form>\n";
  // The timer button only schedules the departure. After kTimerDelay milliseconds, leave() reports
  // 'timer' and then sets location.href.
  const std::vector<Item> items{
      {"timer",
       navigations_page::kTimer,
       "Weiter nach 1,5 s",
       {},
       {},
       "setTimeout(function () { leave('timer', '" + std::string(outside::kTimer) + "'); }, " +
           std::to_string(navigations_page::kTimerDelay.count()) + ")"},
      {"redirect-out",
       navigations_page::kRedirectOut,
       "Umleitung nach außen",
       std::string(paths::kRedirectOut),
       {},
       {}},
      {"auto",
       navigations_page::kAuto,
       "Seite, die von selbst geht",
       std::string(paths::kNavigationsAuto),
       {},
       {}},
      {"dashboard",
       navigations_page::kDashboard,
       "Zum Dashboard",
       std::string(paths::kDashboard),
       {},
       {}},
      {"editing", navigations_page::kEditing, "Bearbeiten", std::string(paths::kEditing), {}, {}},
  };
  std::string script(kReportScript);
  // kLeaveScript's leave() calls report, so it only works after kReportScript, which comes first
  // in the same script.
  script += kLeaveScript;
  return render_page("Navigationen", colours::kNavigations, items, form, script);
}

std::string navigations_auto_page_html() {
  // Started from the load event, well apart from the click that opened this page, so that no
  // user action can be credited to the navigation.
  std::string script(kReportScript);
  script += kLeaveScript;
  // After kAutoDelay milliseconds past the load event, leave() reports 'auto' and moves to the
  // outside address.
  script +=
      "window.addEventListener('load', function () {\n  setTimeout(function () { leave('auto', '" +
      std::string(outside::kAuto) + "'); }, " +
      std::to_string(navigations_page::kAutoDelay.count()) + ");\n});\n";
  return render_page("Navigation ohne Klick", colours::kNavigationsAuto, {},
                     info("Diese Seite geht kurz nach dem Laden von selbst nach au&szlig;en."),
                     script);
}

// The status lines use the report kinds as ids, so each answer replaces its "?". "Erneut fragen"
// runs askAll again. Every ask gets a fresh once() with its own 10 s timeout, so a repeated ask
// reports again.
std::string permissions_page_html() {
  const std::vector<Item> items{
      {"ask-again", permissions_page::kAskAgain, "Erneut fragen", {}, {}, "askAll()"},
  };
  std::string lines = info(
      "<div id=\"geolocation\">geolocation: ?</div><div id=\"notifications\">notifications: "
      "?</div><div id=\"media\">media: ?</div>");
  std::string script(kReportScript);
  script += kPermissionsScript;
  return render_page("Berechtigungen", colours::kPermissions, items, lines, script);
}

// scan runs on load and again on each press of the button. Its single report fills #bridge.
std::string bridge_page_html() {
  const std::vector<Item> items{
      {"check-again", bridge_page::kCheckAgain, "Erneut prüfen", {}, {}, "scan()"},
  };
  std::string script(kReportScript);
  script += kBridgeScript;
  return render_page("Native Schnittstelle", colours::kBridge, items,
                     info("<div id=\"bridge\">bridge: ?</div>"), script);
}

// On load the page reads a fixed localStorage key, writes kStoredValue into it, and reports the
// earlier value. A first visit reports 'none'; a later visit sharing the same storage reports
// kStoredValue. If storage throws, it reports 'error-' plus the exception name and writes nothing.
// kStoredValue is placed between single quotes without escaping.
std::string storage_page_html() {
  std::string script(kReportScript);
  script +=
      "window.addEventListener('load', function () {\n  var before = null;\n  try {\n"
      "    before = localStorage.getItem('vellumo-demo');\n"
      "    localStorage.setItem('vellumo-demo', '" +
      std::string(report_kinds::kStoredValue) + "');\n  } catch (e) {\n    report('" +
      std::string(report_kinds::kStorage) + "', 'error-' + e.name);\n    return;\n  }\n  report('" +
      std::string(report_kinds::kStorage) + "', before === null ? 'none' : before);\n});\n";
  // The status div's id is kStorage, so report() fills it with the result.
  return render_page(
      "Speicher", colours::kDashboard, {},
      info("<div id=\"" + std::string(report_kinds::kStorage) + "\">storage: ?</div>"), script);
}

// A number can hold no markup, so the status goes into title and text without escaping.
std::string status_page_html(int status) {
  std::string s = std::to_string(status);
  return render_page("Status " + s, colours::kStatus, {},
                     info("Der Demo-Dienst antwortet hier mit Status " + s + "."));
}

// Reports how many milliseconds the service waited before answering, for example "Nach 5000 ms
// beantwortet.".
std::string slow_page_html(std::chrono::milliseconds waited) {
  std::string ms = std::to_string(waited.count());
  return render_page("Langsame Seite", colours::kSlow, {}, info("Nach " + ms + " ms beantwortet."));
}

// The request path is escaped, because it comes from the request.
std::string browser_only_page_html(std::string_view path) {
  return render_page("Ticketpartner", colours::kBrowserOnly, {},
                     info("Diese Seite gehört in den Browser: " + escape_html(path)));
}

// The missing path is escaped before going into the note.
std::string not_found_page_html(std::string_view path) {
  return render_page("Nicht gefunden", colours::kStatus, {},
                     info("Keine Seite unter " + escape_html(path) + "."));
}

}  // namespace vellumo::demo

namespace vellumo::demo {
namespace {

// Every page built from it uses the id "dashboard" for its way back.
Item dashboard_link(Block where) {
  return {"dashboard", where, "Zum Dashboard", std::string(paths::kDashboard), {}, {}};
}

// An empty div whose id is the report kind. report() finds it by that id and writes "kind:
// result". The kind is not escaped.
std::string report_line(std::string_view kind) {
  return "<div id=\"" + std::string(kind) + "\"></div>";
}

}  // namespace

// A hub of links to the single-feature pages, with the way back last.
std::string features_page_html() {
  const std::vector<Item> items{
      {"print", features_page::kPrint, "Drucken", std::string(paths::kPrint), {}, {}},
      {"upload", features_page::kUpload, "Dateien hochladen", std::string(paths::kUpload), {}, {}},
      {"fullscreen",
       features_page::kFullscreen,
       "Vollbild",
       std::string(paths::kFullscreen),
       {},
       {}},
      {"paste", features_page::kPaste, "Bild einf\xC3\xBCgen", std::string(paths::kPaste), {}, {}},
      {"drop", features_page::kDrop, "Dateien ablegen", std::string(paths::kDrop), {}, {}},
      {"context-menu",
       features_page::kContextMenu,
       "Kontextmen\xC3\xBC",
       std::string(paths::kContextMenu),
       {},
       {}},
      dashboard_link(features_page::kDashboard),
  };
  return render_page("Seitenfunktionen", colours::kFeatures, items);
}

// The button calls window.print(). Any Ctrl+P keydown reports 'ctrl+p', and it is cancelled only
// when it comes from the keeping field. beforeprint reports whenever printing starts, so the two
// results show whether the key reached the page and whether a print dialog followed.
std::string print_page_html() {
  const std::vector<Item> items{
      {"print", print_page::kPrint, "Seite drucken", {}, {}, "window.print()"},
  };
  std::string content = "<input class=\"block\" id=\"keeping\" style=\"" +
                        place(print_page::kKeepingField) + "\" type=\"text\" value=\"\">\n";
  content += info("<p id=\"text\">" + escape_html(print_page::kText) + "</p>" +
                  report_line(report_kinds::kPrinting));
  std::string script(kReportScript);
  script += "var kind = '" + std::string(report_kinds::kPrinting) +
            "';\n"
            "document.addEventListener('keydown', function (e) {\n"
            "  if (!e.ctrlKey || e.key.toLowerCase() !== 'p') return;\n"
            "  if (e.target === document.getElementById('keeping')) e.preventDefault();\n"
            "  report(kind, 'ctrl+p');\n"
            "});\n"
            "window.addEventListener('beforeprint', function () { report(kind, 'beforeprint'); "
            "});\n";
  return render_page("Drucken", colours::kPrint, items, content, script);
}

// A multipart POST form with two file fields, both posting to kUpload.
std::string upload_page_html() {
  auto field = [](std::string_view name, Block where) {
    return "<input class=\"block\" type=\"file\" id=\"" + std::string(name) + "\" name=\"" +
           std::string(name) + "\" style=\"" + place(where) + "\">\n";
  };
  std::string content = "<form method=\"post\" enctype=\"multipart/form-data\" action=\"" +
                        std::string(paths::kUpload) + "\">\n";
  content += field(upload_page::kFirstField, upload_page::kFirst);
  content += field(upload_page::kSecondField, upload_page::kSecond);
  content += "<button class=\"block\" type=\"submit\" id=\"submit\" style=\"" +
             place(upload_page::kSubmit) + "\">Hochladen</button>\n</form>\n";
  return render_page("Dateien hochladen", colours::kUpload, {}, content);
}

// Writes one line per part: field, file name, byte count and upload_checksum, with field and file
// name escaped. If no parts arrived, the loop writes nothing and the fixed note takes its place.
// The inline top:180px overrides #info's 500px.
std::string upload_result_html(const std::vector<UploadPart>& parts) {
  std::string lines;
  for (const UploadPart& part : parts) {
    lines += "<p class=\"file\">" + escape_html(part.field) + ": " + escape_html(part.filename) +
             ", " + std::to_string(part.data.size()) + " Bytes, Pr\xC3\xBC" + "fsumme " +
             upload_checksum(part.data) + "</p>\n";
  }
  if (parts.empty())
    lines = "<p>Keine Datei erhalten.</p>\n";
  return render_page(
      "Hochgeladen", colours::kUploaded,
      {{"again", layout::grid(0, 0), "Noch einmal", std::string(paths::kUpload), {}, {}}},
      "<div id=\"info\" style=\"top:180px\">" + lines + "</div>\n");
}

// requestFullscreen may return no promise, so the catch is attached only when one comes back.
// fullscreenchange reports 'entered' or 'left', and fullscreenerror reports 'error-event'.
std::string fullscreen_page_html() {
  const std::vector<Item> items{
      {"enter", fullscreen_page::kEnter, "Vollbild", {}, {}, "enterFullscreen()"},
  };
  std::string script(kReportScript);
  script += "var kind = '" + std::string(report_kinds::kFullscreen) +
            "';\n"
            "function enterFullscreen() {\n"
            "  var p = document.documentElement.requestFullscreen();\n"
            "  if (p) p.catch(function (e) { report(kind, 'error-' + e.name); });\n"
            "}\n"
            "document.addEventListener('fullscreenchange', function () {\n"
            "  report(kind, document.fullscreenElement ? 'entered' : 'left');\n"
            "});\n"
            "document.addEventListener('fullscreenerror', function () { report(kind, "
            "'error-event'); });\n";
  return render_page("Vollbild", colours::kFullscreen, items,
                     info(report_line(report_kinds::kFullscreen)), script);
}

// The editable target gets focus on load. Every paste is cancelled, so nothing is inserted. The
// report lists files as type:size joined by commas. With no files it gives 'text:' plus the text,
// and with neither it gives 'empty:' plus the offered types joined by '+'.
std::string paste_page_html() {
  std::string content = "<div class=\"block\" id=\"target\" contenteditable=\"true\" style=\"" +
                        place(paste_page::kTarget) + ";cursor:text\"></div>\n";
  content += info(report_line(report_kinds::kPasted));
  std::string script(kReportScript);
  script +=
      "var target = document.getElementById('target');\n"
      "target.addEventListener('paste', function (e) {\n"
      "  e.preventDefault();\n"
      "  var data = e.clipboardData, found = [];\n"
      "  for (var i = 0; data && i < data.files.length; ++i)\n"
      "    found.push(data.files[i].type + ':' + data.files[i].size);\n"
      "  var text = data ? data.getData('text/plain') : '';\n"
      "  report('" +
      std::string(report_kinds::kPasted) +
      "', found.length ? found.join(',') : text ? 'text:' + text :\n"
      "      'empty:' + (data ? Array.prototype.join.call(data.types, '+') : ''));\n"
      "});\n"
      "window.addEventListener('load', function () { target.focus(); });\n";
  return render_page("Bild einf\xC3\xBCgen", colours::kPaste, {}, content, script);
}

// Cancelling dragenter and dragover lets the zone accept a drop, and cancelling the drop itself
// keeps the browser from opening the file. Files are reported as name:size; with none, 'none:'
// plus the types.
std::string drop_page_html() {
  std::string content = "<div class=\"block\" id=\"zone\" style=\"" + place(drop_page::kZone) +
                        "\">Dateien hier ablegen</div>\n";
  content += info(report_line(report_kinds::kDropped));
  std::string script(kReportScript);
  script +=
      "var zone = document.getElementById('zone');\n"
      "['dragenter', 'dragover'].forEach(function (name) {\n"
      "  zone.addEventListener(name, function (e) { e.preventDefault(); });\n"
      "});\n"
      "zone.addEventListener('drop', function (e) {\n"
      "  e.preventDefault();\n"
      "  var files = e.dataTransfer ? e.dataTransfer.files : [], found = [];\n"
      "  for (var i = 0; i < files.length; ++i) found.push(files[i].name + ':' + "
      "files[i].size);\n"
      "  report('" +
      std::string(report_kinds::kDropped) +
      "', found.length ? found.join(',') :\n"
      "      'none:' + (e.dataTransfer ? Array.prototype.join.call(e.dataTransfer.types, '+') :\n"
      "      ''));\n"
      "});\n";
  return render_page("Dateien ablegen", colours::kDrop, {}, content, script);
}

std::string context_menu_page_html(std::string_view origin) {
  const std::vector<Item> items{
      {"service-link",
       context_menu_page::kServiceLink,
       "Vorgang 5",
       std::string(paths::kInAppTicket),
       {},
       {}},
      {"file-link",
       context_menu_page::kFileLink,
       "notes.txt",
       std::string(paths::kNotesTxt),
       {},
       {}},
      {"other-site-file",
       context_menu_page::kOtherSiteFile,
       "notes.txt (andere Website)",
       other_site_origin(origin) + std::string(paths::kNotesTxt),
       {},
       {}},
  };
  return render_page("Kontextmen\xC3\xBC", colours::kContextMenu, items);
}

}  // namespace vellumo::demo
