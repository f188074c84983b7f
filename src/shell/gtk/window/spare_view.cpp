#include "shell/gtk/window/spare_view.h"

#include <string_view>

#include "shell/gtk/app_core.h"

namespace vellumo::shell::gtk {
namespace {

// Long enough that memory the desktop asked back is not taken again at the next page load.
constexpr std::chrono::minutes kHoldOffAfterLowMemory{5};

// The script world of the shell's own: nothing of a page's runs there, and the empty document's
// main world is left untouched for the page that replaces it.
constexpr const char* kWorld = "vellumo-shell";

}  // namespace

SpareView::SpareView(AppCore& core) : core_(core) {
  const char* setting = g_getenv("VELLUMO_SPARE_VIEW");
  wanted_ = setting == nullptr || std::string_view(setting) != "off";
  if (!wanted_)
    return;
  monitor_ = glib::GObjectPtr<GMemoryMonitor>::adopt(g_memory_monitor_dup_default());
  if (monitor_)
    signals_.emplace_back(monitor_.get(), "low-memory-warning", G_CALLBACK(on_low_memory), this);
}

void SpareView::page_loaded() {
  if (!wanted_ || ready_ || making_ || Clock::now() < held_off_until_)
    return;
  making_ = glib::Source(g_idle_add_full(G_PRIORITY_LOW, on_idle, this, nullptr));
}

void SpareView::make_now() {
  if (!wanted_ || ready_)
    return;
  making_ = glib::Source();
  MadeView made = make_web_view(core_, false);
  // Script in the empty initial document makes the engine launch the view's web content process
  // now; a later load of the real page goes to that process and adds the page as the first entry
  // of the session history. The answer is of no use.
  webkit_web_view_evaluate_javascript(made.view.get(), "0", -1, kWorld, nullptr, nullptr, nullptr,
                                      nullptr);
  ready_ = std::move(made);
}

gboolean SpareView::on_idle(gpointer data) {
  auto* self = static_cast<SpareView*>(data);
  self->making_.reset();
  self->make_now();
  return G_SOURCE_REMOVE;
}

std::optional<MadeView> SpareView::take(bool devtools) {
  if (!ready_ || ready_->devtools != devtools)
    return std::nullopt;
  std::optional<MadeView> out = std::move(ready_);
  ready_.reset();
  return out;
}

void SpareView::on_low_memory(GMemoryMonitor*, GMemoryMonitorWarningLevel, gpointer data) {
  auto* self = static_cast<SpareView*>(data);
  self->held_off_until_ = Clock::now() + kHoldOffAfterLowMemory;
  self->making_ = glib::Source();
  // Its web content process ends with the view's last reference.
  self->ready_.reset();
}

void SpareView::close() {
  wanted_ = false;
  making_ = glib::Source();
  ready_.reset();
  signals_.clear();
}

}  // namespace vellumo::shell::gtk
