#include "shell/gtk/window/window_record.h"

#include "core/browser/zoom_steps.h"
#include "shell/gtk/app_core.h"
#include "shell/gtk/navigation/engine_signals.h"
#include "shell/gtk/navigation/inner_delegate.h"
#include "shell/gtk/navigation/native_web_view.h"
#include "shell/gtk/navigation/new_window_gate.h"
#include "shell/gtk/window/menu_bar.h"
#include "shell/gtk/window/print.h"
#include "shell/gtk/window/spare_view.h"
#include "shell/gtk/window/web_view_factory.h"
#include "shell/gtk/window/window_keys.h"
#include "shell/platform.h"

namespace vellumo::shell::gtk {

namespace {

// The load waiting for a replacement by script: the view's record, if it is still there.
struct PendingReplacement {
  std::weak_ptr<AppCore> core;
  std::uint64_t id = 0;
  std::string url;
};

void replaced(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingReplacement> pending(static_cast<PendingReplacement*>(data));
  g_autoptr(GError) error = nullptr;
  // The function's value is of no use; only whether it ran.
  glib::GObjectPtr<JSCValue> value = glib::GObjectPtr<JSCValue>::adopt(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error));
  if (error == nullptr)
    return;
  // The script did not run (the process ended meanwhile, say): the load must happen anyway.
  std::shared_ptr<AppCore> core = pending->core.lock();
  WindowRecord* r = core ? core->find(pending->id) : nullptr;
  if (r != nullptr && r->view.get() == WEBKIT_WEB_VIEW(view))
    webkit_web_view_load_uri(r->view.get(), pending->url.c_str());
}

bool shows_asset_page(const WindowRecord& r) {
  const std::string prefix = std::string(kAssetScheme) + ":";
  return !r.process_ended && r.committed_url.rfind(prefix, 0) == 0;
}

}  // namespace

void load_for_program(WindowRecord& r, const std::string& url) {
  r.program_navigation = url;
  if (!shows_asset_page(r)) {
    webkit_web_view_load_uri(r.view.get(), url.c_str());
    return;
  }
  // The URL goes in as an argument, never as script text.
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "url", "s", url.c_str());
  webkit_web_view_call_async_javascript_function(
      r.view.get(), "location.replace(url);", -1, g_variant_dict_end(&arguments), "vellumo-shell",
      nullptr, nullptr, replaced, new PendingReplacement{r.core->weak_from_this(), r.id, url});
}

Result<std::unique_ptr<WindowRecord>> make_window(AppCore& core, GtkApplication* app,
                                                  std::uint64_t id, WindowSpec spec) {
  auto r = std::make_unique<WindowRecord>();
  r->core = &core;
  r->id = id;
  r->label = spec.label;

  // A view made ahead, its web content process already running, where one is ready; else a new one.
  std::optional<MadeView> spare;
  if (SpareView* spares = core.spare_view())
    spare = spares->take(spec.devtools);
  MadeView made = spare ? std::move(*spare) : make_web_view(core, spec.devtools);
  r->frames.enabled = made.frames_enabled;
  GtkWidget* view_widget = GTK_WIDGET(made.view.get());
  GtkWidget* window_widget = gtk_application_window_new(app);
  // The application's menu bar, in every window alike, and the keys of its entries.
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window_widget), TRUE);
  if (const InstalledMenuBar* menu = core.menu_bar())
    add_page_first_keys(*menu, GTK_WINDOW(window_widget));
  r->window = glib::GObjectPtr<GtkWindow>::ref(GTK_WINDOW(window_widget));
  r->notices = std::make_unique<NoticeLayer>(view_widget);
  r->downloads = std::make_unique<DownloadStripLayer>(GTK_OVERLAY(r->notices->widget()));
  r->view = glib::GObjectPtr<WebKitWebView>::ref(WEBKIT_WEB_VIEW(view_widget));
  r->find_bar = std::make_unique<FindBar>(r->view.get());
  // Over the download strip, beneath any notice: a notice covers a page that is gone, and what
  // the page did last is no longer of interest then.
  r->overlays = std::make_unique<PageOverlays>(
      GTK_OVERLAY(r->notices->widget()), r->view.get(), r->downloads->widget(),
      [core = &core] { core->set_zoom_level(browser::kDefaultZoom); });
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_vexpand(r->notices->widget(), TRUE);
  tk::box_append(column, r->find_bar->widget());
  tk::box_append(column, r->notices->widget());
  tk::set_child(window_widget, column);
#ifdef VELLUMO_GTK3
  gtk_widget_set_visible(r->find_bar->widget(), FALSE);
#endif
  webkit_web_view_set_zoom_level(r->view.get(), core.zoom_level());

  gtk_window_set_title(r->window.get(), spec.title.c_str());
  gtk_window_set_default_size(r->window.get(), static_cast<int>(spec.inner_size.width),
                              static_cast<int>(spec.inner_size.height));
  if (spec.min_inner_size) {
    // A size request on the web view, not the window: the window's minimum then grows by whatever
    // the window adds around its content.
    gtk_widget_set_size_request(view_widget, static_cast<int>(spec.min_inner_size->width),
                                static_cast<int>(spec.min_inner_size->height));
  }
  // This shell never intercepts files dropped on a web view; with drag_drop_handling off there is
  // nothing to switch off, and drops reach the page as ordinary web drag-and-drop.

  r->native = make_native_web_view(*r);
  r->inner = make_inner_delegate(*r);
  r->current = r->inner;
  connect_engine_signals(*r, window_widget, view_widget);
  add_window_keys(*r);
  watch_presses(*r);
  if (r->frames.enabled)
    connect_frame_reports(*r, made.content.get());

  r->spec = std::move(spec);
  // A view built on the empty page is left without any load: a loaded about:blank would stay in
  // the session history under the first real page, and Back would show it as a white window
  // with nothing to press. Until its first load the view reads as showing about:blank.
  if (r->spec.url != kEmptyPage) {
    r->program_navigation = r->spec.url;
    webkit_web_view_load_uri(r->view.get(), r->spec.url.c_str());
  }
  gtk_window_present(r->window.get());
  return r;
}

}  // namespace vellumo::shell::gtk
