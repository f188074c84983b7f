#pragma once
// Windows of the shell, addressed by label. Handles may be held and dropped on any thread;
// dropping a handle leaves the window open. Operations off the main thread wait for it.

#include <memory>
#include <string>

#include "core/support/result.h"
#include "shell/types.h"
#include "shell/web_view.h"

namespace vellumo::shell {

class Window {
 public:
  virtual ~Window() = default;

  virtual std::string label() const = 0;
  virtual std::shared_ptr<WebView> web_view() const = 0;

  virtual Result<void> unminimize() = 0;
  virtual Result<void> show() = 0;
  virtual Result<void> focus() = 0;
  virtual Result<PhysicalSize> inner_size() const = 0;
  virtual Result<PhysicalPosition> outer_position() const = 0;
  virtual Result<void> set_size(PhysicalSize size) = 0;
  virtual Result<void> set_position(PhysicalPosition position) = 0;
  // Closes the window without asking the page; the only way the product closes windows.
  virtual Result<void> destroy() = 0;
};

}  // namespace vellumo::shell
