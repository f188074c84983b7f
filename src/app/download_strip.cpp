#include "app/download_strip.h"

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "app/download_feedback.h"
#include "app/fatal.h"
#include "app/window_factory.h"

namespace vellumo::app {
namespace {

// A failure to open is dropped: the file stays where the strip says it is.
void open_path(const std::weak_ptr<shell::AppHandle>& app, std::string path) {
  spawn_worker([weak = app, path = std::move(path)] {
    if (std::shared_ptr<shell::AppHandle> shell = weak.lock())
      (void)shell->open_path_with_default_handler(path);
  });
}

}  // namespace

void show_downloads(const std::shared_ptr<shell::AppHandle>& app, const SharedState& state,
                    const std::string& window) {
  std::string target = window;
  std::shared_ptr<shell::WebView> view = app->get_web_view(window);
  if (!view && window != kMainLabel) {
    target = kMainLabel;
    view = app->get_web_view(target);
  }
  if (!view)
    return;
  std::vector<FeedbackRow> rows;
  {
    auto fb = state->download_feedback.lock();
    feedback_move(*fb, window, target);
    rows = feedback_rows(*fb, target);
  }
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
    // Only a file this client has just put in place, and only its own folder.
    if (row.final_path) {
      std::string folder = std::filesystem::path(*row.final_path).parent_path().string();
      shown.on_open = [weak, path = *row.final_path] { open_path(weak, path); };
      shown.on_open_folder = [weak, folder] { open_path(weak, folder); };
    }
    strip.rows.push_back(std::move(shown));
  }
  strip.on_close = [weak, state, target] {
    std::shared_ptr<shell::AppHandle> shell = weak.lock();
    if (!shell)
      return;
    feedback_closed(*state->download_feedback.lock(), target);
    show_downloads(shell, state, target);
  };
  (void)view->show_download_strip(std::move(strip));
}

void hide_downloads_later(const std::shared_ptr<shell::AppHandle>& app, const SharedState& state,
                          const std::string& window) {
  std::optional<std::uint64_t> generation =
      feedback_linger(*state->download_feedback.lock(), window);
  if (!generation)
    return;
  std::weak_ptr<shell::AppHandle> weak = app;
  (void)app->post_after(kDownloadStripLinger, [weak, state, window, generation = *generation] {
    std::shared_ptr<shell::AppHandle> shell = weak.lock();
    if (!shell)
      return;
    if (feedback_hide_due(*state->download_feedback.lock(), window, generation))
      show_downloads(shell, state, window);
  });
}

}  // namespace vellumo::app
