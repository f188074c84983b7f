// Downloads seen from outside: files land in $HOME/Downloads under the server's name or a numbered
// variant, byte for byte; a user's files there are never changed; nothing shows under a file's
// name before it is whole; a download that breaks off costs one line and leaves nothing, and one
// cut off by a hard kill leaves nothing after the next start; files of other sites, blob: and
// data: downloads leave no file and no output; without a usable HOME nothing is written.

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "downloads.h"
#include "harness/deadline.h"
#include "harness/process_stats.h"

namespace vellumo::demo {
// Case names in test output instead of bytes.
inline void PrintTo(const DownloadFile& file, std::ostream* os) {
  *os << file.path;
}
}  // namespace vellumo::demo

namespace vellumo::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kDownloadTimeout = 30s;
// Long enough for a download that was going to be written to show up: the small files of the demo
// service land well within a second on the test machines.
constexpr auto kQuiet = 3s;

constexpr std::string_view kFailureLine = "Vellumo could not complete a download.\n";
constexpr std::string_view kNoFolderLine = "Vellumo could not find the Downloads folder.\n";

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Every entry of a folder (recursively) with its content; links by their target.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    std::string key = fs::relative(p, folder).string();
    if (it->is_symlink())
      out[key] = "-> " + fs::read_symlink(p).string();
    else if (it->is_regular_file())
      out[key] = read_file(p);
    else
      out[key] = "<dir>";
  }
  return out;
}

// The entries of `folder` a user sees without asking for hidden ones.
std::map<std::string, std::string> visible(const std::map<std::string, std::string>& entries) {
  std::map<std::string, std::string> out;
  for (const auto& [name, content] : entries) {
    if (!name.starts_with("."))
      out[name] = content;
  }
  return out;
}

std::size_t count_of(const std::string& text, std::string_view line) {
  std::size_t n = 0;
  for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
    ++n;
  return n;
}

class DownloadsTest : public ClientTest {
 protected:
  void open_downloads_page() {
    ASSERT_NO_FATAL_FAILURE(launch_client());
    ASSERT_NO_FATAL_FAILURE(
        click_block(demo::colours::kDashboard, demo::dashboard_page::kDownloads));
    auto top = wait_for_page(demo::colours::kDownloads, "downloads");
    ASSERT_TRUE(top) << top.error().message;
  }

  void click_download(demo::Block block) {
    ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kDownloads, block));
  }

  fs::path downloads() const { return session_->downloads(); }

  // For failure messages: what the service was asked for, in order.
  std::string requested_paths() const {
    std::string out;
    for (const auto& r : service_->requests())
      out += r.method + " " + r.path + "\n";
    return out;
  }

  // Waits until `name` holds exactly `content` and the engine's partial file is gone.
  bool wait_for_file(const std::string& name, std::string_view content,
                     std::chrono::milliseconds timeout = kDownloadTimeout) {
    const fs::path p = downloads() / name;
    return poll_until(
        [&] {
          std::error_code ec;
          return fs::file_size(p, ec) == content.size() && !ec &&
                 !fs::exists(p.string() + ".wkdownload") && read_file(p) == content;
        },
        timeout, 100ms);
  }
};

// ---- files that land ----

class Lands : public DownloadsTest, public ::testing::WithParamInterface<demo::DownloadFile> {};

TEST_P(Lands, UnderTheServersNameByteForByte) {
  const demo::DownloadFile& file = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_downloads_page());
  const std::map<std::string_view, demo::Block> blocks{
      {demo::paths::kReportPdf, demo::downloads_page::kReportPdf},
      {demo::paths::kNotesTxt, demo::downloads_page::kNotesTxt},
      {demo::paths::kUmlautFile, demo::downloads_page::kUmlautFile},
      {demo::paths::kHostileFile, demo::downloads_page::kHostileFile},
      {demo::paths::kNamelessFile, demo::downloads_page::kNamelessFile},
      {demo::paths::kDotsFile, demo::downloads_page::kDotsFile},
      {demo::paths::kLongNameFile, demo::downloads_page::kLongNameFile}};
  ASSERT_TRUE(blocks.count(file.path)) << file.path;
  const auto home_before = snapshot(session_->home());
  ASSERT_NO_FATAL_FAILURE(click_download(blocks.at(file.path)));
  EXPECT_TRUE(wait_for_file(std::string(file.expected_name), file.body))
      << "Downloads holds: " << ::testing::PrintToString(snapshot(downloads()))
      << "\nthe service saw:\n"
      << requested_paths();
  (void)wait_for_page(demo::colours::kDownloads, "after", 1s);
  // Nothing else was written: not beside the file, nor anywhere else under HOME.
  auto home_after = snapshot(session_->home());
  std::map<std::string, std::string> added;
  for (const auto& [name, content] : home_after) {
    if (!home_before.count(name) && name.rfind(".", 0) != 0)
      added[name] = content;
  }
  EXPECT_EQ(added, (std::map<std::string, std::string>{
                       {"Downloads/" + std::string(file.expected_name), std::string(file.body)}}));
  EXPECT_EQ(client_stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Files, Lands, ::testing::ValuesIn(demo::download_files()),
                         [](const auto& info) {
                           std::string name(info.param.path.substr(info.param.path.rfind('/') + 1));
                           for (char& c : name)
                             c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST_F(DownloadsTest, ATakenNameGetsTheNextNumberAndTheUsersFileStays) {
  write_file(downloads() / "report.pdf", "the user's own report");
  write_file(downloads() / "report (2).pdf", "another file of the user");
  const auto before = snapshot(downloads());
  ASSERT_NO_FATAL_FAILURE(open_downloads_page());
  ASSERT_NO_FATAL_FAILURE(click_download(demo::downloads_page::kReportPdf));
  ASSERT_TRUE(wait_for_file("report (1).pdf", demo::find_download(demo::paths::kReportPdf)->body));
  ASSERT_NO_FATAL_FAILURE(click_download(demo::downloads_page::kReportPdf));
  ASSERT_TRUE(wait_for_file("report (3).pdf", demo::find_download(demo::paths::kReportPdf)->body));
  auto after = snapshot(downloads());
  for (const auto& [name, content] : before)
    EXPECT_EQ(after[name], content) << name;
  EXPECT_EQ(after.size(), before.size() + 2) << ::testing::PrintToString(after);
  EXPECT_EQ(client_stderr(), "");
}

TEST_F(DownloadsTest, TwoRunningDownloadsOfOneNameGetTwoNames) {
  ASSERT_NO_FATAL_FAILURE(open_downloads_page());
  ASSERT_NO_FATAL_FAILURE(click_download(demo::downloads_page::kStalledFile));
  // The first one has its destination (and its name) once its first part has arrived; its rest
  // comes seconds later.
  ASSERT_TRUE(poll_until([&] { return !snapshot(downloads()).empty(); }, 10s));
  ASSERT_NO_FATAL_FAILURE(click_download(demo::downloads_page::kStalledFile));
  const std::string body = demo::stalled_file_head() + std::string(demo::kStalledFileTail);
  EXPECT_TRUE(wait_for_file("stalled.txt", body));
  EXPECT_TRUE(wait_for_file("stalled (1).txt", body));
  EXPECT_EQ(snapshot(downloads()).size(), 2u) << ::testing::PrintToString(snapshot(downloads()));
  EXPECT_EQ(client_stderr(), "");
}

// A large file lands intact. Prints its throughput against curl fetching the same file to the
// same disk in the same run, as a ratio; the figure is for the record, not a pass mark.
TEST_F(DownloadsTest, ALargeFileLandsIntact) {
  constexpr std::size_t kMiB = 200;
  ASSERT_NO_FATAL_FAILURE(open_downloads_page());
  const fs::path file = downloads() / std::string(demo::kLargeFileName);
  const auto started = Clock::now();
  ASSERT_NO_FATAL_FAILURE(click_download(demo::downloads_page::kLargeFile));
  ASSERT_TRUE(poll_until(
      [&] {
        std::error_code ec;
        return fs::file_size(file, ec) == kMiB << 20 && !ec &&
               !fs::exists(file.string() + ".wkdownload");
      },
      120s, 20ms))
      << ::testing::PrintToString(fs::exists(file) ? fs::file_size(file) : 0);
  const auto client_time = Clock::now() - started;
  const std::string block = demo::large_file_block();
  {
    std::ifstream in(file, std::ios::binary);
    std::string chunk(block.size(), '\0');
    for (std::size_t i = 0; i < kMiB; ++i) {
      in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      ASSERT_TRUE(in && chunk == block) << "MiB " << i << " differs";
    }
  }
  EXPECT_EQ(client_stderr(), "");

  const fs::path copy = session_->root() / "curl-large.bin";
  const auto curl_started = Clock::now();
  auto curl = session_->run(
      {"curl", "-sS", "-o", copy.string(),
       service_->origin() + std::string(demo::paths::kLargeFile) + "?mb=" + std::to_string(kMiB)},
      120s);
  const auto curl_time = Clock::now() - curl_started;
  std::error_code size_error;
  if (!curl || !curl->status.exited_with(0) || fs::file_size(copy, size_error) != kMiB << 20) {
    GTEST_SKIP() << "curl could not fetch the file; no figure";
  }
  using Seconds = std::chrono::duration<double>;
  const double client_s = Seconds(client_time).count();
  const double curl_s = Seconds(curl_time).count();
  std::cout << "throughput of " << kMiB << " MiB: client " << kMiB / client_s << " MiB/s ("
            << client_s << " s from the click), curl " << kMiB / curl_s << " MiB/s (" << curl_s
            << " s); client/curl = " << (kMiB / client_s) / (kMiB / curl_s) << "\n";
}

// ---- a download that breaks off ----

TEST_F(DownloadsTest, ABrokenDownloadCostsOneLineAndLeavesEveryFileAsItWas) {
  write_file(downloads() / "broken.txt", "the user's broken.txt");
  write_file(downloads() / "keep.txt", "unrelated");
  const auto before = snapshot(downloads());
  ASSERT_NO_FATAL_FAILURE(open_downloads_page());

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_NO_FATAL_FAILURE(click_download(demo::downloads_page::kBrokenFile));
    // While it runs, it writes where the user does not look: nothing under the name.
    EXPECT_TRUE(poll_until([&] { return snapshot(downloads()) != before; }, 10s));
    EXPECT_EQ(visible(snapshot(downloads())), visible(before));
    EXPECT_TRUE(poll_until(
        [&] { return count_of(client_stderr(), kFailureLine) == static_cast<std::size_t>(round); },
        kDownloadTimeout));
    // The engine and the client have finished with it: nothing of it is left.
    EXPECT_TRUE(poll_until([&] { return snapshot(downloads()) == before; }, 5s))
        << ::testing::PrintToString(snapshot(downloads()));
  }
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(client_stderr(), std::string(kFailureLine) + std::string(kFailureLine));
  EXPECT_EQ(snapshot(downloads()), before);
}

// ---- what the window shows ----

// The theme's accent, which only the strip's "Öffnen" of a finished download wears there, and the
// theme's colour of a failure's message.
constexpr Rgb kAccent{0x35, 0x84, 0xe4};
constexpr Rgb kErrorText{0xcc, 0x00, 0x00};
// The strip lies over the lower edge of the page area.
constexpr int kStripHeight = 160;

// The bounding box of the pixels near `colour` in the lowest kStripHeight rows, if there are at
// least `min_pixels` of them.
std::optional<Rect> strip_box(const Image& image, Rgb colour, int min_pixels) {
  return colour_box(image, colour, min_pixels, 6,
                    Rect{0, image.height - kStripHeight, image.width, kStripHeight});
}

class StripTest : public DownloadsTest {
 protected:
  // Polls screenshots until the strip shows `colour` (or, with `shown` false, no longer does);
  // where it is. Keeps the last screenshot as artefact NAME.png.
  std::optional<Rect> wait_for_strip(Rgb colour, int min_pixels, const std::string& name,
                                     bool shown = true, std::chrono::milliseconds timeout = 15s) {
    std::optional<Rect> box;
    poll_until(
        [&] {
          auto image = capture_window(*session_, window_, name);
          box = image ? strip_box(*image, colour, min_pixels) : std::nullopt;
          return image && box.has_value() == shown;
        },
        timeout, 250ms);
    return box;
  }
};

// A finished download shows in the window with a button that hands exactly its file, under its
// final numbered name, to the desktop's handler, and only on the press; the strip then goes by
// itself.
TEST_F(StripTest, AFinishedDownloadOpensUnderItsFinalNameFromTheWindow) {
  write_file(downloads() / "report.pdf", "the user's own report");
  ASSERT_NO_FATAL_FAILURE(open_downloads_page());
  ASSERT_NO_FATAL_FAILURE(click_download(demo::downloads_page::kReportPdf));
  ASSERT_TRUE(wait_for_file("report (1).pdf", demo::find_download(demo::paths::kReportPdf)->body));

  // The button: about 70 x 34 pixels, its white label taking a share.
  std::optional<Rect> open = wait_for_strip(kAccent, 600, "strip-done");
  ASSERT_TRUE(open) << "no button in the strip";
  EXPECT_LT(open->width, 200);
  EXPECT_LT(open->height, 60);
  EXPECT_EQ(session_->browser().calls(), std::vector<std::string>{}) << "opened without a press";

  auto clicked = click(*session_, window_, open->x + open->width / 2, open->y + open->height / 2);
  ASSERT_TRUE(clicked) << clicked.error().message;
  auto calls = session_->browser().wait_for_calls(1, 10s);
  ASSERT_TRUE(calls) << calls.error().message;
  // The launcher hands a local file to the handler by its path.
  EXPECT_EQ(*calls, std::vector<std::string>{(downloads() / "report (1).pdf").string()});

  // It goes some seconds after the last download ended well. The pointer leaves the button
  // first: under it, the button wears its hover colour, which would pass for a strip gone.
  auto away =
      session_->run({"xdotool", "mousemove", "--window", std::to_string(window_), "20", "20"}, 5s);
  ASSERT_TRUE(away && away->status.exited_with(0));
  EXPECT_FALSE(wait_for_strip(kAccent, 600, "strip-gone", false, 20s)) << "the strip stays";
  EXPECT_EQ(client_stderr(), "");
}

TEST_F(StripTest, AFailedDownloadSaysSoInTheWindow) {
  ASSERT_NO_FATAL_FAILURE(open_downloads_page());
  ASSERT_NO_FATAL_FAILURE(click_download(demo::downloads_page::kBrokenFile));
  ASSERT_TRUE(poll_until([&] { return client_stderr() == kFailureLine; }, kDownloadTimeout))
      << client_stderr();
  EXPECT_TRUE(wait_for_strip(kErrorText, 40, "strip-failed")) << "no failure in the window";
  EXPECT_FALSE(wait_for_strip(kAccent, 600, "strip-failed-button", true, 1s))
      << "a failed download offers to open a file";
}

// ---- the desktop's handler for a finished file ----

enum class Handler { Records, Fails, None };

struct OpenCase {
  const char* name;
  Handler handler;
  std::string line;  // the client's standard error after the press
  friend void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }
};

// "Öffnen" of a finished text file with a handler of the session's own for text files, in place
// of the fake browser (a script that records its arguments, or one that fails), or with no
// handler at all: the handler runs, or the row and one line say why nothing opened.
class OpenWithHandler : public StripTest, public ::testing::WithParamInterface<OpenCase> {
 protected:
  void configure_session(SessionOptions& options) override { options.default_browser = false; }

  void register_handler(const std::string& script_body) {
    const fs::path script = session_->root() / "handler.sh";
    write_file(script, "#!/bin/sh\n" + script_body);
    fs::permissions(script, fs::perms::owner_all);
    write_file(
        session_->home() / ".local" / "share" / "applications" / "vellumo-test-viewer.desktop",
        "[Desktop Entry]\nType=Application\nName=Test viewer\nExec=" + script.string() +
            " %f\nMimeType=text/plain;\nNoDisplay=true\n");
    write_file(session_->home() / ".config" / "mimeapps.list",
               "[Default Applications]\ntext/plain=vellumo-test-viewer.desktop\n");
  }
  fs::path handler_log() const { return session_->root() / "handler.log"; }
};

TEST_P(OpenWithHandler, RunsItOrSaysWhyNot) {
  const OpenCase& c = GetParam();
  switch (c.handler) {
    case Handler::Records:
      register_handler("printf '%s\\n' \"$@\" >> '" + handler_log().string() + "'\n");
      break;
    case Handler::Fails:
      register_handler("exit 3\n");
      break;
    case Handler::None:
      break;
  }
  ASSERT_NO_FATAL_FAILURE(open_downloads_page());
  ASSERT_NO_FATAL_FAILURE(click_download(demo::downloads_page::kNotesTxt));
  ASSERT_TRUE(wait_for_file("notes.txt", demo::find_download(demo::paths::kNotesTxt)->body));
  std::optional<Rect> open = wait_for_strip(kAccent, 600, "strip-done");
  ASSERT_TRUE(open) << "no button in the strip";
  EXPECT_FALSE(wait_for_strip(kErrorText, 40, "strip-before-press", true, 1s));

  auto clicked = click(*session_, window_, open->x + open->width / 2, open->y + open->height / 2);
  ASSERT_TRUE(clicked) << clicked.error().message;
  if (c.handler == Handler::Records) {
    EXPECT_TRUE(poll_until(
        [&] { return read_file(handler_log()) == (downloads() / "notes.txt").string() + "\n"; },
        10s, 100ms))
        << "the handler got: " << read_file(handler_log());
    // Longer than the launcher watches the handler: nothing is said afterwards either.
    std::this_thread::sleep_for(4s);
    EXPECT_EQ(client_stderr(), "");
    EXPECT_FALSE(wait_for_strip(kErrorText, 40, "strip-opened", true, 1s));
    return;
  }
  EXPECT_TRUE(poll_until([&] { return client_stderr() == c.line; }, 10s, 100ms)) << client_stderr();
  EXPECT_TRUE(wait_for_strip(kErrorText, 40, "strip-not-opened")) << "the row does not say so";
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, OpenWithHandler,
    ::testing::Values(
        OpenCase{"ARegisteredHandlerRuns", Handler::Records, ""},
        OpenCase{"AFailingHandler", Handler::Fails,
                 "Vellumo could not open the file: Test viewer: Child process exited with code "
                 "3\n"},
        OpenCase{"NoHandler", Handler::None,
                 "Vellumo could not open the file: No application is registered as handling this "
                 "file\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a download cut off by a hard kill ----

// A session's last SIGKILL ends the client and the engine's processes together, in the middle of
// a download: nothing may look like the file, and the next start removes what the program left,
// and only that.
TEST_F(DownloadsTest, AHardKillLeavesNothingUnderTheNameAndTheNextStartClearsUp) {
  // Files of the user's that look like the program's leftovers.
  fs::create_directory(downloads() / ".vellumo-download-mine");
  write_file(downloads() / ".vellumo-download-mine" / "stalled.txt", "");
  write_file(downloads() / "stalled.txt.wkdownload", "");
  const auto before = snapshot(downloads());
  ASSERT_NO_FATAL_FAILURE(open_downloads_page());
  ASSERT_NO_FATAL_FAILURE(click_download(demo::downloads_page::kStalledFile));
  // The engine has its destination and the first part; the rest comes seconds later.
  ASSERT_TRUE(poll_until([&] { return snapshot(downloads()) != before; }, 10s));
  std::this_thread::sleep_for(500ms);
  const pid_t group = client_->pid();
  ASSERT_GE(processes_in_group(group).size(), 3u) << "the engine's processes are not there";
  client_->kill();
  ASSERT_TRUE(poll_until([&] { return processes_in_group(group).empty(); }, 10s));

  EXPECT_EQ(visible(snapshot(downloads())), visible(before))
      << "after the kill: " << ::testing::PrintToString(snapshot(downloads()));

  ASSERT_NO_FATAL_FAILURE(launch_client());
  EXPECT_TRUE(poll_until([&] { return snapshot(downloads()) == before; }, 10s))
      << "after the next start: " << ::testing::PrintToString(snapshot(downloads()));
  EXPECT_EQ(client_stderr(), "");
}

// A FIFO among the journal's records, where the start-up sweep reads them, neither holds the start
// (the window comes) nor the end: SIGTERM still ends the client with status 0. The FIFO stays.
TEST_F(DownloadsTest, AFifoAmongTheRecordsHoldsNeitherTheStartNorTheEnd) {
  const fs::path journal =
      session_->home() / ".local" / "share" / application_id() / "unfinished-downloads";
  fs::create_directories(journal);
  ASSERT_EQ(::mkfifo((journal / "download-fifo").c_str(), 0600), 0);
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_EQ(::kill(client_->pid(), SIGTERM), 0);
  auto status = client_->wait_exit(10s);
  ASSERT_TRUE(status) << "the client still runs 10 s after SIGTERM";
  EXPECT_TRUE(status->exited_with(0));
  EXPECT_EQ(fs::status(journal / "download-fifo").type(), fs::file_type::fifo);
  EXPECT_EQ(client_stderr(), "");
}

// ---- refused without a word ----

struct RefusedCase {
  friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

  std::string name;
  demo::Block block;
  // A request the service must have seen, to show that the engine did go for the file.
  std::string fetched_path;
};

class Refused : public DownloadsTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, NoFileNoOutput) {
  ASSERT_NO_FATAL_FAILURE(open_downloads_page());
  const auto home_before = snapshot(session_->home());
  const std::size_t from = service_->requests().size();
  ASSERT_NO_FATAL_FAILURE(click_download(GetParam().block));
  if (!GetParam().fetched_path.empty()) {
    EXPECT_TRUE(service_->wait_for_request("GET", GetParam().fetched_path, kPageTimeout, from))
        << "the service saw:\n"
        << requested_paths()
        << "browser calls: " << ::testing::PrintToString(session_->browser().calls());
  }
  std::this_thread::sleep_for(kQuiet);
  EXPECT_TRUE(fs::is_empty(downloads())) << ::testing::PrintToString(snapshot(downloads()));
  for (const auto& [name, content] : snapshot(session_->home())) {
    if (name.rfind(".", 0) != 0) {
      EXPECT_TRUE(home_before.count(name)) << "written: " << name;
    }
  }
  EXPECT_EQ(client_stderr(), "");
  // The page is still there.
  EXPECT_TRUE(wait_for_page(demo::colours::kDownloads, "after", 2s));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refused,
    ::testing::Values(
        // The engine treats an <a download> of another site as a navigation to it, and the
        // redirect of a service address to another site as a navigation too: the link policy
        // stops both before a download exists. The download handler's own refusal of such
        // addresses is covered by the handler tests.
        RefusedCase{"other_site", demo::downloads_page::kOtherSiteDownload, ""},
        RefusedCase{"redirected_to_other_site", demo::downloads_page::kRedirectedDownload,
                    std::string(demo::paths::kElsewhereFile)},
        RefusedCase{"blob", demo::downloads_page::kBlobDownload, ""},
        RefusedCase{"data", demo::downloads_page::kDataDownload, ""}),
    [](const auto& info) { return info.param.name; });

// ---- no usable HOME ----

class RelativeHomeTest : public DownloadsTest {
 protected:
  void configure_session(SessionOptions& options) override {
    options.extra_env.push_back("HOME=relative/home");
  }
};

TEST_F(RelativeHomeTest, EachAttemptSaysSoAndNothingIsWritten) {
  ASSERT_NO_FATAL_FAILURE(open_downloads_page());
  const auto home_before = snapshot(session_->home());
  ASSERT_NO_FATAL_FAILURE(click_download(demo::downloads_page::kNotesTxt));
  ASSERT_TRUE(
      poll_until([&] { return count_of(client_stderr(), kNoFolderLine) == 1; }, kDownloadTimeout));
  ASSERT_NO_FATAL_FAILURE(click_download(demo::downloads_page::kReportPdf));
  ASSERT_TRUE(
      poll_until([&] { return count_of(client_stderr(), kNoFolderLine) == 2; }, kDownloadTimeout));
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(client_stderr(), std::string(kNoFolderLine) + std::string(kNoFolderLine));
  EXPECT_TRUE(fs::is_empty(downloads()));
  // The client runs in the session's home: the relative HOME must not have been created there.
  EXPECT_FALSE(fs::exists(session_->home() / "relative"));
  for (const auto& [name, content] : snapshot(session_->home())) {
    if (name.rfind(".", 0) != 0) {
      EXPECT_TRUE(home_before.count(name)) << "written: " << name;
    }
  }
}

}  // namespace
}  // namespace vellumo::e2e
