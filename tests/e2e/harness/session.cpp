#include "session.h"

#include <signal.h>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <sstream>

#include "deadline.h"
#include "process_stats.h"

#ifndef VELLUMO_E2E_FAKE_BROWSER
#error "VELLUMO_E2E_FAKE_BROWSER must name the fake browser executable"
#endif
#ifndef VELLUMO_E2E_ARTIFACTS_DIR
#error "VELLUMO_E2E_ARTIFACTS_DIR must name the folder for test artefacts"
#endif

namespace vellumo::e2e {
namespace {

namespace fs = std::filesystem;

// Polls a program's output file for its first complete line: Xvfb writes its display number there
// and dbus-daemon its address once they accept connections.
Result<std::string> wait_for_first_line(Process& process, const fs::path& file,
                                        std::chrono::milliseconds timeout) {
  std::string line;
  bool exited = false;
  bool ready = poll_until(
      [&] {
        auto text = read_file(file);
        auto newline = text.find('\n');
        if (newline != std::string::npos) {
          line = text.substr(0, newline);
          return true;
        }
        exited = !process.running();
        return exited;
      },
      timeout, std::chrono::milliseconds(10));
  if (ready && !exited) {
    return line;
  }
  std::string why = exited ? "exited before it was ready" : "not ready in time";
  return fail(process.name() + " " + why + "; its standard error:\n" + process.stderr_text());
}

// A session bus that knows no services: nothing (portals, accessibility bus) can be started on
// demand behind the test's back, and clients see exactly the bus behaviour of a bare desktop.
std::string bus_configuration(const fs::path& socket) {
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>session</type>\n"
         "  <listen>unix:path=" +
         socket.string() +
         "</listen>\n"
         "  <auth>EXTERNAL</auth>\n"
         "  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n"
         "    <allow own=\"*\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}

std::string browser_desktop_entry() {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Vellumo fake browser\n"
         "Exec=" VELLUMO_E2E_FAKE_BROWSER
         " %u\n"
         "MimeType=x-scheme-handler/http;x-scheme-handler/https;application/pdf;text/plain;"
         "inode/directory;\n"
         "NoDisplay=true\n";
}

std::string mimeapps_list() {
  return "[Default Applications]\n"
         "x-scheme-handler/http=vellumo-fake-browser.desktop\n"
         "x-scheme-handler/https=vellumo-fake-browser.desktop\n"
         // It also stands in for the desktop's handler of the files and the folder that the
         // client opens from its downloads: a test sees what a press handed over.
         "application/pdf=vellumo-fake-browser.desktop\n"
         "text/plain=vellumo-fake-browser.desktop\n"
         "inode/directory=vellumo-fake-browser.desktop\n";
}

// The system data folders in the order of the XDG default, and the parts of them that GLib, GTK
// and WebKit read through XDG_DATA_DIRS: the MIME database (content types), GSettings schemas
// (GLib ends a program that asks for a schema it cannot find), icon themes and themes. Never
// `applications`: a system handler for https would make "no default browser" untrue and start a
// real browser on a user's desktop, so a session's only desktop handlers are the ones it writes.
constexpr std::array<const char*, 2> kSystemDataDirs = {"/usr/local/share", "/usr/share"};
constexpr std::array<const char*, 5> kSystemDataParts = {"mime", "glib-2.0/schemas", "icons",
                                                         "pixmaps", "themes"};

// One folder per system data folder, holding links to just the parts above that exist there;
// returns them in search order, ready for XDG_DATA_DIRS.
Result<std::string> link_system_data(const fs::path& under) {
  std::string dirs;
  for (std::size_t i = 0; i < kSystemDataDirs.size(); ++i) {
    const fs::path system(kSystemDataDirs[i]);
    const fs::path mirror = under / std::to_string(i);
    std::error_code ec;
    fs::create_directories(mirror, ec);
    if (ec) {
      return fail("cannot create " + mirror.string() + ": " + ec.message());
    }
    for (const char* part : kSystemDataParts) {
      if (!fs::is_directory(system / part, ec)) {
        continue;
      }
      const fs::path link = mirror / part;
      fs::create_directories(link.parent_path(), ec);
      if (!ec) {
        fs::create_directory_symlink(system / part, link, ec);
      }
      if (ec) {
        return fail("cannot link " + (system / part).string() + ": " + ec.message());
      }
    }
    // Two appends, not ":" + mirror.string(): g++ 12 at -O3 takes that form for an overlapping
    // copy (-Wrestrict), which stops the Release build.
    if (!dirs.empty()) {
      dirs += ':';
    }
    dirs += mirror.string();
  }
  return dirs;
}

Result<void> make_dirs(const std::vector<fs::path>& dirs) {
  for (const auto& dir : dirs) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
      return fail("cannot create " + dir.string() + ": " + ec.message());
    }
  }
  return Ok{};
}

// The window manager's whole configuration. Focus goes to new windows and to windows activated
// through the window manager (_NET_ACTIVE_WINDOW, xdotool windowactivate), never to the window
// under the pointer; no keyboard binding at all, so every key reaches the client; no root menu.
// The mouse acts only on the frame (title bar and its buttons): a binding inside a client window
// makes openbox grab every press there first and replay it, and a GTK 4 client then loses the
// press (a link click does nothing, a menu does not open).
std::string openbox_configuration() {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus>
    <focusNew>yes</focusNew>
    <followMouse>no</followMouse>
    <focusLast>yes</focusLast>
  </focus>
  <placement><policy>Smart</policy><center>yes</center></placement>
  <theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout></theme>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse>
    <dragThreshold>4</dragThreshold>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
    </context>
    <context name="Close">
      <mousebind button="Left" action="Click"><action name="Close"/></mousebind>
    </context>
    <context name="Iconify">
      <mousebind button="Left" action="Click"><action name="Iconify"/></mousebind>
    </context>
  </mouse>
  <menu></menu>
</openbox_config>
)";
}

// A window manager announces itself by pointing the root window's _NET_SUPPORTING_WM_CHECK at a
// window of its own; from then on it manages every window mapped on the display.
bool window_manager_announced(const Environment& env, const fs::path& scratch) {
  auto prop = run_command({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, env, scratch,
                          std::chrono::seconds(5));
  return prop && prop->status.exited_with(0) &&
         prop->out.find("window id # 0x") != std::string::npos;
}

std::string env_or(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

std::string sanitize_name(const std::string& name) {
  std::string out;
  for (char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '.';
    out += plain ? c : '_';
  }
  return out.empty() ? std::string("session") : out;
}

}  // namespace

fs::path artifacts_root() {
  return fs::path(VELLUMO_E2E_ARTIFACTS_DIR);
}
fs::path fake_browser_path() {
  return fs::path(VELLUMO_E2E_FAKE_BROWSER);
}

Environment merge_environment(Environment base, const Environment& overrides) {
  for (const auto& entry : overrides) {
    const auto equals = entry.find('=');
    const std::string name = entry.substr(0, equals) + "=";
    std::erase_if(base, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    if (equals != std::string::npos)
      base.push_back(entry);
  }
  return base;
}

Result<std::unique_ptr<Session>> Session::start(const SessionOptions& options) {
  auto temp = TempDir::create("vellumo-e2e");
  if (!temp) {
    return fail(temp.error());
  }
  auto artifacts = artifacts_root() / sanitize_name(options.name);
  std::error_code ec;
  fs::remove_all(artifacts, ec);
  std::unique_ptr<Session> s(new Session(std::move(temp).value(), artifacts));

  const fs::path data = s->home() / ".local" / "share";
  const fs::path config = s->home() / ".config";
  const fs::path scratch = s->root() / "scratch";
  // Stands in for /etc/xdg and stays empty: no system mimeapps.list, GTK settings or autostart.
  const fs::path system_config = s->root() / "system-config";
  if (auto made =
          make_dirs({artifacts, s->downloads(), data / "applications", config, s->home() / ".cache",
                     s->home() / ".local" / "state", s->runtime_dir(), scratch, system_config});
      !made) {
    return fail(made.error());
  }
  auto system_data = link_system_data(s->root() / "system-data");
  if (!system_data) {
    return fail(system_data.error());
  }
  // GLib and WebKit refuse a runtime folder that others could read.
  if (chmod(s->runtime_dir().c_str(), 0700) != 0) {
    return fail("cannot make the runtime folder private");
  }
  // Without the fake browser there is no handler to remove: the session's folders hold none.
  if (options.default_browser) {
    if (auto w = write_file(data / "applications" / "vellumo-fake-browser.desktop",
                            browser_desktop_entry());
        !w) {
      return fail(w.error());
    }
    if (auto w = write_file(config / "mimeapps.list", mimeapps_list()); !w) {
      return fail(w.error());
    }
  }

  const std::string path_variable = "PATH=" + env_or("PATH", "/usr/local/bin:/usr/bin:/bin");
  const Environment server_env = {path_variable, "HOME=" + s->home().string(), "LANG=C.UTF-8"};

  // -displayfd picks a free display number itself, so parallel sessions (and other users of the
  // machine) never collide; it writes the number once the server accepts connections.
  auto xvfb = Process::spawn(SpawnSpec{.argv = {"Xvfb", "-displayfd", "1", "-screen", "0",
                                                options.screen, "-nolisten", "tcp", "-noreset"},
                                       .env = server_env,
                                       .stdout_path = s->root() / "xvfb.out",
                                       .stderr_path = artifacts / "xvfb.stderr",
                                       .working_dir = s->root()});
  if (!xvfb) {
    return fail(xvfb.error());
  }
  s->xvfb_ = std::move(xvfb).value();
  auto display_number =
      wait_for_first_line(*s->xvfb_, s->root() / "xvfb.out", options.start_timeout);
  if (!display_number) {
    return fail(display_number.error());
  }
  s->display_ = ":" + *display_number;

  const fs::path bus_config = s->root() / "bus.conf";
  if (auto w = write_file(bus_config, bus_configuration(s->root() / "bus")); !w) {
    return fail(w.error());
  }
  auto bus =
      Process::spawn(SpawnSpec{.argv = {"dbus-daemon", "--nofork", "--nopidfile",
                                        "--config-file=" + bus_config.string(), "--print-address"},
                               .env = server_env,
                               .stdout_path = s->root() / "bus.out",
                               .stderr_path = artifacts / "dbus.stderr",
                               .working_dir = s->root()});
  if (!bus) {
    return fail(bus.error());
  }
  s->bus_ = std::move(bus).value();
  auto address = wait_for_first_line(*s->bus_, s->root() / "bus.out", options.start_timeout);
  if (!address) {
    return fail(address.error());
  }
  s->bus_address_ = *address;

  Environment env = {
      path_variable,
      "LANG=C.UTF-8",
      "DISPLAY=" + s->display_,
      "DBUS_SESSION_BUS_ADDRESS=" + s->bus_address_,
      "HOME=" + s->home().string(),
      "XDG_RUNTIME_DIR=" + s->runtime_dir().string(),
      "XDG_DATA_HOME=" + data.string(),
      "XDG_CONFIG_HOME=" + config.string(),
      "XDG_CACHE_HOME=" + (s->home() / ".cache").string(),
      "XDG_STATE_HOME=" + (s->home() / ".local" / "state").string(),
      "XDG_DATA_DIRS=" + *system_data,
      "XDG_CONFIG_DIRS=" + system_config.string(),
      "GTK_A11Y=none",
      "NO_AT_BRIDGE=1",
      "GDK_BACKEND=x11",
      // WebKit's bubblewrap sandbox cannot start in unprivileged containers; tests only.
      "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1",
      std::string(kFakeBrowserLogVariable) + "=" + s->browser_.path().string(),
  };
  // Sanitizer settings of the test run reach a sanitized client.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) {
      env.push_back(std::string(name) + "=" + value);
    }
  }
  s->env_ = merge_environment(std::move(env), options.extra_env);

  if (options.window_manager) {
    const fs::path wm_config = s->root() / "openbox-rc.xml";
    if (auto w = write_file(wm_config, openbox_configuration()); !w) {
      return fail(w.error());
    }
    auto wm = Process::spawn(
        SpawnSpec{.argv = {"openbox", "--sm-disable", "--config-file", wm_config.string()},
                  .env = s->env_,
                  .stdout_path = artifacts / "openbox.stdout",
                  .stderr_path = artifacts / "openbox.stderr",
                  .working_dir = s->root()});
    if (!wm) {
      return fail(wm.error());
    }
    s->wm_ = std::move(wm).value();
    bool exited = false;
    bool up = poll_until(
        [&] {
          exited = !s->wm_->running();
          return exited || window_manager_announced(s->env_, scratch);
        },
        options.start_timeout, std::chrono::milliseconds(20));
    if (!up || exited) {
      return fail(std::string("openbox ") +
                  (exited ? "exited before it managed the display" : "did not start in time") +
                  "; its standard error:\n" + s->wm_->stderr_text());
    }
  }
  return s;
}

Session::~Session() {
  while (!launched_.empty()) {
    launched_.pop_back();
  }
  wm_.reset();
  for (pid_t group : tool_groups_) {
    ::kill(-group, SIGKILL);
  }
  bus_.reset();
  xvfb_.reset();
}

Result<Process*> Session::launch(const std::string& name, const std::vector<std::string>& argv,
                                 const Environment& extra_env) {
  const auto stem = sanitize_name(name);
  auto process = Process::spawn(SpawnSpec{.argv = argv,
                                          .env = merge_environment(env_, extra_env),
                                          .stdout_path = artifacts_ / (stem + ".stdout"),
                                          .stderr_path = artifacts_ / (stem + ".stderr"),
                                          .working_dir = home()});
  if (!process) {
    return fail(process.error());
  }
  launched_.push_back(std::move(process).value());
  return launched_.back().get();
}

Result<CommandResult> Session::run(const std::vector<std::string>& argv,
                                   std::chrono::milliseconds timeout) const {
  auto result = run_command(argv, env_, root() / "scratch", timeout);
  // Only groups with something left in them: a finished tool's number may be reused by an unrelated
  // group leader before teardown. Never 0 or 1: kill(0) or kill(-1) would hit the test runner's own
  // group or everything.
  if (result && result->group > 1 && !processes_in_group(result->group).empty()) {
    tool_groups_.push_back(result->group);
  }
  return result;
}

}  // namespace vellumo::e2e
