// What the windows show of downloads: the record's rows after a run of events (progress with and
// without a total, final names, failures, several downloads, other windows, a closed strip), the
// strip going by itself, and the whole path from the shell's download hooks to a window's strip
// and its buttons, on the fake shell with a real temporary Downloads folder.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/download_feedback.h"
#include "app/window_hooks.h"
#include "app_state_fixture.h"
#include "fake_shell.h"

namespace vellumo::app {
namespace {

namespace fs = std::filesystem;
using shell::DownloadRowState;

// ---- The record ----------------------------------------------------------------------------

struct Step {
  enum Kind { Start, Progress, Finish, Close } kind;
  std::string window;
  std::string key;
  std::string text;  // Start: the reserved name; Finish: the final path, empty for a failure
  std::uint64_t received = 0;
  std::optional<std::uint64_t> total;
};

Step start(std::string window, std::string key, std::string name) {
  return {Step::Start, std::move(window), std::move(key), std::move(name), 0, std::nullopt};
}
Step progress(std::string key, std::uint64_t received, std::optional<std::uint64_t> total) {
  return {Step::Progress, "", std::move(key), "", received, total};
}
Step landed(std::string key, std::string final_path) {
  return {Step::Finish, "", std::move(key), std::move(final_path), 0, std::nullopt};
}
Step failed(std::string key) {
  return {Step::Finish, "", std::move(key), "", 0, std::nullopt};
}
Step close(std::string window) {
  return {Step::Close, std::move(window), "", "", 0, std::nullopt};
}

void apply(DownloadFeedback& fb, const Step& s) {
  switch (s.kind) {
    case Step::Start:
      feedback_started(fb, s.window, s.key, s.text);
      break;
    case Step::Progress:
      feedback_progress(fb, s.key, s.received, s.total);
      break;
    case Step::Finish:
      feedback_finished(fb, s.key,
                        s.text.empty() ? std::nullopt : std::optional<std::string>(s.text));
      break;
    case Step::Close:
      feedback_closed(fb, s.window);
      break;
  }
}

// A row as one line: "state|text|detail|percent", the percent only with a bar of known extent.
std::string line(const FeedbackRow& row) {
  static constexpr const char* kStates[] = {"running", "done", "failed"};
  std::string out =
      std::string(kStates[static_cast<int>(row.state)]) + "|" + row.text + "|" + row.detail;
  if (row.fraction)
    out += "|" + std::to_string(static_cast<int>(*row.fraction * 100 + 0.5)) + "%";
  return out;
}

struct RowsCase {
  std::string name;
  std::vector<Step> steps;
  std::vector<std::string> main_rows;  // what the main window's strip shows afterwards
  friend void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }
};

class FeedbackRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(FeedbackRows, ShowWhatHappened) {
  DownloadFeedback fb;
  for (const Step& s : GetParam().steps)
    apply(fb, s);
  std::vector<std::string> shown;
  for (const FeedbackRow& row : feedback_rows(fb, "main"))
    shown.push_back(line(row));
  EXPECT_EQ(shown, GetParam().main_rows);
}

INSTANTIATE_TEST_SUITE_P(
    Record, FeedbackRows,
    ::testing::Values(
        RowsCase{"StartedShowsItsNameAndNoBytes",
                 {start("main", "/d/.a/a.txt", "a.txt")},
                 {"running|a.txt|0 Bytes"}},
        RowsCase{"KnownTotalGivesBytesOfTotalAndBar",
                 {start("main", "k", "a.txt"), progress("k", 2500, 10000)},
                 {"running|a.txt|2,5 kB von 10,0 kB|25%"}},
        RowsCase{"UnknownTotalGivesBytesOnly",
                 {start("main", "k", "a.txt"), progress("k", 1500000, std::nullopt)},
                 {"running|a.txt|1,5 MB"}},
        RowsCase{"MoreBytesThanAnnouncedFillTheBarNoFurther",
                 {start("main", "k", "a.txt"), progress("k", 1200, 1000)},
                 {"running|a.txt|1,2 kB von 1,0 kB|100%"}},
        RowsCase{"DoneShowsTheFinalNameNotTheReservedOne",
                 {start("main", "k", "a.txt"), landed("k", "/home/u/Downloads/a (1).txt")},
                 {"done|a (1).txt|Fertig"}},
        RowsCase{"FailureSaysSo",
                 {start("main", "k", "a.txt"), progress("k", 10, 100), failed("k")},
                 {"failed|Download fehlgeschlagen: a.txt|"}},
        RowsCase{"SeveralAtOnceEachShownInOrder",
                 {start("main", "k1", "a.txt"), start("main", "k2", "a (1).txt"),
                  progress("k2", 5, 10), landed("k1", "/d/a.txt")},
                 {"done|a.txt|Fertig", "running|a (1).txt|5 Bytes von 10 Bytes|50%"}},
        // The engine's path is free again once a download ended: a later one may get it.
        RowsCase{"AKeyReusedAfterTheEndIsANewDownload",
                 {start("main", "k", "a.txt"), failed("k"), start("main", "k", "a.txt"),
                  progress("k", 7, std::nullopt)},
                 {"failed|Download fehlgeschlagen: a.txt|", "running|a.txt|7 Bytes"}},
        RowsCase{"AnotherWindowsDownloadIsNotShownHere",
                 {start("attachment-1", "k", "a.txt"), start("main", "m", "b.txt")},
                 {"running|b.txt|0 Bytes"}},
        RowsCase{"UnknownKeysChangeNothing",
                 {start("main", "k", "a.txt"), progress("x", 5, 10), landed("x", "/d/x")},
                 {"running|a.txt|0 Bytes"}},
        RowsCase{"ClosedHidesRunningDownloads",
                 {start("main", "k", "a.txt"), close("main"), progress("k", 5, 10)},
                 {}},
        RowsCase{"ClosingDropsEndedDownloadsTheEndOfARunningOneShowsAgain",
                 {start("main", "k1", "a.txt"), start("main", "k2", "b.txt"), failed("k1"),
                  close("main"), landed("k2", "/d/b.txt")},
                 {"done|b.txt|Fertig"}},
        RowsCase{"AStartAfterClosingShowsTheStripAgain",
                 {start("main", "k1", "a.txt"), close("main"), start("main", "k2", "b.txt")},
                 {"running|a.txt|0 Bytes", "running|b.txt|0 Bytes"}}),
    [](const auto& info) { return info.param.name; });

struct LingerCase {
  std::string name;
  std::vector<Step> steps;
  bool lingers;  // the strip goes by itself
  friend void PrintTo(const LingerCase& c, std::ostream* os) { *os << c.name; }
};

class FeedbackLinger : public ::testing::TestWithParam<LingerCase> {};

TEST_P(FeedbackLinger, GoesByItselfOnlyAfterEveryDownloadEndedWell) {
  DownloadFeedback fb;
  for (const Step& s : GetParam().steps)
    apply(fb, s);
  std::optional<std::uint64_t> generation = feedback_linger(fb, "main");
  ASSERT_EQ(generation.has_value(), GetParam().lingers);
  if (!generation)
    return;
  EXPECT_TRUE(feedback_hide_due(fb, "main", *generation));
  EXPECT_TRUE(feedback_rows(fb, "main").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Record, FeedbackLinger,
    ::testing::Values(LingerCase{"AllDone", {start("main", "k", "a"), landed("k", "/d/a")}, true},
                      LingerCase{"OneStillRunning",
                                 {start("main", "k1", "a"), start("main", "k2", "b"),
                                  landed("k1", "/d/a")},
                                 false},
                      LingerCase{"OneFailed",
                                 {start("main", "k1", "a"), start("main", "k2", "b"), failed("k1"),
                                  landed("k2", "/d/b")},
                                 false},
                      LingerCase{"NothingShown", {}, false},
                      LingerCase{"OnlyAnotherWindowsDownloads",
                                 {start("attachment-1", "k", "a"), landed("k", "/d/a")},
                                 false}),
    [](const auto& info) { return info.param.name; });

TEST(FeedbackLingerRecord, AChangeAfterTheTimerWasSetKeepsTheStrip) {
  DownloadFeedback fb;
  feedback_started(fb, "main", "k1", "a");
  feedback_finished(fb, "k1", "/d/a");
  std::optional<std::uint64_t> generation = feedback_linger(fb, "main");
  ASSERT_TRUE(generation);
  feedback_started(fb, "main", "k2", "b");
  EXPECT_FALSE(feedback_hide_due(fb, "main", *generation));
  EXPECT_EQ(feedback_rows(fb, "main").size(), 2U);
}

struct BytesCase {
  std::uint64_t bytes;
  std::string text;
};

class ByteText : public ::testing::TestWithParam<BytesCase> {};

TEST_P(ByteText, ReadsAsGerman) {
  EXPECT_EQ(byte_text(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Record, ByteText,
                         ::testing::Values(BytesCase{0, "0 Bytes"}, BytesCase{1, "1 Byte"},
                                           BytesCase{999, "999 Bytes"}, BytesCase{1000, "1,0 kB"},
                                           BytesCase{1560, "1,6 kB"}, BytesCase{999949, "999,9 kB"},
                                           BytesCase{999960, "1,0 MB"},
                                           BytesCase{1234567890, "1,2 GB"}),
                         [](const auto& info) {
                           return "Bytes" + std::to_string(info.param.bytes);
                         });

// ---- From the shell's hooks to a window's strip ---------------------------------------------

using namespace std::chrono_literals;
using testing::FakeShell;
using testing::FakeShellScope;

constexpr std::string_view kOrigin = "https://app.vellumo.example";

// "state|text|detail" per row of the strip `window` last showed; nothing when it never showed one.
std::optional<std::vector<std::string>> strip_rows(FakeShell& shell, const std::string& window) {
  std::shared_ptr<testing::FakeWindow> w = shell.window(window);
  if (!w || !w->strip)
    return std::nullopt;
  static constexpr const char* kStates[] = {"running", "done", "failed"};
  std::vector<std::string> out;
  for (const shell::DownloadStripRow& row : w->strip->rows)
    out.push_back(std::string(kStates[static_cast<int>(row.state)]) + "|" + row.text + "|" +
                  row.detail);
  return out;
}

class DownloadStripHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vellumo-strip-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    home_ = pattern;
    fs::create_directory(home_ / "Downloads");
    if (const char* home = std::getenv("HOME"))
      saved_home_ = home;
    ::setenv("HOME", home_.c_str(), 1);
    shell_->add_window("main");
    shell_->add_window("attachment-1");
    hooks_ = make_download_hooks(shell_, state_, "attachment-1");
  }
  void TearDown() override {
    if (saved_home_)
      ::setenv("HOME", saved_home_->c_str(), 1);
    else
      ::unsetenv("HOME");
    fs::remove_all(home_);
  }

  // The engine asks where `url` goes; the destination, or nothing when refused.
  std::optional<std::string> request(const std::string& url, const std::string& suggested) {
    auto chosen = hooks_.requested(shell::DownloadRequested{url, url, suggested});
    if (!chosen)
      return std::nullopt;
    std::ofstream(chosen->path) << "";
    return chosen->path;
  }
  // The engine has written the whole file, or failed and removed what it wrote.
  void end(const std::string& url, const std::string& destination, bool success) {
    if (success)
      std::ofstream(destination) << "the file";
    else
      fs::remove(destination);
    hooks_.finished(shell::DownloadFinished{url, destination, success});
  }

  FakeShellScope scope_;
  std::shared_ptr<FakeShell> shell_ = scope_.shell;
  SharedState state_ = make_state(kOrigin);
  shell::DownloadHooks hooks_;
  fs::path home_;
  std::optional<std::string> saved_home_;
};

class RefusedDownloads : public DownloadStripHooks,
                         public ::testing::WithParamInterface<std::pair<const char*, const char*>> {
};

TEST_P(RefusedDownloads, ShowNothing) {
  EXPECT_FALSE(request(GetParam().second, "file.txt"));
  EXPECT_FALSE(strip_rows(*shell_, "attachment-1"));
  EXPECT_FALSE(strip_rows(*shell_, "main"));
}

INSTANTIATE_TEST_SUITE_P(
    Hooks, RefusedDownloads,
    ::testing::Values(std::pair{"OtherSite", "https://files.example.org/file.txt"},
                      std::pair{"Blob", "blob:https://app.vellumo.example/0a1b2c3d"},
                      std::pair{"Data", "data:text/plain,hello"}),
    [](const auto& info) { return std::string(info.param.first); });

TEST_F(DownloadStripHooks, ATakenNameEndsAsTheNumberedFileWhichOnlyItsButtonsOpen) {
  std::ofstream(home_ / "Downloads" / "report.pdf") << "the user's own";
  const std::string url = std::string(kOrigin) + "/files/report.pdf";
  std::optional<std::string> destination = request(url, "report.pdf");
  ASSERT_TRUE(destination);
  EXPECT_EQ(strip_rows(*shell_, "attachment-1"),
            (std::vector<std::string>{"running|report (1).pdf|0 Bytes"}));

  hooks_.progress(shell::DownloadProgress{url, *destination, 3000, 12000});
  EXPECT_EQ(strip_rows(*shell_, "attachment-1"),
            (std::vector<std::string>{"running|report (1).pdf|3,0 kB von 12,0 kB"}));

  end(url, *destination, true);
  EXPECT_EQ(strip_rows(*shell_, "attachment-1"),
            (std::vector<std::string>{"done|report (1).pdf|Fertig"}));
  EXPECT_FALSE(strip_rows(*shell_, "main")) << "only the window that started it shows it";
  EXPECT_TRUE(shell_->opened_urls().empty()) << "nothing opens without a press";

  const shell::DownloadStripRow row = shell_->window("attachment-1")->strip->rows.at(0);
  ASSERT_TRUE(row.on_open && row.on_open_folder);
  row.on_open();
  ASSERT_TRUE(shell_->wait_for_opened(1, 5s));
  row.on_open_folder();
  ASSERT_TRUE(shell_->wait_for_opened(2, 5s));
  const std::string folder = (home_ / "Downloads").string();
  EXPECT_EQ(shell_->opened_urls(),
            (std::vector<std::string>{"path " + folder + "/report (1).pdf", "path " + folder}));
}

enum class Press { Open, OpenFolder };

struct OpenFailureCase {
  const char* name;
  const char* failing;  // what the fake shell's launcher fails with
  Press press;
  std::string line;    // on standard error
  std::string detail;  // in the row
  friend void PrintTo(const OpenFailureCase& c, std::ostream* os) { *os << c.name; }
};

class OpenFailures : public DownloadStripHooks,
                     public ::testing::WithParamInterface<OpenFailureCase> {};

// A press that comes to nothing says why in the row and in one line, and the strip then stays
// until it is closed, so that the reason can be read.
TEST_P(OpenFailures, SayWhyInTheRowAndInOneLine) {
  const OpenFailureCase& c = GetParam();
  const std::string url = std::string(kOrigin) + "/files/a.txt";
  std::optional<std::string> destination = request(url, "a.txt");
  ASSERT_TRUE(destination);
  end(url, *destination, true);
  shell_->failing.insert(c.failing);

  ::testing::internal::CaptureStderr();
  const shell::DownloadStripRow row = shell_->window("attachment-1")->strip->rows.at(0);
  (c.press == Press::Open ? row.on_open : row.on_open_folder)();
  const std::vector<std::string> expected{"done|a.txt|" + c.detail};
  bool said = false;
  for (const auto deadline = std::chrono::steady_clock::now() + 5s;
       !said && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(10ms);
    shell_->pump();
    said = strip_rows(*shell_, "attachment-1") == expected;
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
  ASSERT_TRUE(said) << ::testing::PrintToString(strip_rows(*shell_, "attachment-1"));
  EXPECT_TRUE(shell_->window("attachment-1")->strip->rows.at(0).detail_is_problem);
  EXPECT_TRUE(shell_->window("attachment-1")->strip->rows.at(0).on_open)
      << "it may be pressed again";

  shell_->fire_timers();
  EXPECT_EQ(strip_rows(*shell_, "attachment-1"), expected) << "the reason went by itself";
}

INSTANTIATE_TEST_SUITE_P(
    Hooks, OpenFailures,
    ::testing::Values(
        OpenFailureCase{"NoProgramForTheFile", "open path: no handler", Press::Open,
                        "Vellumo could not open the file: no program is registered for it\n",
                        "Kein Programm zum Öffnen dieser Datei gefunden"},
        OpenFailureCase{"AFailingProgramForTheFile", "open path", Press::Open,
                        "Vellumo could not open the file: the program ended with status 1\n",
                        "Die Datei konnte nicht geöffnet werden"},
        OpenFailureCase{"NoProgramForTheFolder", "open path: no handler", Press::OpenFolder,
                        "Vellumo could not open the folder: no program is registered for it\n",
                        "Kein Programm zum Öffnen des Ordners gefunden"},
        OpenFailureCase{"AFailingProgramForTheFolder", "open path", Press::OpenFolder,
                        "Vellumo could not open the folder: the program ended with status 1\n",
                        "Der Ordner konnte nicht geöffnet werden"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadStripHooks, AFailedDownloadSaysSoInTheWindowAndOnStandardErrorAndStays) {
  const std::string url = std::string(kOrigin) + "/files/a.txt";
  std::optional<std::string> destination = request(url, "a.txt");
  ASSERT_TRUE(destination);
  ::testing::internal::CaptureStderr();
  end(url, *destination, false);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Vellumo could not complete a download.\n");
  EXPECT_EQ(strip_rows(*shell_, "attachment-1"),
            (std::vector<std::string>{"failed|Download fehlgeschlagen: a.txt|"}));
  EXPECT_FALSE(shell_->window("attachment-1")->strip->rows.at(0).on_open);

  shell_->fire_timers();
  EXPECT_EQ(strip_rows(*shell_, "attachment-1")->size(), 1U) << "a failure waits to be closed";
  shell_->window("attachment-1")->strip->on_close();
  EXPECT_EQ(strip_rows(*shell_, "attachment-1"), std::vector<std::string>{});
}

TEST_F(DownloadStripHooks, TheStripGoesByItselfAfterTheLastDownloadEnded) {
  const std::string a = std::string(kOrigin) + "/files/a.txt";
  const std::string b = std::string(kOrigin) + "/files/b.txt";
  std::optional<std::string> first = request(a, "a.txt");
  std::optional<std::string> second = request(b, "b.txt");
  ASSERT_TRUE(first && second);
  end(a, *first, true);
  shell_->fire_timers();
  EXPECT_EQ(strip_rows(*shell_, "attachment-1"),
            (std::vector<std::string>{"done|a.txt|Fertig", "running|b.txt|0 Bytes"}));

  end(b, *second, true);
  const std::vector<std::string> log = shell_->log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "post_after 8000ms"), 1);
  shell_->fire_timers();
  EXPECT_EQ(strip_rows(*shell_, "attachment-1"), std::vector<std::string>{});
}

TEST_F(DownloadStripHooks, TheDownloadOfAClosedWindowShowsInTheMainWindow) {
  const std::string url = std::string(kOrigin) + "/files/a.txt";
  std::optional<std::string> destination = request(url, "a.txt");
  ASSERT_TRUE(destination);
  shell_->close_by_user("attachment-1");
  end(url, *destination, true);
  EXPECT_EQ(strip_rows(*shell_, "main"), (std::vector<std::string>{"done|a.txt|Fertig"}));
}

}  // namespace
}  // namespace vellumo::app
