#pragma once
// The window factory and the main-window operation: the only ways the product makes windows and
// brings up its main window. Callable from any thread; off the main thread they wait while the
// shell works on the main thread. Never called with a lock of AppState held.

#include <memory>
#include <string>

#include "app/app_state.h"
#include "core/support/result.h"
#include "core/url/url.h"
#include "shell/app.h"

namespace vellumo::app {

inline constexpr const char* kMainLabel = "main";
inline constexpr const char* kWindowTitle = "Vellumo";
inline constexpr shell::LogicalSize kMainSize{1320, 860};
inline constexpr shell::LogicalSize kAttachmentSize{1000, 860};
inline constexpr shell::LogicalSize kMinimumSize{380, 560};

// Builds a window on "about:blank" with every hook, then has the navigation delegate installed,
// which starts the load of `url`. Returns the window once that step is scheduled; otherwise the
// shell's error (a window that was built then stays open on the blank page).
Result<std::shared_ptr<shell::Window>> build_window(SharedState state,
                                                    std::shared_ptr<shell::AppHandle> app,
                                                    const std::string& label, url::Url url);

enum class MainWindowAnswer { Shown, Withheld };
struct MainWindowOutcome {
  MainWindowAnswer answer = MainWindowAnswer::Shown;
  std::shared_ptr<shell::Window> window;  // null when withheld
};

// Fronts the existing main window (unminimize, show, focus) or builds it at the dashboard URL;
// withheld while a signed-out reset is pending.
Result<MainWindowOutcome> show_main_window(SharedState state,
                                           std::shared_ptr<shell::AppHandle> app);

// Permission requests of web content: always denied, never asked.
shell::PermissionAnswer handle_permission_request(shell::PermissionKind kind);

}  // namespace vellumo::app
