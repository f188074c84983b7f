#pragma once
// The application: building windows, finding them by label, main-thread tasks, exit. Every member
// may be called from any thread unless it says otherwise.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/support/result.h"
#include "shell/types.h"
#include "shell/web_view.h"
#include "shell/window.h"

namespace vellumo::shell {

using PermissionHook = std::function<PermissionAnswer(PermissionKind)>;
using NewWindowHook = std::function<NewWindowAnswer(const NewWindowRequest&)>;
using PageLoadHook = std::function<void(const PageLoadEvent&)>;

// Downloads: `requested` is asked once the first bytes of the response have arrived and returns
// the destination or nothing to refuse the download; `finished` follows every accepted download
// exactly once, successful or not, and never a refused one; `progress` comes between the two, at
// most a few times a second, while bytes arrive.
struct DownloadHooks {
  std::function<std::optional<DownloadDestination>(const DownloadRequested&)> requested;
  std::function<void(const DownloadProgress&)> progress;
  std::function<void(const DownloadFinished&)> finished;
};

// Everything the window factory decides about a window. Hooks run on the main thread.
struct WindowSpec {
  std::string label;
  std::string url = "about:blank";  // the web view is created on this page
  std::string title;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  // The shell's own interception of files dropped on the web view; off leaves drops to the page.
  bool drag_drop_handling = true;
  bool devtools = false;
  PermissionHook on_permission;
  NewWindowHook on_new_window;
  PageLoadHook on_page_load;
  DownloadHooks on_download;
};

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // Builds a window with its web view; off the main thread it waits while the main thread builds.
  // Fails if a window with the label exists.
  virtual Result<std::shared_ptr<Window>> build_window(WindowSpec spec) = 0;
  virtual std::shared_ptr<Window> get_window(const std::string& label) const = 0;
  virtual std::vector<std::shared_ptr<Window>> windows() const = 0;
  virtual std::shared_ptr<WebView> get_web_view(const std::string& label) const = 0;

  virtual bool is_main_thread() const = 0;
  // Runs `task` on the main thread and waits for it; inline when called on the main thread. Fails
  // without running it once the event loop has ended, also while already waiting.
  virtual Result<void> run_on_main_and_wait(std::function<void()> task) = 0;
  // Queues `task` for the main thread and returns at once. Fails once the event loop has ended; a
  // task still queued then is dropped, on the main thread.
  virtual Result<void> post(std::function<void()> task) = 0;

  // Opens `url` unchanged with the desktop's default handler for its scheme and waits for the
  // launcher's answer. Blocks: call it on a worker thread, never on the main thread.
  virtual Result<void> open_with_default_handler(const std::string& url) = 0;

  // Opens the local file or folder at `path` with the desktop's handler for its type. Fails when no
  // program is registered for it, when the program cannot be started, or when it ends with a
  // failure within a few seconds; waits that long for it. Blocks: call it on a worker thread, never
  // on the main thread.
  virtual Result<void, OpenFailure> open_path_with_default_handler(const std::string& path) = 0;
  // Queues `task` for the main thread once `delay` has passed, and returns at once. Fails once the
  // event loop has ended; a task still waiting then is dropped.
  virtual Result<void> post_after(std::chrono::milliseconds delay, std::function<void()> task) = 0;

  // Asks the event loop to end with `status`; the run call then returns it.
  virtual void exit(int status) = 0;
};

}  // namespace vellumo::shell
