// Website data of the client's own, kept across runs as a browser keeps it in owner-only folders,
// or in memory for the run where HOME and the XDG folders give no usable place; and the end of the
// program when the session or a terminal asks it to stop. Observed from outside: the cookies the
// service receives after a restart with the same HOME, the folders in that HOME and their modes,
// standard error, the exit status, the processes left in the client's process group.

#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "core/config/config_values.h"
#include "harness/deadline.h"
#include "harness/gtest_support.h"
#include "harness/process_stats.h"
#include "sessions.h"

namespace vellumo::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kExitDeadline = 10s;
// Web content and network processes notice the end of the client on their own, a little later.
constexpr auto kEngineEndDeadline = 10s;

std::string environment_value(const Session& session, const std::string& name) {
  for (const std::string& entry : session.env()) {
    if (entry.starts_with(name + "="))
      return entry.substr(name.size() + 1);
  }
  return {};
}

class WebsiteDataTest : public ClientTest {
 protected:
  // The Cookie header of the first GET /dashboard at or after request index `from`.
  std::optional<std::string> dashboard_cookies(std::size_t from) {
    if (!service_->wait_for_request("GET", demo::paths::kDashboard, kPageTimeout, from))
      return std::nullopt;
    const auto requests = service_->requests();
    for (std::size_t i = from; i < requests.size(); ++i) {
      if (requests[i].method == "GET" && requests[i].path == demo::paths::kDashboard) {
        auto it = requests[i].headers.find("cookie");
        return it == requests[i].headers.end() ? std::string() : it->second;
      }
    }
    return std::nullopt;
  }

  // The website data folders exist under the application's own name, owner-only, the cookie store
  // in them (once there is one) too, and no folder of the engine's default session, which every
  // program on the engine shares, does.
  void expect_own_folders_only() {
    ASSERT_FALSE(data_home().empty());
    ASSERT_FALSE(cache_home().empty());
    for (const fs::path& folder :
         {data_home() / application_id(), cache_home() / application_id()}) {
      struct stat st {};
      ASSERT_EQ(::lstat(folder.c_str(), &st), 0) << folder << ": " << strerror(errno);
      EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
      EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
    }
    const fs::path cookies = data_home() / application_id() / "cookies.sqlite";
    struct stat st {};
    if (::lstat(cookies.c_str(), &st) == 0) {
      EXPECT_EQ(st.st_mode & 07777, 0600u) << cookies;
    }
    // The engine names its default folders after itself ("webkitgtk", "webkitgtk-6.0").
    for (const fs::path& base : {data_home(), cache_home()}) {
      for (const auto& entry : fs::directory_iterator(base))
        EXPECT_EQ(entry.path().filename().string().find("webkit"), std::string::npos)
            << entry.path();
    }
  }
  fs::path data_home() const { return environment_value(*session_, "XDG_DATA_HOME"); }
  fs::path cache_home() const { return environment_value(*session_, "XDG_CACHE_HOME"); }

  // Ends the client with `signum` sent to it alone (not its group), as a desktop session or a
  // terminal does, and expects the program's own end: status 0 within the deadline.
  void end_with(int signum) {
    ASSERT_EQ(::kill(client_->pid(), signum), 0) << strerror(errno);
    auto status = client_->wait_exit(kExitDeadline);
    ASSERT_TRUE(status) << "the client still runs " << kExitDeadline.count() << " s after "
                        << strsignal(signum);
    EXPECT_TRUE(status->exited_with(0)) << describe(*status);
  }
};

// How a run of the client ends before the next start: through the quit command's key, or by the
// session's SIGTERM.
struct EndingCase {
  const char* name;
  bool quit_command;
  friend void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }
};

class SignInAcrossARestart : public WebsiteDataTest,
                             public ::testing::WithParamInterface<EndingCase> {
 protected:
  void end_the_run() {
    if (!GetParam().quit_command) {
      end_with(SIGTERM);
      return;
    }
    ASSERT_TRUE(press_keys(*session_, window_, {"ctrl+q"}));
    auto status = client_->wait_exit(kExitDeadline);
    ASSERT_TRUE(status) << "the client still runs " << kExitDeadline.count() << " s after Ctrl+Q";
    EXPECT_TRUE(status->exited_with(0)) << describe(*status);
  }
};

// The sign-in cookie lasts a day and the visit cookie only for one browser session: after the end
// of the run right behind the sign-in and a new start, the first only comes back, from the folders
// of this application's own name.
TEST_P(SignInAcrossARestart, TheSignInCookieSurvivesAndTheSessionCookieDoesNot) {
  // The client opens the dashboard; the sign-in page is reached through the service's own answer.
  service_->set_redirect_override(std::string(demo::paths::kDashboard), 303,
                                  std::string(demo::paths::kLogin));
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_TRUE(wait_for_page(demo::colours::kLogin, "login"));
  service_->clear_overrides();
  const std::size_t before_sign_in = service_->requests().size();
  ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kLogin, demo::login_page::kSubmit));
  ASSERT_TRUE(
      service_->wait_for_request("POST", demo::paths::kLogin, kPageTimeout, before_sign_in));

  // The dashboard after the sign-in carries both cookies: this is the run that set them.
  auto first = dashboard_cookies(before_sign_in);
  ASSERT_TRUE(first) << "no dashboard after the sign-in";
  const auto token = demo::cookie_value(*first, demo::kSessionCookie);
  ASSERT_TRUE(token) << "Cookie: " << *first;
  EXPECT_EQ(demo::cookie_value(*first, demo::kVisitCookie), token) << "Cookie: " << *first;

  // Right after the cookie arrived, before anything else could write it out at leisure.
  ASSERT_NO_FATAL_FAILURE(end_the_run());

  const std::size_t before_restart = service_->requests().size();
  ASSERT_NO_FATAL_FAILURE(launch_client());
  auto again = dashboard_cookies(before_restart);
  ASSERT_TRUE(again) << "the restarted client asked for no dashboard";
  EXPECT_EQ(demo::cookie_value(*again, demo::kSessionCookie), token) << "Cookie: " << *again;
  EXPECT_EQ(demo::cookie_value(*again, demo::kVisitCookie), std::nullopt) << "Cookie: " << *again;
  EXPECT_TRUE(wait_for_page(demo::colours::kDashboard, "dashboard-after-restart"));

  ASSERT_NO_FATAL_FAILURE(expect_own_folders_only());
  EXPECT_TRUE(fs::exists(data_home() / application_id() / "cookies.sqlite"));
}

INSTANTIATE_TEST_SUITE_P(Endings, SignInAcrossARestart,
                         ::testing::Values(EndingCase{"QuitCommand", true},
                                           EndingCase{"SIGTERM", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a page keeps in local storage is there on the next run, after a SIGTERM right behind the
// write, and it is kept in this application's folders, not in those of the engine's default
// session (which any other program on the engine shares).
TEST_F(WebsiteDataTest, LocalStorageSurvivesASigtermAndARestart) {
  service_->set_redirect_override(std::string(demo::paths::kDashboard), 303,
                                  std::string(demo::paths::kStorage));
  ASSERT_NO_FATAL_FAILURE(launch_client());
  EXPECT_EQ(wait_for_report(std::string(demo::report_kinds::kStorage), 0, nullptr), "none");
  ASSERT_NO_FATAL_FAILURE(end_with(SIGTERM));

  const std::size_t before_restart = service_->requests().size();
  ASSERT_NO_FATAL_FAILURE(launch_client());
  EXPECT_EQ(wait_for_report(std::string(demo::report_kinds::kStorage), before_restart, nullptr),
            std::string(demo::report_kinds::kStoredValue));
  ASSERT_NO_FATAL_FAILURE(expect_own_folders_only());
}

// Folders left readable by others (made by hand, by a copy, by an older client) are owner-only
// after the next start, and so is the cookie store that holds the sign-in.
TEST_F(WebsiteDataTest, ExistingFoldersAndTheCookieStoreBecomeOwnerOnly) {
  const fs::path data = data_home() / application_id();
  const fs::path cache = cache_home() / application_id();
  fs::create_directories(data);
  fs::create_directories(cache);
  ASSERT_TRUE(write_file(data / "cookies.sqlite", ""));
  ASSERT_EQ(::chmod(data.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(cache.c_str(), 0777), 0);
  ASSERT_EQ(::chmod((data / "cookies.sqlite").c_str(), 0644), 0);
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_TRUE(wait_for_page(demo::colours::kDashboard, "dashboard"));
  ASSERT_NO_FATAL_FAILURE(expect_own_folders_only());
  EXPECT_TRUE(fs::exists(data / "cookies.sqlite"));
}

// The windows carry the application id as their X11 class, the name the desktop entry has, so
// that a desktop groups them under the launcher's icon.
TEST_F(WebsiteDataTest, WindowsCarryTheApplicationIdAsTheirClass) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  auto xprop = session_->run({"xprop", "-id", std::to_string(window_), "WM_CLASS"});
  ASSERT_TRUE(xprop) << xprop.error().message;
  ASSERT_TRUE(xprop->status.exited_with(0)) << xprop->err;
  std::string quoted = "\"";
  quoted += application_id();
  quoted += '"';
  EXPECT_NE(xprop->out.find(quoted), std::string::npos) << xprop->out;
}

// ---- where website data can be kept ----

constexpr std::string_view kInMemoryLine = "Vellumo keeps website data in memory for this run: ";

struct StartCase {
  const char* name;
  // Changes to the session's environment; "NAME" alone removes NAME.
  Environment env = {};
  // The application's data folder exists before the start and belongs to another user.
  bool data_folder_of_another_user = false;
  // The client does not start: one "Error: " line and status 1.
  bool refuses = false;
  // The start of its one standard-error line, or "" for none.
  std::string line = {};
  // Website data lands in the session's data folder; otherwise nowhere below the session.
  bool keeps_data = true;
  friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
};

class StartWhereWebsiteDataGoes : public WebsiteDataTest,
                                  public ::testing::WithParamInterface<StartCase> {
 protected:
  void configure_session(SessionOptions& options) override { options.extra_env = GetParam().env; }

  // Every folder named by the application id below the session, wherever a relative base put it.
  // Folders named for the application anywhere in the session but for the runtime folder, where
  // the single-instance claim lives whatever becomes of website data.
  std::vector<fs::path> own_folders() const {
    const fs::path runtime = environment_value(*session_, "XDG_RUNTIME_DIR");
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(session_->root(), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->path().filename() == application_id() && it->path().parent_path() != runtime)
        out.push_back(it->path());
    }
    return out;
  }
};

// A home or XDG folder that is relative or unusable does not stop the client: XDG values that are
// not absolute are ignored, and without any absolute folder the run keeps its website data in
// memory and says so once. Only a folder of another user's stops the start.
TEST_P(StartWhereWebsiteDataGoes, StartsAndKeepsDataWhereItMay) {
  const StartCase& c = GetParam();
  // The session's data home, also the default below its home folder.
  const fs::path data_folder = session_->home() / ".local" / "share" / application_id();
  for (const std::string& change : c.env) {
    if (change.find('=') == std::string::npos) {
      EXPECT_TRUE(std::none_of(session_->env().begin(), session_->env().end(),
                               [&](const std::string& e) { return e.starts_with(change + "="); }))
          << change << " is still set";
    }
  }
  if (c.data_folder_of_another_user) {
    ASSERT_EQ(::geteuid(), 0u) << "giving a folder to another user needs root";
    fs::create_directories(data_folder);
    ASSERT_EQ(::chown(data_folder.c_str(), 65534, 65534), 0) << strerror(errno);
  }
  if (c.refuses) {
    auto client = session_->launch("client", {VELLUMO_E2E_CLIENT});
    ASSERT_TRUE(client) << client.error().message;
    auto exit = (*client)->wait_exit(30s);
    ASSERT_TRUE(exit) << "the client did not end";
    EXPECT_TRUE(exit->exited_with(1)) << describe(*exit);
    const std::string err = (*client)->stderr_text();
    EXPECT_EQ(err.rfind("Error: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(fs::is_empty(data_folder));
    return;
  }
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_TRUE(wait_for_page(demo::colours::kDashboard, "dashboard"));
  const std::string err = client_stderr();
  if (c.line.empty()) {
    EXPECT_EQ(err, "");
  } else {
    EXPECT_EQ(err.rfind(c.line, 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  const std::vector<fs::path> folders = own_folders();
  if (c.keeps_data) {
    EXPECT_TRUE(fs::is_directory(data_folder)) << data_folder;
  } else {
    EXPECT_TRUE(folders.empty()) << folders.front();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Environments, StartWhereWebsiteDataGoes,
    ::testing::Values(StartCase{.name = "RelativeHomeWithoutXdgFolders",
                                .env = {"HOME=relative/home", "XDG_DATA_HOME", "XDG_CACHE_HOME"},
                                .line = std::string(kInMemoryLine) +
                                        "the home folder is not an absolute path: relative/home\n",
                                .keeps_data = false},
                      StartCase{.name = "RelativeXdgDataHome",
                                .env = {"XDG_DATA_HOME=relative/share"}},
                      StartCase{.name = "XdgDataHomeBelowAFile",
                                .env = {"XDG_DATA_HOME=/dev/null/share"},
                                .line = std::string(kInMemoryLine) + "cannot use /dev/null/share/",
                                .keeps_data = false},
                      StartCase{.name = "EmptyHome", .env = {"HOME="}},
                      StartCase{.name = "NoHome", .env = {"HOME"}},
                      StartCase{.name = "DataFolderOfAnotherUser",
                                .data_folder_of_another_user = true,
                                .refuses = true}),
    [](const auto& info) { return std::string(info.param.name); });

class WithoutAnAbsoluteHome : public WebsiteDataTest {
 protected:
  void configure_session(SessionOptions& options) override {
    options.extra_env = {"HOME=relative/home", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
  }
};

// Without an absolute home folder the downloads have no folder either: a download is refused with
// its own line, after the one about website data, while the client goes on.
TEST_F(WithoutAnAbsoluteHome, ADownloadSaysThereIsNoDownloadsFolder) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kDashboard, demo::dashboard_page::kDownloads));
  ASSERT_TRUE(wait_for_page(demo::colours::kDownloads, "downloads"));
  ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kDownloads, demo::downloads_page::kNotesTxt));
  const std::string no_folder = "Vellumo could not find the Downloads folder.\n";
  EXPECT_TRUE(poll_until([&] { return client_stderr().ends_with(no_folder); }, kPageTimeout, 100ms))
      << client_stderr();
  EXPECT_EQ(client_stderr(), std::string(kInMemoryLine) +
                                 "the home folder is not an absolute path: relative/home\n" +
                                 no_folder);
  EXPECT_TRUE(fs::is_empty(session_->downloads()));
}

struct SignalCase {
  const char* name;
  int signum;
  friend void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }
};

class EndOnSignal : public WebsiteDataTest, public ::testing::WithParamInterface<SignalCase> {};

// Each signal ends the program through its own exit path (status 0, not death by the signal), and
// the engine's processes go with it, without being sent anything themselves.
TEST_P(EndOnSignal, ExitsWithStatus0AndLeavesNoEngineProcess) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_TRUE(wait_for_page(demo::colours::kDashboard, "dashboard"));
  const pid_t group = client_->pid();
  // The client and at least its web content and network processes; else the check below says
  // nothing.
  ASSERT_GE(processes_in_group(group).size(), 3u);
  ASSERT_NO_FATAL_FAILURE(end_with(GetParam().signum));
  std::size_t left = 0;
  EXPECT_TRUE(poll_until(
      [&] {
        left = processes_in_group(group).size();
        return left == 0;
      },
      kEngineEndDeadline, 100ms))
      << left << " processes of the client still run " << kEngineEndDeadline.count() << " s later";
}

INSTANTIATE_TEST_SUITE_P(Signals, EndOnSignal,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM},
                                           SignalCase{"SIGINT", SIGINT},
                                           SignalCase{"SIGHUP", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumo::e2e
