#pragma once
// Building and running the application. Main thread only: the thread that calls Platform::build
// becomes the shell's main thread and must call App::run.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/result.h"
#include "shell/app.h"
#include "shell/menu.h"
#include "shell/types.h"

namespace vellumo::shell {

// Called once on the main thread when the event loop has started. An error ends the event loop,
// and the run call returns it.
using SetupStep = std::function<Result<void>(std::shared_ptr<AppHandle>)>;
// Called on the main thread for every run event.
using RunEventHandler = std::function<void(AppHandle&, const RunEvent&)>;
// Called once on the main thread while the application is built; an error fails the build.
using MenuBuilder = std::function<Result<menu::MenuBar>(MenuSystem&)>;
// Called on the main thread for every activated command item of the menu.
using MenuEventHandler = std::function<void(std::shared_ptr<AppHandle>, const MenuEvent&)>;
// Called in the running instance for every further launch of the program, with that launch's
// arguments and working directory; on whichever thread the backend hears of it.
using SecondInstanceHandler =
    std::function<void(std::shared_ptr<AppHandle>, std::vector<std::string> args, std::string cwd)>;

// What the application is built from, registered before the build.
struct AppBuilder {
  // When set, the application is the only one of its kind per user and display: a later launch
  // hands over to it and ends with status 0 before any window (App::run returns 0 at once).
  SecondInstanceHandler second_instance;
  SetupStep setup;
  MenuBuilder menu;
  MenuEventHandler on_menu_event;
};

struct WindowIconImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // straight alpha, rows top to bottom
};

// What the shell takes from the generated configuration.
struct ShellConfig {
  std::string identifier;  // reverse-domain application id
  std::string product_name;
  std::string version;  // shown by the about entry of the menu
  // Built-in pages served on the asset scheme: key ("/error.html") to bytes, or nothing.
  std::function<std::optional<std::vector<std::uint8_t>>(std::string_view key)> get_asset;
  // The Content-Security-Policy header a built-in page is served with, or nothing for none.
  std::function<std::optional<std::string>(std::string_view key)> asset_policy;
  WindowIconImage default_window_icon;
  // Test builds only: fake cameras and microphones, so that permission requests for them arrive.
  bool mock_capture_devices = false;
};

// The name of the scheme on which the built-in asset table is served: SCHEME://localhost/KEY.
inline constexpr std::string_view kAssetScheme = "vellumo";

class App {
 public:
  virtual ~App() = default;
  virtual std::shared_ptr<AppHandle> handle() = 0;
  // Gives the main thread to the event loop; returns the exit status when the application ends,
  // or the setup step's error. Once it has returned, main-thread tasks fail instead of waiting.
  virtual Result<int> run(RunEventHandler on_event) = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;
  // Fails, before anything of the engine is set up, when the toolkit cannot start (no display).
  virtual Result<std::unique_ptr<App>> build(AppBuilder builder, ShellConfig config) = 0;
};

}  // namespace vellumo::shell
