#pragma once
// One isolated desktop per test: a fresh Xvfb display, a private D-Bus session bus without
// activatable services, a temporary HOME (with Downloads) and XDG folders in which the fake browser
// is the default handler for http and https. The system's XDG folders are reached only for the data
// GTK needs (MIME database, schemas, icons, themes), never for desktop handlers or mimeapps.list,
// so a browser installed on the machine is invisible. Programs launched through the session see
// only this environment. The session ends every program it started and removes its folders when it
// goes away; the artefacts (logs, screenshots) stay for humans. Test thread only.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/support/result.h"
#include "fake_browser_log.h"
#include "process.h"
#include "temp_dir.h"

namespace vellumo::e2e {

struct SessionOptions {
  // Names the artefact folder; use the test's name.
  std::string name;
  // Register the fake browser as the default http/https handler. Off: no handler at all, on any
  // machine, so that handing a link to the browser fails.
  bool default_browser = true;
  // Wider than the client's 1320-pixel main window: GTK clamps a window's default size to the
  // monitor.
  std::string screen = "1600x1200x24";
  // Added to (or replacing) the session's environment for every program it launches; "NAME"
  // without "=" removes NAME.
  Environment extra_env;
  std::chrono::milliseconds start_timeout = std::chrono::seconds(15);
  // Run openbox on the display, as a desktop would: windows get frames, can be minimized, and
  // keyboard focus goes where the window manager puts it instead of following the pointer. Its
  // configuration is the session's own: no key bindings that could take a key from the client, no
  // menus, nothing started on its behalf.
  bool window_manager = false;
};

class Session {
 public:
  static Result<std::unique_ptr<Session>> start(const SessionOptions& options);

  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  // ":N"
  const std::string& display() const { return display_; }
  const std::string& bus_address() const { return bus_address_; }
  // The complete environment a launched program gets.
  const Environment& env() const { return env_; }

  const std::filesystem::path& root() const { return temp_.path(); }
  std::filesystem::path home() const { return root() / "home"; }
  std::filesystem::path downloads() const { return home() / "Downloads"; }
  std::filesystem::path runtime_dir() const { return root() / "runtime"; }
  // Kept after the session: logs of launched programs, screenshots.
  const std::filesystem::path& artifacts() const { return artifacts_; }

  // Starts a program in the session's environment (plus `extra_env`); its standard output and error
  // go to artifacts()/NAME.stdout and NAME.stderr. The session owns it and ends it at teardown.
  Result<Process*> launch(const std::string& name, const std::vector<std::string>& argv,
                          const Environment& extra_env = {});

  // Runs a short tool (xdotool, gio, ...) in the session's environment to completion. Programs the
  // tool started (a browser launched by `gio open`) may keep running; they end with the session.
  Result<CommandResult> run(const std::vector<std::string>& argv,
                            std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  const FakeBrowserLog& browser() const { return browser_; }

  pid_t display_server_pid() const { return xvfb_->pid(); }
  pid_t bus_pid() const { return bus_->pid(); }
  // 0 without a window manager.
  pid_t window_manager_pid() const { return wm_ ? wm_->pid() : 0; }

 private:
  Session(TempDir temp, std::filesystem::path artifacts)
      : temp_(std::move(temp)),
        artifacts_(std::move(artifacts)),
        browser_(temp_.path() / "browser-calls.log") {}

  // Declaration order is teardown order reversed: launched programs end first, then the window
  // manager, the bus, the display, and the folders go last.
  TempDir temp_;
  std::filesystem::path artifacts_;
  FakeBrowserLog browser_;
  std::unique_ptr<Process> xvfb_;
  std::unique_ptr<Process> bus_;
  std::unique_ptr<Process> wm_;
  std::string display_;
  std::string bus_address_;
  Environment env_;
  std::vector<std::unique_ptr<Process>> launched_;
  mutable std::vector<pid_t> tool_groups_;
};

// Replaces or adds NAME=value entries of `base` by those of `overrides`; an entry NAME without "="
// removes NAME.
Environment merge_environment(Environment base, const Environment& overrides);

// The fake default browser executable that sessions register.
std::filesystem::path fake_browser_path();

// Where artefacts of the named session go; created fresh (emptied) by Session::start.
std::filesystem::path artifacts_root();

}  // namespace vellumo::e2e
