#include "app/signed_out_reset.h"

#include "app/fatal.h"
#include "app/window_factory.h"
#include "core/support/error_line.h"

namespace vellumo::app {

void handle_page_load(const SharedState& state, const std::weak_ptr<shell::AppHandle>& app,
                      const std::string& label, const shell::PageLoadEvent& event) {
  if (event.phase != shell::PageLoadPhase::Finished)
    return;
  auto page = url::parse(event.url);
  if (!page)
    return;
  const bool is_main = label == kMainLabel;
  switch (session::classify_page(*page, state->service_url)) {
    case session::PageClass::Dashboard:
      if (is_main)
        session::note_signed_in(*state->main_session.lock());
      return;
    case session::PageClass::SignIn:
      break;
    case session::PageClass::Other:
      return;
  }
  bool decided = false;
  if (is_main)
    decided = session::decide_reset(*state->main_session.lock());
  std::shared_ptr<shell::AppHandle> shell = app.lock();
  // On the main thread this finds the window whose load just finished: labels of live windows
  // are unique.
  std::shared_ptr<shell::Window> window = shell ? shell->get_window(label) : nullptr;
  if (!window) {
    // Nothing to look at any more; a reset decided here must not stay pending.
    if (decided)
      session::abandon_reset(*state->main_session.lock());
    return;
  }
  spawn_worker([app, state, window = std::move(window), loaded = std::move(page).value(),
                decided]() mutable {
    reset_signed_out_window(app, std::move(state), std::move(window), std::move(loaded), decided);
  });
}

namespace {

// The reset of the main window itself, once its sign-in page was found still showing.
void reset_main_window(shell::AppHandle& app, const SharedState& state, shell::Window& window,
                       url::Url loaded) {
  std::optional<session::Size> size;
  if (auto s = window.inner_size())
    size = session::Size{s->width, s->height};
  std::optional<session::Position> position;
  if (auto p = window.outer_position())
    position = session::Position{p->x, p->y};
  session::record_reopen(*state->main_session.lock(), std::move(loaded), size, position);

  Result<void> destroyed = window.destroy();
  if (destroyed)
    return;  // the rest follows from the destruction of the main window
  // The destroy request also fails when the user closed the main window after the page was
  // checked: the destruction has come and gone without a URL to rebuild at, and the user asked for
  // no main window. Either way the reset is released here, so that the main window can be asked for
  // again; only a window that is still there is worth a message.
  const bool main_still_there = app.get_window(kMainLabel) != nullptr;
  auto session = state->main_session.lock();
  if (session::release_failed_reset(*session) && main_still_there) {
    write_error_line("Vellumo could not reset the signed-out window: " + destroyed.error().message);
  }
}

}  // namespace

void reset_signed_out_window(const std::weak_ptr<shell::AppHandle>& app, SharedState state,
                             std::shared_ptr<shell::Window> window, url::Url loaded, bool decided) {
  std::shared_ptr<shell::AppHandle> shell = app.lock();
  std::optional<std::string> current;
  if (shell) {
    if (auto u = window->web_view()->current_url())
      current = std::move(u).value();
  }
  if (!current || *current != loaded.href()) {
    // The page has moved on (or cannot be asked): nothing closes, a decided reset is abandoned.
    if (decided)
      session::abandon_reset(*state->main_session.lock());
    return;
  }
  if (window->label() == kMainLabel) {
    close_secondary_windows(*shell);
    if (decided)
      reset_main_window(*shell, state, *window, std::move(loaded));
    return;
  }
  if (std::shared_ptr<shell::Window> main = shell->get_window(kMainLabel))
    (void)main->web_view()->navigate(loaded.href());
  close_secondary_windows(*shell);
}

void handle_main_window_destroyed(const SharedState& state,
                                  const std::shared_ptr<shell::AppHandle>& app) {
  close_secondary_windows(*app);
  std::optional<session::Reopen> reopen = session::take_reopen(*state->main_session.lock());
  if (!reopen)
    return;  // closed some other way: no main window is built here
  spawn_worker(
      [app = std::weak_ptr<shell::AppHandle>(app), state, reopen = std::move(*reopen)]() mutable {
        reopen_signed_out_window(app, std::move(state), std::move(reopen));
      });
}

void reopen_signed_out_window(const std::weak_ptr<shell::AppHandle>& app, SharedState state,
                              session::Reopen reopen) {
  std::shared_ptr<shell::AppHandle> shell = app.lock();
  Result<std::shared_ptr<shell::Window>> built = fail(Error{"application has ended"});
  if (shell)
    built = build_window(state, shell, kMainLabel, std::move(reopen.url));
  session::end_reopen(*state->main_session.lock());
  if (!built) {
    write_error_line("Vellumo could not reopen the signed-out window: " + built.error().message);
    if (shell && !shell->get_window(kMainLabel))
      shell->exit(1);
    return;
  }
  shell::Window& window = **built;
  if (reopen.size)
    (void)window.set_size(shell::PhysicalSize{reopen.size->first, reopen.size->second});
  if (reopen.position)
    (void)window.set_position(
        shell::PhysicalPosition{reopen.position->first, reopen.position->second});
}

void close_secondary_windows(shell::AppHandle& app) {
  for (const std::shared_ptr<shell::Window>& window : app.windows()) {
    if (window->label() != kMainLabel)
      (void)window->destroy();
  }
}

}  // namespace vellumo::app
