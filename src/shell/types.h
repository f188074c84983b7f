#pragma once
// Plain values that cross the shell interface. Any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellumo::shell {

// Sizes in logical points; the backend converts with the screen's scale factor.
struct LogicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

enum class PermissionKind {
  Camera,
  Microphone,
  CameraAndMicrophone,
  Geolocation,
  Notifications,
  Other
};

// Prompt leaves the decision to the system, which would ask the user.
enum class PermissionAnswer { Allow, Deny, Prompt };

// What a page asked to open in a new window.
struct NewWindowRequest {
  std::string url;
};
// Allow lets the engine open its own related window; the product always refuses it.
enum class NewWindowAnswer { Allow, Deny };

enum class PageLoadPhase { Started, Finished };
struct PageLoadEvent {
  PageLoadPhase phase = PageLoadPhase::Started;
  std::string url;
};

// The two moments of a download that the product takes part in.
struct DownloadRequested {
  std::string url;           // of the request that started the download
  std::string response_url;  // of the response that serves the file, after every redirect
  std::string suggested_filename;
};
// Where an accepted download goes: an absolute path at which nothing exists yet, in a folder the
// product created for it. The engine creates the file there itself, exclusively.
struct DownloadDestination {
  std::string path;
};
// How far an accepted download has come; the shell reports it now and then while bytes arrive.
struct DownloadProgress {
  std::string url;   // the request's, as in DownloadRequested
  std::string path;  // the destination it was given
  std::uint64_t received = 0;
  std::optional<std::uint64_t> total;  // absent when the server did not say
};
struct DownloadFinished {
  std::string url;                  // the request's, as in DownloadRequested
  std::optional<std::string> path;  // the destination it was given
  bool success = false;
};

// A message of the program's own over a web view, drawn by the toolkit: it needs no web content
// process. `on_action` runs on the main thread when its one button is pressed.
struct ViewNotice {
  std::string message;
  std::string action_label;
  std::function<void()> on_action;
};

// One download in the strip of downloads at the bottom of a window's page area.
enum class DownloadRowState { Running, Done, Failed };
struct DownloadStripRow {
  std::uint64_t id = 0;  // the same for one download from row to row, so its row stays in place
  DownloadRowState state = DownloadRowState::Running;
  std::string text;                // the file's name, or the failure message
  std::string detail;              // bytes so far, of how many when known, or "Fertig"
  bool detail_is_problem = false;  // the detail says why opening the file came to nothing
  std::optional<double> fraction;  // of the whole, when the total is known
  // Buttons of a finished download; a row without them shows none. Main thread.
  std::function<void()> on_open;
  std::function<void()> on_open_folder;
};
// Why a local file or folder could not be handed to the desktop's handler for its type.
struct OpenFailure {
  bool no_handler = false;  // no program is registered for the type
  std::string message;      // what went wrong, for a standard-error line
};

// What the strip shows; no rows hides it. `on_close` runs on the main thread when the user closes
// it.
struct DownloadStrip {
  std::vector<DownloadStripRow> rows;
  std::function<void()> on_close;
};

// Run events delivered to the run-event handler on the main thread.
enum class RunEventKind { ExitRequested, WindowDestroyed, Reopen };

struct RunEvent {
  RunEventKind kind = RunEventKind::ExitRequested;
  std::optional<int> exit_code;      // ExitRequested: absent when the last window closed
  std::string window_label;          // WindowDestroyed
  bool has_visible_windows = false;  // Reopen
  // ExitRequested: set by the handler to keep the application running.
  bool* prevent_exit_flag = nullptr;

  void prevent_exit() const {
    if (prevent_exit_flag != nullptr)
      *prevent_exit_flag = true;
  }
};

}  // namespace vellumo::shell
