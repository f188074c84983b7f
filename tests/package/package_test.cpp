// The Debian package of the client, as a user installs it: CPack builds it from this tree, it is
// unpacked into a scratch root (as dpkg would lay it out under /), Debian's and the desktop's
// validators check it, and the client installed there starts and shows the demo dashboard.

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "demo_service.h"
#include "harness/deadline.h"
#include "harness/gtest_support.h"
#include "harness/process.h"
#include "harness/screenshot.h"
#include "harness/session.h"
#include "harness/temp_dir.h"
#include "harness/x11_tools.h"
#include "pages.h"

namespace vellumo::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kIconSizes[] = {VELLUMO_ICON_SIZES};
const std::string kAppId = VELLUMO_APP_ID;

Environment tool_env() {
  const char* path = std::getenv("PATH");
  return {std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"), "LANG=C.UTF-8",
          "HOME=/nonexistent"};
}

// The package, built once for every case below; an error message instead when it could not be.
struct Built {
  std::optional<TempDir> scratch;
  fs::path deb;
  fs::path root;  // the package's files unpacked, as under /
  std::string error;
};

Built& built() {
  static Built b = [] {
    Built out;
    auto scratch = TempDir::create("vellumo-package");
    if (!scratch) {
      out.error = scratch.error().message;
      return out;
    }
    out.scratch.emplace(std::move(scratch).value());
    const fs::path dir = out.scratch->path();
    fs::create_directories(dir / "tmp");
    // CPack installs the build tree's install rules into a staging folder and packs that; its
    // folder is given, so nothing lands in the build tree.
    auto cpack =
        run_command({"cpack", "--config", VELLUMO_CPACK_CONFIG, "-B", (dir / "out").string()},
                    tool_env(), dir / "tmp", 300s);
    if (!cpack || !cpack->status.exited_with(0)) {
      out.error = "cpack failed: " + (cpack ? cpack->out + cpack->err : cpack.error().message);
      return out;
    }
    for (const auto& entry : fs::directory_iterator(dir / "out")) {
      if (entry.path().extension() == ".deb")
        out.deb = entry.path();
    }
    if (out.deb.empty()) {
      out.error = "cpack made no .deb: " + cpack->out;
      return out;
    }
    out.root = dir / "root";
    auto unpacked = run_command({"dpkg-deb", "-x", out.deb.string(), out.root.string()}, tool_env(),
                                dir / "tmp", 60s);
    if (!unpacked || !unpacked->status.exited_with(0)) {
      out.error = "dpkg-deb -x failed: " + (unpacked ? unpacked->err : unpacked.error().message);
      return out;
    }
    return out;
  }();
  return b;
}

CommandResult tool(const std::vector<std::string>& argv, std::chrono::milliseconds timeout = 60s) {
  auto r = run_command(argv, tool_env(), built().scratch->path() / "tmp", timeout);
  if (!r) {
    ADD_FAILURE() << join_argv(argv) << ": " << r.error().message;
    return {};
  }
  return *r;
}

class Package : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(built().error.empty()) << built().error; }
};

TEST_F(Package, HoldsTheClientItsDesktopEntryMetainfoAndIcons) {
  auto contents = tool({"dpkg-deb", "-c", built().deb.string()});
  std::cout << "package: " << built().deb.filename().string() << "\n" << contents.out;

  std::vector<fs::path> expected = {
      "usr/bin/" VELLUMO_EXECUTABLE,
      "usr/libexec/vellumo-desktop/" VELLUMO_EXECUTABLE "-client",
      "usr/share/applications/" + kAppId + ".desktop",
      "usr/share/metainfo/" + kAppId + ".metainfo.xml",
      "usr/share/man/man1/" VELLUMO_EXECUTABLE ".1.gz",
      "usr/share/doc/" VELLUMO_PACKAGE_NAME "/copyright",
      "usr/share/doc/" VELLUMO_PACKAGE_NAME "/changelog.gz",
  };
  for (int size : kIconSizes) {
    const std::string dim = std::to_string(size) + "x" + std::to_string(size);
    expected.push_back("usr/share/icons/hicolor/" + dim + "/apps/" + kAppId + ".png");
  }
  for (const fs::path& file : expected)
    EXPECT_TRUE(fs::is_regular_file(built().root / file)) << file;

  const fs::path client = built().root / "usr/bin" / VELLUMO_EXECUTABLE;
  struct stat st {};
  ASSERT_EQ(::stat(client.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);

  // Each icon is a square PNG of the size its folder names.
  for (int size : kIconSizes) {
    const std::string dim = std::to_string(size) + "x" + std::to_string(size);
    auto image =
        load_png(built().root / "usr/share/icons/hicolor" / dim / "apps" / (kAppId + ".png"));
    ASSERT_TRUE(image) << dim << ": " << image.error().message;
    EXPECT_EQ(image->width, size);
    EXPECT_EQ(image->height, size);
  }
}

TEST_F(Package, DependsOnTheLibrariesTheClientLinksAndTheEglDriver) {
  auto control = tool({"dpkg-deb", "-f", built().deb.string(), "Package", "Version", "Depends"});
  std::cout << control.out;
  EXPECT_NE(control.out.find("Package: " VELLUMO_PACKAGE_NAME "\n"), std::string::npos);
  const auto depends_at = control.out.find("Depends: ");
  ASSERT_NE(depends_at, std::string::npos) << control.out;
  // The package names of the Depends line, without versions.
  std::vector<std::string> names;
  std::istringstream entries(control.out.substr(depends_at + 9));
  std::string entry;
  while (std::getline(entries, entry, ',')) {
    std::istringstream words(entry);
    std::string name;
    words >> name;
    names.push_back(name);
  }
  // What dpkg-shlibdeps finds in the binary, and the driver the engine loads at run time.
  for (const char* package : {VELLUMO_TOOLKIT_PACKAGES, "libglib2.0-0", "libsoup-3.0-0", "libicu72",
                              "libbrotli1", "libstdc++6", "libc6", "libgl1-mesa-dri"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), package), names.end())
        << package << " missing from " << control.out.substr(depends_at);
  }
}

TEST_F(Package, RecommendsTheGermanDictionary) {
  // Without it the service's own language is not spell-checked.
  auto control = tool({"dpkg-deb", "-f", built().deb.string(), "Recommends"});
  EXPECT_NE(control.out.find("hunspell-de-de"), std::string::npos) << control.out << control.err;
}

TEST_F(Package, DesktopEntryAndMetainfoValidate) {
  const fs::path entry = built().root / "usr/share/applications" / (kAppId + ".desktop");
  auto desktop = tool({"desktop-file-validate", entry.string()});
  EXPECT_TRUE(desktop.status.exited_with(0)) << desktop.out << desktop.err;
  EXPECT_EQ(desktop.out + desktop.err, "");

  const fs::path metainfo = built().root / "usr/share/metainfo" / (kAppId + ".metainfo.xml");
  auto appstream = tool({"appstreamcli", "validate", "--no-net", metainfo.string()});
  EXPECT_TRUE(appstream.status.exited_with(0)) << appstream.out << appstream.err;
}

// Tags left on purpose, with the reason; any other error or warning fails. None today: a tag that
// has to stay goes here, and only with the reason it cannot be fixed.
struct LeftTag {
  const char* tag;
  const char* why;
};
constexpr std::array<LeftTag, 0> kLeftTags = {};

TEST_F(Package, LintianReportsNothingButTheTagsLeftOnPurpose) {
  auto lintian = tool({"lintian", "--no-cfg", built().deb.string()}, 300s);
  std::cout << "lintian:\n" << lintian.out << lintian.err;
  // 0: nothing of error level; 2: tags of error level. 1 is lintian itself failing.
  ASSERT_TRUE(lintian.status.exited_with(0) || lintian.status.exited_with(2))
      << describe(lintian.status) << lintian.err;
  std::istringstream lines(lintian.out);
  std::string line;
  while (std::getline(lines, line)) {
    // "E: PACKAGE: TAG details"
    if (!(line.starts_with("E: ") || line.starts_with("W: ")))
      continue;
    std::istringstream words(line);
    std::string level, package, tag;
    words >> level >> package >> tag;
    bool left = false;
    for (const LeftTag& t : kLeftTags)
      left = left || tag == t.tag;
    EXPECT_TRUE(left) << line;
  }
}

TEST_F(Package, InstalledClientShowsTheDashboard) {
  demo::ServiceOptions options;
  options.port = VELLUMO_PACKAGE_PORT;
  auto service = demo::DemoService::start(options);
  ASSERT_TRUE(service) << "demo service on port " << VELLUMO_PACKAGE_PORT
                       << " (the port the packaged client was built for): "
                       << service.error().message;
  SessionOptions session_options;
  session_options.name = current_test_name();
  auto session = Session::start(session_options);
  ASSERT_TRUE(session) << session.error().message;

  const fs::path client = built().root / "usr/bin" / VELLUMO_EXECUTABLE;
  auto launched = (*session)->launch("client", {client.string()});
  ASSERT_TRUE(launched) << launched.error().message;
  auto window = wait_for_window(**session, "Vellumo", 30s);
  ASSERT_TRUE(window) << window.error().message << "; stderr:\n" << (*launched)->stderr_text();
  ASSERT_TRUE((*service)->wait_for_request("GET", demo::paths::kDashboard, 20s));

  const Rgb band{demo::colours::kDashboard.r, demo::colours::kDashboard.g,
                 demo::colours::kDashboard.b};
  double seen = 0;
  EXPECT_TRUE(poll_until(
      [&] {
        auto image = capture_window(**session, *window, "installed-dashboard");
        if (!image)
          return false;
        // The page's band starts below whatever the window shows above the web view (the menu
        // bar): its first full-width row, then the band's whole height from there.
        int top = 0;
        while (top < 200 && top < image->height &&
               fraction_near(*image, band, 6, Rect{0, top, image->width, 1}) < 0.95) {
          ++top;
        }
        seen =
            fraction_near(*image, band, 6, Rect{0, top, image->width, demo::layout::kBandHeight});
        return seen > 0.95;
      },
      20s, 250ms))
      << "the dashboard's band covers " << seen << " of the top of the window";
  std::istringstream lines((*launched)->stderr_text());
  std::string line;
  while (std::getline(lines, line))
    EXPECT_NE(line.rfind("Error: ", 0), 0u) << "client reported: " << line;
}

// The desktop starts an application by its id: the launcher looks for the desktop entry named
// "<id>.desktop" in the data folders and runs its Exec line. Both GTK generations' launchers, as
// users type them; the installed client has to come up from that alone.
struct LauncherCase {
  const char* name;
  const char* program;
  friend void PrintTo(const LauncherCase& c, std::ostream* os) { *os << c.name; }
};

class LaunchById : public Package, public ::testing::WithParamInterface<LauncherCase> {};

TEST_P(LaunchById, StartsTheInstalledClient) {
  demo::ServiceOptions options;
  options.port = VELLUMO_PACKAGE_PORT;
  auto service = demo::DemoService::start(options);
  ASSERT_TRUE(service) << "demo service on port " << VELLUMO_PACKAGE_PORT << ": "
                       << service.error().message;
  SessionOptions session_options;
  session_options.name = current_test_name();
  auto session = Session::start(session_options);
  ASSERT_TRUE(session) << session.error().message;

  // The scratch root stands in for /usr: its share folder first among the system data folders, its
  // bin folder first on PATH, for the entry's Exec line names the program without a folder.
  std::string data_dirs = (built().root / "usr/share").string();
  std::string path = (built().root / "usr/bin").string();
  for (const std::string& entry : (*session)->env()) {
    if (entry.starts_with("XDG_DATA_DIRS="))
      data_dirs += ":" + entry.substr(14);
    if (entry.starts_with("PATH="))
      path += ":" + entry.substr(5);
  }
  auto launcher = (*session)->launch("launcher", {GetParam().program, kAppId},
                                     {"XDG_DATA_DIRS=" + data_dirs, "PATH=" + path});
  ASSERT_TRUE(launcher) << launcher.error().message;
  auto launched = (*launcher)->wait_exit(20s);
  ASSERT_TRUE(launched) << GetParam().program << " still runs";
  ASSERT_TRUE(launched->exited_with(0))
      << GetParam().program << " " << kAppId << ": " << describe(*launched) << "\n"
      << (*launcher)->stderr_text();

  auto window = wait_for_window(**session, "Vellumo", 30s);
  ASSERT_TRUE(window) << window.error().message;
  EXPECT_TRUE((*service)->wait_for_request("GET", demo::paths::kDashboard, 20s));
}

INSTANTIATE_TEST_SUITE_P(Launchers, LaunchById,
                         ::testing::Values(LauncherCase{"Gtk3Launcher", "gtk-launch"},
                                           LauncherCase{"Gtk4Launcher", "gtk4-launch"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumo::e2e
