#pragma once
// The application's windows by the number each got when it was built. A destroyed window's record
// stays until its destroy signal has returned, while a new window may already carry its label:
// every lookup here finds live windows only. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/gtk/support/toolkit.h"
#include "shell/gtk/window/window_record.h"

namespace vellumo::shell::gtk {

class WindowRegistry {
 public:
  WindowRegistry() = default;
  WindowRegistry(const WindowRegistry&) = delete;
  WindowRegistry& operator=(const WindowRegistry&) = delete;

  // The number the next window gets; numbers are never given twice.
  std::uint64_t next_id() { return next_id_++; }
  void add(std::unique_ptr<WindowRecord> record);
  // Releases a record; its window has been destroyed and its signals have returned.
  void erase(std::uint64_t id) { records_.erase(id); }

  WindowRecord* find(const std::string& label) const;
  WindowRecord* find(std::uint64_t id) const;
  WindowRecord* find(WebKitWebView* view) const;
  WindowRecord* find(GtkWindow* window) const;
  std::vector<WindowRecord*> live() const;
  bool any_live() const { return !live().empty(); }
  // A live window that is shown and not minimized.
  bool any_visible() const;
  // Destroys every live window, then lets all records go.
  void destroy_all();

 private:
  std::map<std::uint64_t, std::unique_ptr<WindowRecord>> records_;
  std::uint64_t next_id_ = 1;
};

}  // namespace vellumo::shell::gtk
