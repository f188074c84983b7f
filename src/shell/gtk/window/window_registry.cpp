/*
 * Keeps every window record in a map keyed by its build number, and answers lookups by label,
 * number, web view or GTK window. A destroyed record stays in the map until it is erased, so every
 * lookup and live() skip records marked destroyed.
 */
#include "shell/gtk/window/window_registry.h"

#include <utility>

namespace vellumo::shell::gtk {

void WindowRegistry::add(std::unique_ptr<WindowRecord> record) {
  const std::uint64_t id = record->id;
  records_[id] = std::move(record);
}

// A destroyed window and a new one may share a label; skipping destroyed records returns the new
// one, whatever their order in the map.
WindowRecord* WindowRegistry::find(const std::string& label) const {
  for (const auto& [id, r] : records_) {
    if (r->label == label && !r->destroyed)
      return r.get();
  }
  return nullptr;
}

WindowRecord* WindowRegistry::find(std::uint64_t id) const {
  auto it = records_.find(id);
  return it != records_.end() && !it->second->destroyed ? it->second.get() : nullptr;
}

WindowRecord* WindowRegistry::find(WebKitWebView* view) const {
  for (const auto& [id, r] : records_) {
    if (r->view.get() == view && !r->destroyed)
      return r.get();
  }
  return nullptr;
}

WindowRecord* WindowRegistry::find(GtkWindow* window) const {
  for (const auto& [id, r] : records_) {
    if (r->window.get() == window && !r->destroyed)
      return r.get();
  }
  return nullptr;
}

std::vector<WindowRecord*> WindowRegistry::live() const {
  std::vector<WindowRecord*> out;
  for (const auto& [id, r] : records_) {
    if (!r->destroyed)
      out.push_back(r.get());
  }
  return out;
}

bool WindowRegistry::any_visible() const {
  for (WindowRecord* r : live()) {
    if (gtk_widget_get_visible(GTK_WIDGET(r->window.get())) && !tk::is_minimized(r->window.get()))
      return true;
  }
  return false;
}

// The loop walks the list of pointers that live() returned, not the map itself. The clear then
// also releases destroyed records that were never erased.
void WindowRegistry::destroy_all() {
  for (WindowRecord* r : live())
    tk::destroy_window(r->window.get());
  records_.clear();
}

}  // namespace vellumo::shell::gtk
