#pragma once
// The demo service's pages, and the facts about them that the end-to-end tests lean on: the colour
// of each page's header band (to tell pages apart in a screenshot) and the place of every clickable
// block (to click it with a synthetic pointer). Positions are CSS pixels from the top-left corner
// of the page; every page lays out at zoom 1 with no scrolling in a viewport of at least 680x600.
//
// Everything here is a pure function or a constant; any thread may call it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumo::demo {

struct Colour {
  std::uint8_t r = 0, g = 0, b = 0;
};
// "#rrggbb", lower case.
std::string css_hex(Colour c);

struct Block {
  int x = 0, y = 0, width = 0, height = 0;
  constexpr int center_x() const { return x + width / 2; }
  constexpr int center_y() const { return y + height / 2; }
};

// Paths the service answers; everything else answers 404.
namespace paths {
inline constexpr std::string_view kRoot = "/";  // 303 to /dashboard
inline constexpr std::string_view kLogin = "/login";
inline constexpr std::string_view kLogout = "/logout";
// /dashboard and every path below "/dashboard/" are served with or without a session: the client's
// first start must land on a dashboard, so the demo has an anonymous view, and a signed-in user is
// named on the page. Only the client's handling of /login and /dashboard tells signed-in state.
inline constexpr std::string_view kDashboard = "/dashboard";
inline constexpr std::string_view kLinks = "/dashboard/links";
inline constexpr std::string_view kWindows = "/dashboard/windows";
inline constexpr std::string_view kAttachmentPrefix = "/dashboard/attachments/";  // + number
inline constexpr std::string_view kDownloads = "/dashboard/downloads";
inline constexpr std::string_view kFrameExternal = "/dashboard/frames/external";
inline constexpr std::string_view kFrameFailing = "/dashboard/frames/failing";
// An iframe sent to another site again and again, on a page that then starts the client's retry:
// see frame_pages.
inline constexpr std::string_view kFrameRedirecting = "/dashboard/frames/redirecting";
// 302 to kFramed on the service's other name (other_site_origin): another site to the client.
inline constexpr std::string_view kFrameRedirect = "/frame-redirect";
inline constexpr std::string_view kFramed = "/framed";
inline constexpr std::string_view kInAppTicket = "/dashboard/tickets/5";
inline constexpr std::string_view kBrowserOnly = "/partners/ticketdealer/42";
inline constexpr std::string_view kPermissions = "/permissions";
inline constexpr std::string_view kBridge = "/bridge";
inline constexpr std::string_view kReport = "/report";         // ?kind=..&result=..; 204
inline constexpr std::string_view kStatusPrefix = "/status/";  // + 400..599
inline constexpr std::string_view kSlow = "/slow";             // ?ms=N, capped at kSlowCap
inline constexpr std::string_view kReportPdf = "/files/report.pdf";
inline constexpr std::string_view kNotesTxt = "/files/notes.txt";
inline constexpr std::string_view kUmlautFile = "/files/umlaut-name";
inline constexpr std::string_view kHostileFile = "/files/hostile-name";
inline constexpr std::string_view kNamelessFile = "/files/nameless";   // names no file
inline constexpr std::string_view kDotsFile = "/files/dots-only";      // filename="...."
inline constexpr std::string_view kLongNameFile = "/files/long-name";  // 251 bytes of name
inline constexpr std::string_view kSlowFile = "/files/slow.txt";       // ?ms=N: body completes late
// ?ms=N: the first part, then after N ms the connection is closed before the body is complete.
inline constexpr std::string_view kBrokenFile = "/files/broken.txt";
// 302 to kNotesTxt on the other site (the service's port on the other loopback name).
inline constexpr std::string_view kElsewhereFile = "/files/elsewhere.txt";
inline constexpr std::string_view kLargeFile = "/files/large.bin";  // ?mb=N MiB (default 200)
// ?ms=N: a first part beyond the engine's buffer at once, the rest after N ms.
inline constexpr std::string_view kStalledFile = "/files/stalled.txt";
// Reads and then writes one localStorage item on load, and reports what it read (kStorage): what
// a page kept in the client's website storage on an earlier run.
inline constexpr std::string_view kStorage = "/dashboard/storage";
inline constexpr std::string_view kNavigations = "/dashboard/navigations";
// Leaves for outside::kAuto on its own, half a second after loading, with no user action.
inline constexpr std::string_view kNavigationsAuto = "/dashboard/navigations/auto";
inline constexpr std::string_view kRedirectOut = "/redirect-out";  // 302 to outside::kRedirected
// Text to copy and a field to paste into: see editing_page.
inline constexpr std::string_view kEditing = "/dashboard/navigations/editing";
// What a page may ask of the client besides navigating, one page each, linked from kFeatures.
inline constexpr std::string_view kFeatures = "/dashboard/features";
inline constexpr std::string_view kPrint = "/dashboard/features/print";
// GET: the form; POST (multipart/form-data): a page naming what arrived, see upload_result_html.
inline constexpr std::string_view kUpload = "/dashboard/features/upload";
inline constexpr std::string_view kFullscreen = "/dashboard/features/fullscreen";
inline constexpr std::string_view kPaste = "/dashboard/features/paste";
inline constexpr std::string_view kDrop = "/dashboard/features/drop";
inline constexpr std::string_view kContextMenu = "/dashboard/features/context-menu";
// A field that keeps every key, the viewport's size and a text to find in: see keys_page.
inline constexpr std::string_view kKeys = "/dashboard/navigations/keys";
}  // namespace paths

// Outside addresses that pages link to. The client hands them to the default browser or refuses
// them; the service never serves them.
namespace outside {
inline constexpr std::string_view kElsewhere = "https://example.org/elsewhere";
inline constexpr std::string_view kEmbedded = "https://example.org/embedded";
inline constexpr std::string_view kOutsideFile = "https://example.org/files/outside.pdf";
inline constexpr std::string_view kMailto = "mailto:help@vellumo.example";
inline constexpr std::string_view kTel = "tel:+4930123456";
inline constexpr std::string_view kData = "data:text/html,%3Ch1%3Edata%3C%2Fh1%3E";
// Where the navigations pages send the main frame: a form's action, a script's timer, a script
// with no user action at all, and a server redirect.
inline constexpr std::string_view kSearch = "https://example.org/search";
inline constexpr std::string_view kTimer = "https://example.org/timer";
inline constexpr std::string_view kAuto = "https://example.org/auto";
inline constexpr std::string_view kRedirected = "https://example.org/redirected";
}  // namespace outside

// Values of the "kind" parameter that the permissions and bridge pages send to /report; "result"
// is "granted", "denied", "default", "unsupported", "timeout" or "error-NAME" for the permissions,
// and "none" or a comma-separated list of what was found for the bridge.
namespace report_kinds {
inline constexpr std::string_view kGeolocation = "geolocation";
inline constexpr std::string_view kNotifications = "notifications";
inline constexpr std::string_view kMedia = "media";  // camera and microphone together
inline constexpr std::string_view kBridge = "bridge";
// Sent by the navigations pages just before a script sets location.href, so that a test knows the
// attempt was made; "result" is "timer" or "auto".
inline constexpr std::string_view kLeaving = "leaving";
// Sent by paths::kFrameRedirecting just before its script clicks the retry link; "result" is
// "retry".
inline constexpr std::string_view kRetrying = "retrying";
// Sent by paths::kStorage on load: "none" when its item was not stored yet, else the stored value
// (always kStoredValue), or "error-NAME" when the page may not use storage.
inline constexpr std::string_view kStorage = "storage";
inline constexpr std::string_view kStoredValue = "kept";
// Sent by paths::kEditing: "field" with a text field's whole value after every change to it,
// "key" with "ctrl+KEY" for every key pressed with Control in either field (the page sees it).
inline constexpr std::string_view kField = "field";
inline constexpr std::string_view kKey = "key";
// Also sent by paths::kEditing: "selected" with the selected text once the load event selected the
// source line, and "copied" with the selected text whenever the page sees a copy.
inline constexpr std::string_view kSelected = "selected";
inline constexpr std::string_view kCopied = "copied";
// Sent by paths::kFullscreen on every change: "entered" or "left"; "error-NAME" when refused.
inline constexpr std::string_view kFullscreen = "fullscreen";
// Sent by paths::kPaste for each paste: "TYPE:SIZE" for every file in it (an image), joined by
// ",", or "text:TEXT" when it held text only, or "empty:TYPES" with the types it named, joined by
// "+".
inline constexpr std::string_view kPasted = "pasted";
// Sent by paths::kDrop for each drop: "NAME:SIZE" for every file, joined by ",", or "none:TYPES"
// with the types the drop named, joined by "+".
inline constexpr std::string_view kDropped = "dropped";
// Sent by paths::kPrint: "ctrl+p" whenever the page sees Control with P, and "beforeprint" when
// the engine is about to print it.
inline constexpr std::string_view kPrinting = "printing";
// Sent by paths::kKeys: "size" with "WIDTHxHEIGHT" of the viewport in CSS pixels at the load event
// and after every resize (a zoom, a find bar, full screen); "kept" with the key ("ctrl+shift+F5",
// modifiers in that order, the key as the page names it) for every key but a modifier alone
// pressed in its keeping field, which keeps them all; "found" with the id of the match that holds
// the selection ("m1" to "m12"), after every change of the selection; "field" with the plain
// field's value after every change to it; and "key" with the key's name for every key the page sees
// anywhere.
inline constexpr std::string_view kSize = "size";
inline constexpr std::string_view kKept = "kept";
inline constexpr std::string_view kFound = "found";
}  // namespace report_kinds

// The name of the sign-in cookie that POST /login sets and /logout clears. It lasts
// kSessionCookieMaxAge, across restarts of a client that keeps cookies as a browser does.
inline constexpr std::string_view kSessionCookie = "vellumo_session";
inline constexpr std::chrono::seconds kSessionCookieMaxAge{86400};
// A cookie that POST /login sets without Max-Age or Expires: it belongs to one browser session and
// must be gone when the client starts again.
inline constexpr std::string_view kVisitCookie = "vellumo_visit";
// /slow and /files/slow.txt never wait longer than this, whatever the query asks for.
inline constexpr std::chrono::milliseconds kSlowCap{30000};
inline constexpr std::chrono::milliseconds kSlowDefault{2000};

// Header band colours, one per kind of page. The band spans the full width, from y=0 to
// layout::kBandHeight.
namespace colours {
inline constexpr Colour kLogin{0x8a, 0x1f, 0x6b};
inline constexpr Colour kDashboard{0x1f, 0x8a, 0x4c};  // /dashboard and unnamed pages below it
inline constexpr Colour kLinks{0x1f, 0x4c, 0x8a};
inline constexpr Colour kWindows{0x5a, 0x2d, 0x91};
inline constexpr Colour kAttachment{0xd9, 0x82, 0x2b};
inline constexpr Colour kDownloads{0x0a, 0x7c, 0x8a};
inline constexpr Colour kFrames{0x6b, 0x6b, 0x1f};
inline constexpr Colour kPermissions{0x8a, 0x5a, 0x1f};
inline constexpr Colour kBridge{0x2d, 0x2d, 0x8a};
inline constexpr Colour kStatus{0x3a, 0x3a, 0x3a};  // /status/N, overrides and 404
inline constexpr Colour kSlow{0x7a, 0x7a, 0x7a};
inline constexpr Colour kBrowserOnly{0xb0, 0x1e, 0x1e};  // must never show inside the client
inline constexpr Colour kNavigations{0xc2, 0x3b, 0x8a};
inline constexpr Colour kNavigationsAuto{0x3b, 0x8a, 0xc2};
inline constexpr Colour kEditing{0x8a, 0x3b, 0x1f};
inline constexpr Colour kFeatures{0x4c, 0x1f, 0x8a};
inline constexpr Colour kPrint{0x1f, 0x6b, 0x6b};
inline constexpr Colour kUpload{0x6b, 0x1f, 0x1f};
inline constexpr Colour kUploaded{0x2b, 0x5a, 0x1f};
inline constexpr Colour kFullscreen{0x8a, 0x6b, 0x3b};
inline constexpr Colour kPaste{0x3b, 0x6b, 0x8a};
inline constexpr Colour kDrop{0x6b, 0x3b, 0x8a};
inline constexpr Colour kContextMenu{0x3b, 0x3b, 0x6b};
inline constexpr Colour kKeys{0x1f, 0x6b, 0x8a};
// Below the band every page is this colour.
inline constexpr Colour kBackground{0xf4, 0xf4, 0xf4};
inline constexpr Colour kBlock{0xff, 0xff, 0xff};
}  // namespace colours

namespace layout {
inline constexpr int kBandHeight = 80;
// Blocks sit on a grid of two columns (x = 20 and 340) and rows every 80 px from y = 100; each
// block is 300x60.
constexpr Block grid(int column, int row) {
  return {20 + column * 320, 100 + row * 80, 300, 60};
}
}  // namespace layout

namespace login_page {
inline constexpr Block kUserField = layout::grid(0, 0);      // prefilled with "demo"
inline constexpr Block kPasswordField = layout::grid(0, 1);  // empty; any password is accepted
inline constexpr Block kSubmit = layout::grid(0, 2);
}  // namespace login_page

namespace dashboard_page {
inline constexpr Block kLinks = layout::grid(0, 0);
inline constexpr Block kWindows = layout::grid(0, 1);
inline constexpr Block kDownloads = layout::grid(0, 2);
inline constexpr Block kFrameExternal = layout::grid(0, 3);
inline constexpr Block kFrameFailing = layout::grid(0, 4);
inline constexpr Block kPermissions = layout::grid(1, 0);
inline constexpr Block kBridge = layout::grid(1, 1);
inline constexpr Block kServerError = layout::grid(1, 2);  // /status/500
inline constexpr Block kSlow = layout::grid(1, 3);         // /slow?ms=5000
inline constexpr Block kSignOut = layout::grid(1, 4);      // /logout
inline constexpr Block kBack = layout::grid(2, 0);         // the page's own history.back()
inline constexpr Block kFeatures = layout::grid(2, 1);     // paths::kFeatures
// Only while signed out: the way to the sign-in page, which a newcomer would otherwise not find.
inline constexpr Block kSignIn = layout::grid(2, 2);  // /login
}  // namespace dashboard_page

namespace features_page {
inline constexpr Block kPrint = layout::grid(0, 0);
inline constexpr Block kUpload = layout::grid(0, 1);
inline constexpr Block kFullscreen = layout::grid(0, 2);
inline constexpr Block kPaste = layout::grid(0, 3);
inline constexpr Block kDrop = layout::grid(0, 4);
inline constexpr Block kContextMenu = layout::grid(1, 0);
inline constexpr Block kDashboard = layout::grid(1, 1);
}  // namespace features_page

namespace print_page {
// The button calls window.print(); the field keeps Control with P for itself (preventDefault).
inline constexpr Block kPrint = layout::grid(0, 0);
inline constexpr Block kKeepingField = layout::grid(0, 1);
// Printed text that a test finds again in the printed file.
inline constexpr std::string_view kText = "Druckprobe 4711: Rechnung f\xC3\xBCr M\xC3\xA4rz";
}  // namespace print_page

namespace upload_page {
// Two file fields, "erste" and "zweite", each opening the file chooser, and the submit button.
inline constexpr Block kFirst = layout::grid(0, 0);
inline constexpr Block kSecond = layout::grid(0, 1);
inline constexpr Block kSubmit = layout::grid(0, 2);
inline constexpr std::string_view kFirstField = "erste";
inline constexpr std::string_view kSecondField = "zweite";
}  // namespace upload_page

namespace fullscreen_page {
// Asks for the whole page in full screen (requestFullscreen on the document element).
inline constexpr Block kEnter = layout::grid(0, 0);
}  // namespace fullscreen_page

namespace paste_page {
// A focused editable block that reports every paste into it.
inline constexpr Block kTarget = layout::grid(0, 0);
}  // namespace paste_page

namespace drop_page {
// Two rows of blocks wide: reports every drop on it.
inline constexpr Block kZone{20, 100, 620, 140};
}  // namespace drop_page

namespace context_menu_page {
// A link to a service page and one to a file of the service.
inline constexpr Block kServiceLink = layout::grid(0, 0);    // paths::kInAppTicket
inline constexpr Block kFileLink = layout::grid(0, 1);       // paths::kNotesTxt
inline constexpr Block kOtherSiteFile = layout::grid(0, 2);  // kNotesTxt on the other site
}  // namespace context_menu_page

namespace links_page {
inline constexpr Block kElsewhere = layout::grid(0, 0);    // outside::kElsewhere
inline constexpr Block kBrowserOnly = layout::grid(0, 1);  // paths::kBrowserOnly
inline constexpr Block kMailto = layout::grid(0, 2);
inline constexpr Block kTel = layout::grid(0, 3);
inline constexpr Block kData = layout::grid(0, 4);
inline constexpr Block kCredentials = layout::grid(1, 0);  // http://user:pw@HOST:PORT/dashboard
inline constexpr Block kInApp = layout::grid(1, 1);        // paths::kInAppTicket
inline constexpr Block kDashboard = layout::grid(1, 2);
inline constexpr Block kNavigations = layout::grid(1, 3);       // paths::kNavigations
inline constexpr Block kFrameRedirecting = layout::grid(1, 4);  // paths::kFrameRedirecting
}  // namespace links_page

namespace windows_page {
inline constexpr Block kBlankInApp = layout::grid(0, 0);        // target=_blank attachments/1
inline constexpr Block kScriptInApp = layout::grid(0, 1);       // window.open attachments/2
inline constexpr Block kBlankElsewhere = layout::grid(0, 2);    // target=_blank outside::kElsewhere
inline constexpr Block kBlankMailto = layout::grid(0, 3);       // target=_blank mailto
inline constexpr Block kBlankBrowserOnly = layout::grid(0, 4);  // target=_blank browser-only path
inline constexpr Block kScriptBlank = layout::grid(1, 0);       // window.open('about:blank')
inline constexpr Block kScriptData = layout::grid(1, 1);        // window.open(data: URL)
inline constexpr Block kScriptCredentials = layout::grid(1, 2);  // window.open(user:pw@ URL)
inline constexpr Block kDashboard = layout::grid(1, 3);
}  // namespace windows_page

namespace attachment_page {
inline constexpr Block kOpenAnother = layout::grid(0, 0);  // window.open attachments/3
inline constexpr Block kSignOut = layout::grid(0, 1);      // /logout
inline constexpr Block kSignInPage = layout::grid(0, 2);   // /login, without signing out
}  // namespace attachment_page

namespace downloads_page {
inline constexpr Block kReportPdf = layout::grid(0, 0);
inline constexpr Block kNotesTxt = layout::grid(0, 1);
inline constexpr Block kUmlautFile = layout::grid(0, 2);
inline constexpr Block kHostileFile = layout::grid(0, 3);
inline constexpr Block kSlowFile = layout::grid(0, 4);  // /files/slow.txt?ms=5000
inline constexpr Block kOutsideFile = layout::grid(1, 0);
inline constexpr Block kDashboard = layout::grid(1, 1);
inline constexpr Block kBrokenFile = layout::grid(1, 2);  // paths::kBrokenFile?ms=1500
// <a download> links made by script: notes.txt on the other site, paths::kElsewhereFile (which
// redirects there), a blob: and a data: URL.
inline constexpr Block kOtherSiteDownload = layout::grid(1, 3);
inline constexpr Block kRedirectedDownload = layout::grid(1, 4);
inline constexpr Block kBlobDownload = layout::grid(0, 5);
inline constexpr Block kDataDownload = layout::grid(1, 5);
inline constexpr Block kLargeFile = layout::grid(0, 6);  // paths::kLargeFile?mb=200
inline constexpr Block kNamelessFile = layout::grid(1, 6);
inline constexpr Block kDotsFile = layout::grid(0, 7);
inline constexpr Block kLongNameFile = layout::grid(1, 7);
inline constexpr Block kStalledFile = layout::grid(0, 8);  // paths::kStalledFile?ms=8000
}  // namespace downloads_page

// The same service under the other loopback name (localhost for 127.0.0.1 and the reverse): a
// different origin served by the same process, standing in for another site that answers (unlike
// the outside addresses), for files and for redirects alike.
std::string other_site_origin(std::string_view origin);

namespace frame_pages {
inline constexpr Block kFrame{20, 100, 640, 360};
// paths::kFrameRedirecting points its iframe at paths::kFrameRedirect again every kReloadInterval
// from its load event on, and kRetryDelay after that event its script clicks a link to the
// client's offline-page retry address, so that the client loads the dashboard itself while the
// iframe keeps being redirected. Nothing on the page carries a user action.
inline constexpr std::chrono::milliseconds kReloadInterval{300};
inline constexpr std::chrono::milliseconds kRetryDelay{1000};
inline constexpr std::string_view kRetryAddress = "vellumo://localhost/error.html?retry";
}  // namespace frame_pages

namespace navigations_page {
// The search form: a text field prefilled with kSearchText and its submit button; GET to
// outside::kSearch.
inline constexpr Block kSearchField = layout::grid(0, 0);
inline constexpr Block kSearchSubmit = layout::grid(0, 1);
inline constexpr std::string_view kSearchText = "M\xC3\xA4rz & mehr";
// Sets location.href to outside::kTimer kTimerDelay after the click.
inline constexpr Block kTimer = layout::grid(0, 2);
inline constexpr std::chrono::milliseconds kTimerDelay{1500};
inline constexpr Block kRedirectOut = layout::grid(0, 3);  // paths::kRedirectOut
inline constexpr Block kAuto = layout::grid(1, 0);         // paths::kNavigationsAuto
inline constexpr Block kDashboard = layout::grid(1, 1);
inline constexpr Block kEditing = layout::grid(1, 2);  // paths::kEditing
// How long the auto page waits after its load event before it leaves.
inline constexpr std::chrono::milliseconds kAutoDelay{500};
}  // namespace navigations_page

namespace editing_page {
// A line of text, already selected when the page has loaded, and two empty text fields: the
// second keeps Control with 1 and with W for itself (preventDefault), the first leaves them.
inline constexpr Block kSource = layout::grid(0, 0);
inline constexpr Block kField = layout::grid(0, 1);
inline constexpr Block kDashboard = layout::grid(1, 0);
inline constexpr Block kKeepingField = layout::grid(1, 1);
inline constexpr Block kKeys = layout::grid(0, 2);  // paths::kKeys
inline constexpr std::string_view kSourceText = "Rechnung 4711 f\xC3\xBCr M\xC3\xA4rz";
}  // namespace editing_page

namespace keys_page {
// A text field that keeps every key for itself (preventDefault) and a plain one; below them the
// word "Treffer" kMatches times, in mixed case, each in an element of its own.
inline constexpr Block kKeepingField = layout::grid(0, 0);
inline constexpr Block kField = layout::grid(0, 1);
inline constexpr int kMatches = 12;
inline constexpr std::string_view kWord = "treffer";
}  // namespace keys_page

namespace permissions_page {
inline constexpr Block kAskAgain = layout::grid(0, 0);
}  // namespace permissions_page

namespace bridge_page {
inline constexpr Block kCheckAgain = layout::grid(0, 0);
}  // namespace bridge_page

// Escapes &, <, >, " and ' so that the text can stand in element content or a quoted attribute.
std::string escape_html(std::string_view text);

std::string login_page_html();
// `user` is the signed-in user's name, or nothing for the anonymous view.
std::string dashboard_page_html(std::string_view path, const std::optional<std::string>& user);
// `origin` is "http://HOST:PORT" of the running service, for the link that carries credentials.
std::string links_page_html(std::string_view origin);
std::string windows_page_html();
std::string attachment_page_html(std::string_view number);
std::string downloads_page_html();
std::string frame_external_page_html();
std::string frame_failing_page_html();
std::string frame_redirecting_page_html();
std::string framed_page_html();
std::string navigations_page_html();
std::string navigations_auto_page_html();
std::string editing_page_html();
std::string features_page_html();
std::string print_page_html();
std::string upload_page_html();
// The answer to a POST of the upload form: for each file part, its field, file name, size and
// checksum (upload_checksum) in a line of the page; `parts` as the service parsed them.
struct UploadPart;
std::string upload_result_html(const std::vector<UploadPart>& parts);
std::string fullscreen_page_html();
std::string paste_page_html();
std::string drop_page_html();
// `origin` is the service's own, for the link to the other site's file.
std::string context_menu_page_html(std::string_view origin);
std::string keys_page_html();
std::string permissions_page_html();
std::string bridge_page_html();
std::string storage_page_html();
std::string status_page_html(int status);
std::string slow_page_html(std::chrono::milliseconds waited);
std::string browser_only_page_html(std::string_view path);
std::string not_found_page_html(std::string_view path);

}  // namespace vellumo::demo
