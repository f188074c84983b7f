// A session is a private desktop: its own display, bus and HOME, nothing inherited from the
// developer's environment, and nothing left behind when it ends.

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/deadline.h"
#include "harness/gtest_support.h"
#include "harness/process_stats.h"
#include "harness/session.h"
#include "harness/x11_tools.h"

namespace vellumo::e2e {
namespace {

using namespace std::chrono_literals;

std::unique_ptr<Session> start_session(const std::string& suffix = "",
                                       const Environment& extra_env = {},
                                       bool window_manager = false) {
  SessionOptions options;
  options.name = current_test_name() + suffix;
  options.extra_env = extra_env;
  options.window_manager = window_manager;
  auto session = Session::start(options);
  EXPECT_TRUE(session) << session.error().message;
  return session ? std::move(session).value() : nullptr;
}

std::string value_of(const Environment& env, const std::string& name) {
  for (const auto& entry : env) {
    if (entry.rfind(name + "=", 0) == 0) {
      return entry.substr(name.size() + 1);
    }
  }
  return {};
}

TEST(SessionTest, DisplayIsFreshAndLargeEnoughForTheMainWindow) {
  auto session = start_session();
  ASSERT_TRUE(session);
  const char* outer = std::getenv("DISPLAY");
  EXPECT_NE(session->display(), outer != nullptr ? outer : "");
  auto info = session->run({"xdpyinfo"});
  ASSERT_TRUE(info) << info.error().message;
  ASSERT_TRUE(info->status.exited_with(0)) << info->err;
  EXPECT_NE(info->out.find("dimensions:    1600x1200 pixels"), std::string::npos) << info->out;
}

TEST(SessionTest, BusIsPrivateAndCanStartNoServices) {
  auto session = start_session();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->bus_address().rfind("unix:path=" + session->root().string() + "/", 0), 0u)
      << session->bus_address();
  auto names = session->run({"gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                             "--object-path", "/org/freedesktop/DBus", "--method",
                             "org.freedesktop.DBus.ListActivatableNames"});
  ASSERT_TRUE(names) << names.error().message;
  ASSERT_TRUE(names->status.exited_with(0)) << names->err;
  EXPECT_EQ(names->out, "(['org.freedesktop.DBus'],)\n");
}

TEST(SessionTest, HomeAndXdgFoldersArePrivate) {
  auto session = start_session();
  ASSERT_TRUE(session);
  const auto& env = session->env();
  EXPECT_EQ(value_of(env, "HOME"), session->home().string());
  EXPECT_TRUE(std::filesystem::is_directory(session->downloads()));
  struct stat st {};
  ASSERT_EQ(stat(value_of(env, "XDG_RUNTIME_DIR").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  for (const char* name :
       {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
    EXPECT_EQ(value_of(env, name).rfind(session->home().string() + "/", 0), 0u) << name;
  }
}

std::vector<std::filesystem::path> search_path(const Environment& env, const std::string& name) {
  std::vector<std::filesystem::path> dirs;
  std::istringstream list(value_of(env, name));
  for (std::string dir; std::getline(list, dir, ':');) {
    dirs.emplace_back(dir);
  }
  return dirs;
}

bool inside(const std::filesystem::path& dir, const std::filesystem::path& root) {
  return dir.string().rfind(root.string() + "/", 0) == 0;
}

// The system's XDG folders hold desktop entries and mimeapps.list files of whatever the machine has
// installed (a browser, a mail program); a session reaches none of them, so the answer to "which
// program opens this" is the session's own on every machine.
TEST(SessionTest, SystemXdgFoldersAreReachedOnlyThroughTheSessionsOwnFolders) {
  auto session = start_session();
  ASSERT_TRUE(session);
  const auto data_dirs = search_path(session->env(), "XDG_DATA_DIRS");
  const auto config_dirs = search_path(session->env(), "XDG_CONFIG_DIRS");
  ASSERT_FALSE(data_dirs.empty());
  ASSERT_FALSE(config_dirs.empty());
  for (const auto& dir : data_dirs) {
    EXPECT_TRUE(inside(dir, session->root())) << dir;
    EXPECT_FALSE(std::filesystem::exists(dir / "applications")) << dir;
  }
  for (const auto& dir : config_dirs) {
    EXPECT_TRUE(inside(dir, session->root())) << dir;
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << dir;
  }
}

// What GLib and GTK do read from the system data folders is still there: GSettings schemas (GLib
// ends a program that asks for a missing one), the MIME database and the icon themes.
TEST(SessionTest, SystemDataThatGtkReadsIsStillFound) {
  auto session = start_session();
  ASSERT_TRUE(session);
  auto schemas = session->run({"gsettings", "list-schemas"});
  ASSERT_TRUE(schemas) << schemas.error().message;
  EXPECT_NE(schemas->out.find("org.gtk.gtk4.Settings.FileChooser\n"), std::string::npos)
      << schemas->out << schemas->err;

  // Plain text named .pdf: only the MIME database's file-name rules make it a PDF.
  const auto file = session->root() / "scratch" / "named.pdf";
  ASSERT_TRUE(write_file(file, "not really a PDF\n"));
  auto info = session->run({"gio", "info", "-a", "standard::content-type", file.string()});
  ASSERT_TRUE(info) << info.error().message;
  EXPECT_NE(info->out.find("standard::content-type: application/pdf\n"), std::string::npos)
      << info->out << info->err;

  bool hicolor = false;
  for (const auto& dir : search_path(session->env(), "XDG_DATA_DIRS")) {
    hicolor = hicolor || std::filesystem::exists(dir / "icons" / "hicolor" / "index.theme");
  }
  EXPECT_TRUE(hicolor) << value_of(session->env(), "XDG_DATA_DIRS");
}

TEST(SessionTest, LaunchedProgramSeesOnlyTheSessionEnvironment) {
  ASSERT_EQ(setenv("VELLUMO_E2E_LEAK_MARKER", "leaked", 1), 0);
  auto session = start_session("", {"GDK_BACKEND=x11", "EXTRA=1"});
  unsetenv("VELLUMO_E2E_LEAK_MARKER");
  ASSERT_TRUE(session);
  auto process = session->launch("env", {"env"}, {"PER_LAUNCH=2"});
  ASSERT_TRUE(process) << process.error().message;
  auto status = (*process)->wait_exit(10s);
  ASSERT_TRUE(status);
  const auto out = (*process)->stdout_text();
  EXPECT_NE(out.find("DISPLAY=" + session->display() + "\n"), std::string::npos);
  EXPECT_NE(out.find("DBUS_SESSION_BUS_ADDRESS=" + session->bus_address() + "\n"),
            std::string::npos);
  EXPECT_NE(out.find("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1\n"), std::string::npos);
  EXPECT_NE(out.find("EXTRA=1\n"), std::string::npos);
  EXPECT_NE(out.find("PER_LAUNCH=2\n"), std::string::npos);
  EXPECT_EQ(out.find("VELLUMO_E2E_LEAK_MARKER"), std::string::npos);
  // An override replaces the session's entry instead of adding a second one.
  EXPECT_EQ(out.find("GDK_BACKEND="), out.rfind("GDK_BACKEND="));
  // Output lands in the artefact folder, which outlives the session.
  EXPECT_TRUE(std::filesystem::exists(session->artifacts() / "env.stdout"));
}

TEST(SessionTest, TwoSessionsShareNothing) {
  auto first = start_session(".first");
  auto second = start_session(".second");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->display(), second->display());
  EXPECT_NE(first->bus_address(), second->bus_address());
  EXPECT_NE(first->home(), second->home());
}

TEST(SessionTest, EndingTheSessionEndsEverythingItStartedAndRemovesItsFolders) {
  pid_t xvfb = 0;
  pid_t bus = 0;
  pid_t client = 0;
  pid_t helper = 0;
  std::filesystem::path root;
  std::string display;
  {
    auto session = start_session();
    ASSERT_TRUE(session);
    xvfb = session->display_server_pid();
    bus = session->bus_pid();
    root = session->root();
    display = session->display();
    // Stands in for a client that leaves a helper process of its own running.
    auto process = session->launch(
        "tree", {"sh", "-c", "sleep 300 & echo $! > \"$HOME/helper.pid\"; exec sleep 300"});
    ASSERT_TRUE(process) << process.error().message;
    client = (*process)->pid();
    const auto pid_file = session->home() / "helper.pid";
    ASSERT_TRUE(poll_until(
        [&] {
          std::ifstream in(pid_file);
          return static_cast<bool>(in >> helper);
        },
        10s));
  }
  for (pid_t pid : {xvfb, bus, client, helper}) {
    EXPECT_TRUE(poll_until([&] { return gone_or_zombie(pid); }, 5s)) << "pid " << pid << " lives";
  }
  EXPECT_FALSE(std::filesystem::exists(root));
  // Xvfb ended cleanly: its lock on the display number is gone, so the number is free again. A
  // session of a test running beside this one may already hold the number anew: then the lock is
  // that other server's.
  pid_t holder = 0;
  std::ifstream lock("/tmp/.X" + display.substr(1) + "-lock");
  EXPECT_FALSE(lock >> holder && holder == xvfb) << "the display is still locked by " << xvfb;
}

// xprop's answer for one property of the root window or of `window`; empty when it fails.
std::string property(const Session& session, const std::string& name,
                     std::optional<WindowId> window = std::nullopt) {
  std::vector<std::string> argv = {"xprop"};
  if (window) {
    argv.insert(argv.end(), {"-id", std::to_string(*window)});
  } else {
    argv.push_back("-root");
  }
  argv.push_back(name);
  auto result = session.run(argv);
  return result && result->status.exited_with(0) ? result->out : std::string();
}

// "NAME(CARDINAL) = 1, 2, 3, 4" -> {1, 2, 3, 4}
std::vector<long> cardinals(const std::string& text) {
  std::vector<long> values;
  auto at = text.find(" = ");
  if (at == std::string::npos) {
    return values;
  }
  std::istringstream in(text.substr(at + 3));
  for (std::string item; std::getline(in, item, ',');) {
    values.push_back(std::stol(item));
  }
  return values;
}

TEST(SessionTest, WithoutTheSwitchNoWindowManagerRuns) {
  auto session = start_session();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->window_manager_pid(), 0);
  auto prop = session->run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
  ASSERT_TRUE(prop) << prop.error().message;
  EXPECT_EQ(prop->out.find("window id #"), std::string::npos) << prop->out;
}

// With the switch, openbox manages the display before start() returns: the first window a test
// maps already gets a frame, and the manager ends with the session.
TEST(SessionTest, WindowManagerFramesClientWindowsAndEndsWithTheSession) {
  pid_t wm = 0;
  {
    auto session = start_session("", {}, true);
    ASSERT_TRUE(session);
    wm = session->window_manager_pid();
    ASSERT_GT(wm, 0);

    const std::string check = property(*session, "_NET_SUPPORTING_WM_CHECK");
    auto hash = check.find("window id # ");
    ASSERT_NE(hash, std::string::npos) << check;
    const WindowId check_window = std::stoul(check.substr(hash + 12), nullptr, 16);
    EXPECT_NE(property(*session, "_NET_WM_NAME", check_window).find("\"Openbox\""),
              std::string::npos);

    auto probe = session->launch("xmessage", {"xmessage", "-title", "frame probe", "framed?"});
    ASSERT_TRUE(probe) << probe.error().message;
    auto window = wait_for_window(*session, "frame probe");
    ASSERT_TRUE(window) << window.error().message;
    std::vector<long> extents;
    ASSERT_TRUE(poll_until(
        [&] {
          extents = cardinals(property(*session, "_NET_FRAME_EXTENTS", *window));
          return extents.size() == 4;
        },
        10s));
    // left, right, top, bottom: a title bar at least.
    EXPECT_GT(extents[2], 0) << "no title bar";
  }
  EXPECT_TRUE(poll_until([&] { return gone_or_zombie(wm); }, 5s)) << "openbox lives on";
}

}  // namespace
}  // namespace vellumo::e2e
