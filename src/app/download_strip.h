#pragma once
// The downloads of the record in download_feedback.h on screen: each window's strip, its buttons
// ("Öffnen", "Ordner öffnen": the downloaded file or its folder to the desktop's handler, only on
// the user's press) and the strip going by itself once every download in it has ended well.
//
// Threads: main thread (the shell's download hooks, timers and buttons run there).

#include <memory>
#include <string>

#include "app/app_state.h"
#include "shell/app.h"

namespace vellumo::app {

// Shows what the record holds for window `window` there; when that window is gone, its downloads
// move to the main window and show there; with no main window either they wait in the record.
void show_downloads(const std::shared_ptr<shell::AppHandle>& app, const SharedState& state,
                    const std::string& window);

// After a download of `window` ended: when its strip only holds downloads that ended well, it
// goes after kDownloadStripLinger unless something changes there meanwhile.
void hide_downloads_later(const std::shared_ptr<shell::AppHandle>& app, const SharedState& state,
                          const std::string& window);

}  // namespace vellumo::app
