#pragma once
// One window and its web view as the backend keeps them. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/browser/user_activation.h"
#include "glib_owners/owners.h"
#include "shell/app.h"
#include "shell/gtk/downloads/download_strip.h"
#include "shell/gtk/navigation/frame_reports.h"
#include "shell/gtk/support/toolkit.h"
#include "shell/gtk/window/find_bar.h"
#include "shell/gtk/window/page_overlays.h"
#include "shell/gtk/window/print.h"
#include "shell/gtk/window/view_notice.h"

namespace vellumo::shell::gtk {

class AppCore;

struct WindowRecord {
  AppCore* core = nullptr;  // owns this record
  std::uint64_t id = 0;
  std::string label;
  WindowSpec spec;  // hooks and the settings the window was built with
  glib::GObjectPtr<GtkWindow> window;
  glib::GObjectPtr<WebKitWebView> view;
  std::unique_ptr<NoticeLayer> notices;           // below the find bar, holding the web view
  std::unique_ptr<DownloadStripLayer> downloads;  // over the lower edge of the web view
  std::unique_ptr<FindBar> find_bar;              // above the page, hidden until opened
  // The loading line, the hovered link's target and the zoom bubble over the page; gone once
  // the window has closed.
  std::unique_ptr<PageOverlays> overlays;
  std::unique_ptr<NativeWebView> native;
  std::shared_ptr<NavigationDelegate> inner;    // the shell's own delegate, kept alive here
  std::shared_ptr<NavigationDelegate> current;  // the one the engine calls
  bool committed = false;                       // the current load has committed
  bool failed = false;  // the current load has failed; no "finished" follows
  bool destroyed = false;
  // The web content process ended and no page has committed since: nothing runs in the view.
  bool process_ended = false;
  // The page the view last committed: after the web content process ends the engine forgets its
  // URL, while the window still shows that page.
  std::string committed_url;
  // The URL the program itself last asked this view to load, until the engine asks about it.
  std::optional<std::string> program_navigation;
  std::vector<glib::SignalConnection> signals;
  // The page's reports of which frame its navigations move, and decisions waiting for one.
  FrameReports frames;
  // The print dialog or the print under way; at most one per window.
  std::unique_ptr<PrintRequest> print;
  // The person's last press in the window that has not yet opened a window.
  browser::UserActivation activation;
};

// The page a view shows before anything has been loaded into it.
inline constexpr const char* kEmptyPage = "about:blank";

// Loads `url` in the view for the program. A page of the asset scheme that the view shows is
// replaced in the session history, not left behind: the engine offers no call to remove an
// entry, so the page's location is replaced from a script world of the shell's own, which the
// page's scripts cannot reach; where that cannot run, the URL is loaded as usual.
void load_for_program(WindowRecord& record, const std::string& url);

// Builds the window and its web view on the main thread, shows it, and wires every signal.
Result<std::unique_ptr<WindowRecord>> make_window(AppCore& core, GtkApplication* app,
                                                  std::uint64_t id, WindowSpec spec);

}  // namespace vellumo::shell::gtk
