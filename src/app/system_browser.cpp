/*
 * Hands a URL to the default handler from a worker thread, reporting only failures.
 */
#include "app/system_browser.h"

#include <string>

#include "app/fatal.h"
#include "core/support/error_line.h"

namespace vellumo::app {

void open_in_system_browser(std::weak_ptr<shell::AppHandle> app, const url::Url& target) {
  spawn_worker([weak = std::move(app), text = target.href()] {
    std::shared_ptr<shell::AppHandle> shell = weak.lock();
    if (!shell)
      return;
    Result<void> opened = shell->open_with_default_handler(text);
    // Let go before the error line is written, so the shell is held no longer than the open call.
    shell.reset();
    if (!opened)
      write_error_line("Vellumo could not open the system browser: " + opened.error().message);
  });
}

}  // namespace vellumo::app
