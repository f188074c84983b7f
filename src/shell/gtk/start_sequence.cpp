// The start sequence of the backend's application: the toolkit, which instance runs, the
// application and its bus name, the drawing choice, the engine's session and its website data,
// built-in pages, the first web view, the menu. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include "core/support/display_name.h"
#include "core/support/error_line.h"
#include "shell/gtk/app_core.h"
#include "shell/gtk/process/asset_scheme.h"
#include "shell/gtk/process/single_instance.h"
#include "shell/gtk/process/website_data.h"
#include "shell/gtk/support/text.h"
#include "shell/gtk/window/menu_bar.h"
#include "shell/gtk/window/spare_view.h"
#include "shell/gtk/window/zoom_level.h"

namespace vellumo::shell::gtk {

Result<bool> AppCore::claim_instance(const std::string& display,
                                     const std::vector<std::string>& args) {
  g_autofree char* cwd = g_get_current_dir();
  instance_ = std::make_unique<InstanceClaim>(claim_single_instance(
      config_.identifier, display, LaunchMessage{args, cwd}, [this](LaunchMessage launch) {
        builder_.second_instance(shared_from_this(), std::move(launch.args), std::move(launch.cwd));
      }));
  // Nothing of the engine has started yet, and nothing will.
  if (instance_->handed_over) {
    ends_at_once_ = true;
    return true;
  }
  // The running instance lives (it holds the lock) but is stopped or hung. A second engine on its
  // cookie store, zoom file and download records could undo its writes, and this start's clean-up
  // of unfinished downloads would remove the files it is still writing: refuse.
  if (instance_->unanswered) {
    // Asked to stop while waiting for it: that is what happens, with the status of a clean end.
    if (stop_signal_received()) {
      ends_at_once_ = true;
      return true;
    }
    return fail(Error{config_.product_name +
                      " is already running on this display but does not answer (" +
                      *instance_->unanswered + "); not starting a second one on the same data"});
  }
  return false;
}

Result<void> AppCore::start(std::vector<std::string> args) {
  // A signal to stop takes the quit path, so the loop ends, windows and their web processes go,
  // and the status is 0. Set before anything that waits (the display, the running instance, the
  // bus): a signal meanwhile is taken up once the loop runs.
  exit_on_signals_->set_target([this] { exit(0); });
  std::string id = config_.identifier;
  if (!g_application_id_is_valid(id.c_str()))
    return fail(Error{"invalid application id: " + id});
  // The toolkit names the windows' X11 class after the program; with the application id there, the
  // desktop matches the windows to the desktop entry of that name (on Wayland the id itself goes).
  g_set_prgname(id.c_str());
  // Unique only when the product asks for one instance; otherwise any number may run.
  const bool unique = static_cast<bool>(builder_.second_instance);
  // A launch that finds a client running on its display hands over before the toolkit starts: it
  // needs only the display's name, which the environment gives as the toolkit would take it.
  const std::optional<std::string> display =
      support::display_of_environment(env("WAYLAND_DISPLAY"), env("DISPLAY"), env("GDK_BACKEND"));
  if (unique && display) {
    Result<bool> ends = claim_instance(*display, args);
    if (!ends)
      return fail(ends.error());
    if (*ends)
      return Ok{};
  }
  // The engine's network session and scheme registration need the toolkit up, and the toolkit
  // needs a display: without one, stop here with an error instead of crashing in the engine.
  if (!tk::init()) {
    const char* x11 = g_getenv("DISPLAY");
    const char* wayland = g_getenv("WAYLAND_DISPLAY");
    return fail(Error{std::string("cannot open a display (DISPLAY=") + (x11 ? x11 : "") +
                      ", WAYLAND_DISPLAY=" + (wayland ? wayland : "") + ")"});
  }
  // A display the environment does not name (a compositor's default socket): the toolkit's own
  // name for it, in the same form.
  if (unique && !display) {
    Result<bool> ends = claim_instance(
        support::canonical_display(text_or_empty(gdk_display_get_name(gdk_display_get_default()))),
        args);
    if (!ends)
      return fail(ends.error());
    if (*ends)
      return Ok{};
  }
  // The meeting point above decides uniqueness, per display; the bus would make it per bus.
  app_ = glib::GObjectPtr<GtkApplication>::adopt(
      gtk_application_new(id.c_str(), G_APPLICATION_NON_UNIQUE));
  g_autoptr(GError) error = nullptr;
  if (!g_application_register(G_APPLICATION(app_.get()), nullptr, &error))
    return fail(Error{std::string("cannot register the application: ") +
                      (error != nullptr ? error->message : "unknown error")});
  if (unique)
    bus_name_ = std::make_unique<BusName>(G_APPLICATION(app_.get()), id);
  // Before anything draws: the first window fixes the toolkit's renderer. A launch that was handed
  // over never gets here and draws nothing.
  rendering_ = apply_rendering_choice();
  signals_.emplace_back(app_.get(), "activate", G_CALLBACK(on_activate), this);
  // A closed window leaves the application at once, while the window object itself lives on as
  // long as anyone holds it (this shell does, until the record goes): its "destroy" comes later.
  signals_.emplace_back(app_.get(), "window-removed", G_CALLBACK(on_window_removed), this);
  // The engine's default session would keep website data in folders shared with every other
  // program on the engine; this application keeps its own.
  auto session = make_network_session(id);
  if (!session)
    return fail(session.error());
  network_session_ = std::move(session->session);
  // Where website data stays in memory, so does the zoom level.
  zoom_ =
      std::make_unique<ZoomLevel>(session->in_memory_because ? std::nullopt : zoom_level_file(id));
  if (session->in_memory_because) {
    write_error_line(config_.product_name +
                     " keeps website data in memory for this run: " + *session->in_memory_because);
  }
  signals_.emplace_back(network_session_.get(), "download-started", G_CALLBACK(on_download_started),
                        this);
  register_asset_scheme(network_session_.get(), config_);
  // The main window's web view and its web content process, first of everything the window needs:
  // the process starts while the menu and the window are built. Spell checking follows the first
  // page (AppCore::page_loaded).
  spare_ = std::make_unique<SpareView>(*this);
  spare_->make_now();
  return install_menu();
}

Result<void> AppCore::install_menu() {
  if (!builder_.menu)
    return Ok{};
  GtkMenuSystem menus(config_.product_name);
  Result<menu::MenuBar> bar = builder_.menu(menus);
  if (!bar)
    return fail(bar.error());
  auto installed = install_menu_bar(*this, app_.get(), *bar);
  if (!installed)
    return fail(installed.error());
  menu_ = std::move(installed.value());
  return Ok{};
}

}  // namespace vellumo::shell::gtk
