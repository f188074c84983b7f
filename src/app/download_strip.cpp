/*
 * Puts the download record on screen and wires the strip's buttons back into it. show_downloads
 * moves a vanished window's items to the main window under the download_feedback lock and takes
 * the rows. It then builds the strip outside the lock, with callbacks that hold a weak app handle
 * so they do nothing once the application has ended. Closing the strip or a failed open updates
 * the record and calls show_downloads again to redraw. hide_downloads_later arms a timer with the
 * linger generation and redraws only when feedback_hide_due agrees.
 */
#include "app/download_strip.h"

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "app/download_feedback.h"
#include "app/fatal.h"
#include "app/window_factory.h"
#include "core/support/error_line.h"

namespace vellumo::app {
namespace {

enum class Opened { File, Folder };

// What the row says when a press came to nothing.
std::string problem_text(Opened what, const shell::OpenFailure& failure) {
  // A missing handler gets its own wording; any other failure gets the general one.
  if (failure.no_handler)
    return what == Opened::File ? "Kein Programm zum Öffnen dieser Datei gefunden"
                                : "Kein Programm zum Öffnen des Ordners gefunden";
  return what == Opened::File ? "Die Datei konnte nicht geöffnet werden"
                              : "Der Ordner konnte nicht geöffnet werden";
}

// On a worker: the launcher waits for the program's first seconds. A failure is said in the row
// of download `id` and in one line; the file stays where the strip says it is.
void open_path(const std::weak_ptr<shell::AppHandle>& app, const SharedState& state,
               std::uint64_t id, Opened what, std::string path) {
  // Runs on a worker because the launcher can block for seconds; the path is captured by value.
  spawn_worker([weak = app, state, id, what, path = std::move(path)] {
    std::shared_ptr<shell::AppHandle> shell = weak.lock();
    if (!shell)
      return;
    Result<void, shell::OpenFailure> opened = shell->open_path_with_default_handler(path);
    if (opened)
      return;
    write_error_line(std::string(what == Opened::File ? "Vellumo could not open the file: "
                                                      : "Vellumo could not open the folder: ") +
                     opened.error().message);
    (void)shell->post([weak, state, id, problem = problem_text(what, opened.error())]() mutable {
      // Back on the main thread through post; the application may have ended meanwhile.
      std::shared_ptr<shell::AppHandle> shell = weak.lock();
      if (!shell)
        return;
      std::optional<std::string> window;
      {
        auto fb = state->download_feedback.lock();
        // False when the item is gone (closed or hidden meanwhile) or is not Done; then nothing is
        // redrawn.
        if (!feedback_open_failed(*fb, id, std::move(problem)))
          return;
        // The window is read under the same lock, since the item may have moved to another window
        // since the press.
        for (const FeedbackItem& item : fb->items) {
          if (item.id == id)
            window = item.window;
        }
      }
      // Redrawn after the lock is released, because show_downloads takes it itself.
      if (window)
        show_downloads(shell, state, *window);
    });
  });
}

}  // namespace

void show_downloads(const std::shared_ptr<shell::AppHandle>& app, const SharedState& state,
                    const std::string& window) {
  std::string target = window;
  std::shared_ptr<shell::WebView> view = app->get_web_view(window);
  // Falls back to the main window once; with no main window either, the items stay in the record.
  if (!view && window != kMainLabel) {
    target = kMainLabel;
    view = app->get_web_view(target);
  }
  if (!view)
    return;
  std::vector<FeedbackRow> rows;
  {
    auto fb = state->download_feedback.lock();
    // feedback_move does nothing when target equals window.
    feedback_move(*fb, window, target);
    rows = feedback_rows(*fb, target);
  }
  // Items that just moved to the main window get a linger of their own there.
  if (target != window)
    hide_downloads_later(app, state, target);

  std::weak_ptr<shell::AppHandle> weak = app;
  shell::DownloadStrip strip;
  for (FeedbackRow& row : rows) {
    shell::DownloadStripRow shown;
    shown.id = row.id;
    shown.state = row.state;
    shown.text = std::move(row.text);
    shown.detail = std::move(row.detail);
    shown.fraction = row.fraction;
    shown.detail_is_problem = row.detail_is_problem;
    // Only a file this client has just put in place, and only its own folder.
    if (row.final_path) {
      // The folder button opens the file's parent directory.
      std::string folder = std::filesystem::path(*row.final_path).parent_path().string();
      shown.on_open = [weak, state, id = row.id, path = *row.final_path] {
        open_path(weak, state, id, Opened::File, path);
      };
      shown.on_open_folder = [weak, state, id = row.id, folder] {
        open_path(weak, state, id, Opened::Folder, folder);
      };
    }
    strip.rows.push_back(std::move(shown));
  }
  strip.on_close = [weak, state, target] {
    std::shared_ptr<shell::AppHandle> shell = weak.lock();
    if (!shell)
      return;
    // The lock's temporary ends with this statement, before show_downloads locks again; the redraw
    // shows the strip empty.
    feedback_closed(*state->download_feedback.lock(), target);
    show_downloads(shell, state, target);
  };
  (void)view->show_download_strip(std::move(strip));
}

void hide_downloads_later(const std::shared_ptr<shell::AppHandle>& app, const SharedState& state,
                          const std::string& window) {
  // The lock is held only for this statement, not while the timer is posted.
  std::optional<std::uint64_t> generation =
      feedback_linger(*state->download_feedback.lock(), window);
  if (!generation)
    return;
  std::weak_ptr<shell::AppHandle> weak = app;
  (void)app->post_after(kDownloadStripLinger, [weak, state, window, generation = *generation] {
    std::shared_ptr<shell::AppHandle> shell = weak.lock();
    if (!shell)
      return;
    // The condition's lock ends before show_downloads runs, so it can lock again.
    if (feedback_hide_due(*state->download_feedback.lock(), window, generation))
      show_downloads(shell, state, window);
  });
}

}  // namespace vellumo::app
