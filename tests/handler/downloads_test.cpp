// The download manager against a real temporary folder: names, reservations across overlapping
// downloads, where the engine is told to write, how a finished file reaches its name, the only
// files it removes (also at the next start, after a hard kill), and its two lines.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/downloads.h"
#include "app/partial_download.h"

namespace vellumo::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kService = "https://app.vellumo.example";

url::Url parsed(std::string_view text) {
  auto u = url::parse(text);
  EXPECT_TRUE(u) << text;
  return std::move(u).value();
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Every entry below `folder` with its content ("<dir>" for folders).
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string key = fs::relative(entry.path(), folder).string();
    out[key] = entry.is_directory() ? "<dir>" : read_file(entry.path());
  }
  return out;
}

// What the engine does with a destination: while it writes, an empty file under the destination's
// name and its partial file beside it; at the end the whole file under the name. On failure it
// deletes the destination; the partial file is left here, the worst case for the clearing up.
void engine_starts(const std::string& destination) {
  write_file(destination, "");
  write_file(destination + ".wkdownload", "the first part");
}
void engine_succeeds(const std::string& destination, std::string_view body) {
  fs::remove(destination + ".wkdownload");
  write_file(destination, body);
}
void engine_fails(const std::string& destination) {
  fs::remove(destination);
}

class Downloads : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vellumo-downloads-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    home_ = pattern;
    folder_ = home_ / "Downloads";
    journal_ = home_ / "data" / "unfinished-downloads";
    fs::create_directory(folder_);
    fs::create_directories(journal_.parent_path());
    state_ = make_state();
  }
  void TearDown() override { fs::remove_all(home_); }

  SharedState make_state() const {
    auto state =
        std::make_shared<AppState>(parsed(kService), parsed(std::string(kService) + "/dashboard"));
    state->download_journal = journal_.string();
    return state;
  }

  HomeSources home() const { return HomeSources{home_.string(), std::nullopt, std::nullopt}; }

  // The name reserved for the download, or nothing when refused. The engine's destination is kept
  // by that name for finish().
  std::optional<std::string> request(std::string_view url, std::string_view proposed,
                                     std::optional<std::string_view> response = {}) {
    return request_with(*state_, url, proposed, response);
  }

  std::optional<std::string> request_with(AppState& state, std::string_view url,
                                          std::string_view proposed,
                                          std::optional<std::string_view> response = {}) {
    DownloadRequest r{parsed(url), parsed(response.value_or(url)), std::string(proposed)};
    std::string destination = "/somewhere/else/" + std::string(proposed);
    if (!handle_download_requested(state, r, destination, home()))
      return std::nullopt;
    auto registry = state.active_downloads.lock();
    const std::string reserved = registry->at(std::string(url)).reserved_paths.back();
    EXPECT_EQ(fs::path(reserved).parent_path(), folder_);
    const std::string name = fs::path(reserved).filename().string();
    destinations_[name] = destination;
    return name;
  }

  const std::string& destination(const std::string& name) { return destinations_.at(name); }

  // Ends the download reserved as `name`; the engine has written `body` on success.
  void finish(std::string_view url, const std::string& name, bool success,
              std::string_view body = "the file") {
    if (success)
      engine_succeeds(destination(name), body);
    else
      engine_fails(destination(name));
    (void)finish_download(*state_, parsed(url), destination(name), success);
  }

  std::size_t registry_size() { return state_->active_downloads.lock()->size(); }

  fs::path home_;
  fs::path folder_;
  fs::path journal_;
  SharedState state_;
  std::map<std::string, std::string> destinations_;
};

constexpr std::string_view kReport = "https://app.vellumo.example/files/report.pdf";
constexpr std::string_view kNotes = "https://app.vellumo.example/files/a.txt";

TEST_F(Downloads, TakenNamesOnDiskGetTheNextNumber) {
  EXPECT_EQ(request(kReport, "report.pdf"), "report.pdf");
  finish(kReport, "report.pdf", true);
  EXPECT_EQ(request(kReport, "report.pdf"), "report (1).pdf");
  finish(kReport, "report (1).pdf", true);
  EXPECT_EQ(request(kReport, "report.pdf"), "report (2).pdf");
  finish(kReport, "report (2).pdf", true);
  EXPECT_EQ(registry_size(), 0u);
}

// The engine writes in a new owner-only folder of the download's own, hidden in the Downloads
// folder; the name shows only the whole file, and then nothing else of the download is left.
TEST_F(Downloads, NothingStandsUnderTheNameUntilTheFileIsWhole) {
  ASSERT_EQ(request(kReport, "report.pdf"), "report.pdf");
  const fs::path dest = destination("report.pdf");
  EXPECT_EQ(dest.filename(), "report.pdf");
  EXPECT_EQ(dest.parent_path().parent_path(), folder_);
  EXPECT_TRUE(dest.parent_path().filename().string().starts_with("."));
  struct stat st {};
  ASSERT_EQ(::lstat(dest.parent_path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dest))) << "the engine creates the file itself";
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), {}), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(journal_), {}), 1);

  engine_starts(dest);
  EXPECT_FALSE(fs::exists(folder_ / "report.pdf"));
  finish(kReport, "report.pdf", true, "%PDF whole");
  EXPECT_EQ(read_file(folder_ / "report.pdf"), "%PDF whole");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), {}), 1) << "the download's folder stays";
  EXPECT_TRUE(fs::is_empty(journal_));
}

TEST_F(Downloads, ReservationsHoldUntilTheLastDownloadOfTheirUrlEnds) {
  // Nothing is on disk under these names: the registry alone keeps them taken.
  auto first = request(kNotes, "a.txt");
  auto second = request(kNotes, "a.txt");
  auto other = request(kReport, "a.txt");
  EXPECT_EQ(first, "a.txt");
  EXPECT_EQ(second, "a (1).txt");
  EXPECT_EQ(other, "a (2).txt");
  {
    auto registry = state_->active_downloads.lock();
    ASSERT_EQ(registry->count(std::string(kNotes)), 1u);
    EXPECT_EQ(registry->at(std::string(kNotes)).in_flight, 2u);
    EXPECT_EQ(
        registry->at(std::string(kNotes)).reserved_paths,
        (std::vector<std::string>{(folder_ / "a.txt").string(), (folder_ / "a (1).txt").string()}));
  }

  // One of two downloads of a URL ends (its file is taken away at once): both of its names stay
  // reserved.
  finish(kNotes, "a.txt", true);
  fs::remove(folder_ / "a.txt");
  EXPECT_EQ(request(kReport, "a.txt"), "a (3).txt");

  // The last one ends: both names are free again, the other URL's stay.
  finish(kNotes, "a (1).txt", true);
  fs::remove(folder_ / "a (1).txt");
  EXPECT_EQ(state_->active_downloads.lock()->count(std::string(kNotes)), 0u);
  EXPECT_EQ(request(kReport, "a.txt"), "a.txt");
  EXPECT_EQ(state_->active_downloads.lock()->at(std::string(kReport)).in_flight, 3u);
}

TEST_F(Downloads, ADanglingSymbolicLinkTakesItsName) {
  fs::create_symlink(home_ / "nowhere", folder_ / "a.txt");
  EXPECT_EQ(request(kNotes, "a.txt"), "a (1).txt");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder_ / "a.txt")));
  EXPECT_FALSE(fs::exists(home_ / "nowhere")) << "the link was followed";
}

TEST_F(Downloads, AFileOfAnotherNameInTheWayIsNeverTouched) {
  write_file(folder_ / "report.pdf", "the user's report");
  fs::create_directory(folder_ / "report (1).pdf");
  EXPECT_EQ(request(kReport, "report.pdf"), "report (2).pdf");
  ::testing::internal::CaptureStderr();
  finish(kReport, "report (2).pdf", false);
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_file(folder_ / "report.pdf"), "the user's report");
  EXPECT_TRUE(fs::is_directory(folder_ / "report (1).pdf"));
}

// A file that another program put under the reserved name while the download ran stays as it is;
// the download takes the next name that is free of files and reservations.
TEST_F(Downloads, AFinishedFileReplacesNothingThatTookItsNameMeanwhile) {
  ASSERT_EQ(request(kReport, "report.pdf"), "report.pdf");
  ASSERT_EQ(request(kNotes, "report.pdf"), "report (1).pdf");
  write_file(folder_ / "report.pdf", "another program's");
  finish(kReport, "report.pdf", true, "the download");
  EXPECT_EQ(read_file(folder_ / "report.pdf"), "another program's");
  EXPECT_EQ(read_file(folder_ / "report (2).pdf"), "the download");
  EXPECT_FALSE(fs::exists(folder_ / "report (1).pdf")) << "reserved for the other download";
  EXPECT_FALSE(fs::exists(fs::symlink_status(destination("report.pdf"))));
}

// A failed download leaves nothing of its own, and files of the user's with the engine's names
// beside the chosen name stay.
TEST_F(Downloads, AFailureRemovesOnlyWhatTheDownloadLeft) {
  write_file(folder_ / "a.txt.wkdownload", "the user's");
  ASSERT_EQ(request(kNotes, "a.txt"), "a.txt");
  engine_starts(destination("a.txt"));
  ::testing::internal::CaptureStderr();
  finish(kNotes, "a.txt", false);
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ(snapshot(folder_),
            (std::map<std::string, std::string>{{"a.txt.wkdownload", "the user's"}}));
  EXPECT_TRUE(fs::is_empty(journal_));

  // A finished that names a path the program never handed out removes nothing.
  write_file(folder_ / "b.txt", "");
  ASSERT_EQ(request(kNotes, "c.txt"), "c.txt");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(finish_download(*state_, parsed(kNotes), (folder_ / "b.txt").string(), false),
            std::nullopt);
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fs::exists(folder_ / "b.txt"));
  EXPECT_EQ(registry_size(), 0u);
}

TEST_F(Downloads, TheFailureLineIsWrittenOncePerFailedDownload) {
  ASSERT_TRUE(request(kNotes, "a.txt"));
  ::testing::internal::CaptureStderr();
  finish(kNotes, "a.txt", false);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Vellumo could not complete a download.\n");
  EXPECT_EQ(registry_size(), 0u);

  // Also for a URL without entry, which leaves the registry alone; success writes nothing.
  ASSERT_TRUE(request(kReport, "r.pdf"));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(finish_download(*state_, parsed(kNotes), destination("a.txt"), false), std::nullopt);
  finish(kReport, "r.pdf", true);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Vellumo could not complete a download.\n");
  EXPECT_EQ(registry_size(), 0u);
}

// ---- refused without a word ----

struct RefusalCase {
  std::string name;
  std::string url;
  std::string response;
  std::string proposed;
};

class Refused : public Downloads, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refused, NothingWrittenNothingSaid) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(request(GetParam().url, GetParam().proposed, GetParam().response), std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(fs::is_empty(folder_));
  EXPECT_EQ(registry_size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refused,
    ::testing::Values(RefusalCase{"other_site", "https://example.org/r.pdf",
                                  "https://example.org/r.pdf", "r.pdf"},
                      RefusalCase{"redirected_to_other_site", std::string(kReport),
                                  "https://files.example.org/r.pdf", "r.pdf"},
                      RefusalCase{"browser_only_path",
                                  "https://app.vellumo.example/partners/ticketdealer/f",
                                  "https://app.vellumo.example/partners/ticketdealer/f", "f"},
                      RefusalCase{"credentials", "https://u:p@app.vellumo.example/f.txt",
                                  "https://u:p@app.vellumo.example/f.txt", "f.txt"},
                      RefusalCase{"blob", "blob:https://app.vellumo.example/0a1b",
                                  "blob:https://app.vellumo.example/0a1b", "f.txt"},
                      RefusalCase{"data", "data:text/plain,hi", "data:text/plain,hi", "f.txt"},
                      RefusalCase{"no_name_in_proposal_or_address", std::string(kService) + "/",
                                  std::string(kService) + "/", ".."}),
    [](const auto& info) { return info.param.name; });

TEST_F(Downloads, WithoutAResponseAddressNothingIsAccepted) {
  DownloadRequest r{parsed(kReport), std::nullopt, "report.pdf"};
  std::string destination;
  EXPECT_FALSE(handle_download_requested(*state_, r, destination, home()));
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(Downloads, AHostileProposalLandsInsideTheFolderUnderItsLastComponent) {
  EXPECT_EQ(request(kReport, "../../etc/passwd"), "passwd");
  EXPECT_EQ(request(kReport, "/abs"), "abs");
  EXPECT_EQ(request(kReport, "a\x01\x1f b.txt"), "a\x01\x1f b.txt");
}

// A name without a file in it (made of dots, or none at all) is taken from where the file is
// served, as the engine names a nameless download.
TEST_F(Downloads, ANameOfDotsOnlyIsTakenFromTheFilesAddress) {
  const std::string served = std::string(kService) + "/files/dots-only";
  for (std::string_view proposed : {"", "..", "....", "/tmp/x/.."}) {
    SCOPED_TRACE(proposed);
    state_ = make_state();  // no reservation of the round before
    EXPECT_EQ(request(kReport, proposed, served), "dots-only");
  }
}

// The engine's partial file beside a long name still fits in the folder: the name is cut.
TEST_F(Downloads, ALongNameIsCutToFitTheEnginesPartialFile) {
  auto name = request(kReport, std::string(300, 'x') + ".pdf");
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, std::string(240, 'x') + ".pdf");
  const std::string partial = destination(*name) + ".wkdownload";
  int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  EXPECT_GE(fd, 0) << partial << ": " << std::strerror(errno);
  if (fd >= 0)
    ::close(fd);
  finish(kReport, *name, true);
  EXPECT_TRUE(fs::is_regular_file(folder_ / *name));
}

TEST_F(Downloads, AMissingDownloadsFolderIsCreated) {
  fs::remove(folder_);
  EXPECT_EQ(request(kReport, "report.pdf"), "report.pdf");
  EXPECT_TRUE(fs::is_directory(folder_));
}

TEST_F(Downloads, ADownloadsFolderThatCannotBeCreatedFailsTheDownload) {
  fs::remove(folder_);
  write_file(folder_, "a file where the folder should be");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(request(kReport, "report.pdf"), std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Vellumo could not complete a download.\n");
  EXPECT_EQ(read_file(folder_), "a file where the folder should be");
  EXPECT_EQ(registry_size(), 0u);
}

// ---- where the Downloads folder is ----

struct FolderCase {
  std::string name;
  HomeSources home;
  std::optional<std::string> expected;
};

class Folder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(Folder, FromHomeOrTheAccount) {
  EXPECT_EQ(downloads_folder(GetParam().home), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Homes, Folder,
    ::testing::Values(
        FolderCase{"home", {"/home/u", "/home/acct", std::nullopt}, "/home/u/Downloads"},
        FolderCase{
            "home_with_slash", {"/home/u/", std::nullopt, std::nullopt}, "/home/u/Downloads"},
        FolderCase{
            "empty_home_uses_account", {"", "/home/acct", std::nullopt}, "/home/acct/Downloads"},
        FolderCase{"unset_home_uses_account",
                   {std::nullopt, "/home/acct", std::nullopt},
                   "/home/acct/Downloads"},
        FolderCase{"relative_home", {"home/u", "/home/acct", std::nullopt}, std::nullopt},
        FolderCase{
            "unset_home_no_account", {std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
        FolderCase{"relative_account", {std::nullopt, "acct", std::nullopt}, std::nullopt}),
    [](const auto& info) { return info.param.name; });

// ---- where running downloads are recorded ----

class Journal : public ::testing::TestWithParam<FolderCase> {};

TEST_P(Journal, InTheApplicationsDataFolder) {
  EXPECT_EQ(download_journal_folder(GetParam().home, "de.vellumo.Vellumo"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Homes, Journal,
    ::testing::Values(FolderCase{"data_home",
                                 {"/home/u", std::nullopt, "/data"},
                                 "/data/de.vellumo.Vellumo/unfinished-downloads"},
                      FolderCase{"relative_data_home_ignored",
                                 {"/home/u", std::nullopt, "data"},
                                 "/home/u/.local/share/de.vellumo.Vellumo/unfinished-downloads"},
                      FolderCase{"unset_data_home",
                                 {std::nullopt, "/home/acct", std::nullopt},
                                 "/home/acct/.local/share/de.vellumo.Vellumo/unfinished-downloads"},
                      FolderCase{"no_absolute_base", {"home/u", std::nullopt, ""}, std::nullopt},
                      // Website data is kept in memory then, for want of a cache folder; a journal
                      // of its own would outlive what it belongs with.
                      FolderCase{"data_home_without_a_cache_folder",
                                 {"home/u", std::nullopt, "/data"},
                                 std::nullopt}),
    [](const auto& info) { return info.param.name; });

// The journal lies in the data folder of website data, or there is none.
TEST(JournalBesideWebsiteData, WhateverTheEnvironment) {
  const HomeSources environments[] = {
      {"/home/u", std::nullopt, std::nullopt, std::nullopt},
      {"/home/u/", "/home/acct", "/data//", "/cache"},
      {"", "/home/acct", "relative", std::nullopt},
      {"home/u", "/home/acct", "/data", "/cache"},
      {"home/u", "/home/acct", "/data", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt, "/cache"},
  };
  for (const HomeSources& home : environments) {
    Result<files::ApplicationFolders> folders =
        files::application_folders(home, "de.vellumo.Vellumo");
    std::optional<std::string> journal = download_journal_folder(home, "de.vellumo.Vellumo");
    if (!folders) {
      EXPECT_EQ(journal, std::nullopt) << *journal;
      continue;
    }
    EXPECT_EQ(journal, folders->data + "/unfinished-downloads");
  }
}

TEST_F(Downloads, NoDownloadsFolderRefusesEachAttemptWithItsLine) {
  for (const HomeSources& home : {HomeSources{"relative/home", std::nullopt, std::nullopt},
                                  HomeSources{std::nullopt, std::nullopt, std::nullopt}}) {
    DownloadRequest r{parsed(kReport), parsed(kReport), "report.pdf"};
    std::string destination = "report.pdf";
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(handle_download_requested(*state_, r, destination, home));
    EXPECT_FALSE(handle_download_requested(*state_, r, destination, home));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Vellumo could not find the Downloads folder.\n"
              "Vellumo could not find the Downloads folder.\n");
  }
  EXPECT_TRUE(fs::is_empty(folder_));
  EXPECT_EQ(registry_size(), 0u);
}

// ---- after a hard kill ----

// A run ends in the middle of two downloads without a word (SIGKILL): the next start removes their
// folders and records. A folder of the same look that is not one recorded, and a recorded folder
// that was replaced by another one of the same name, are the user's and stay.
TEST_F(Downloads, TheNextStartClearsWhatAHardKillLeftAndNothingElse) {
  ASSERT_EQ(request(kReport, "report.pdf"), "report.pdf");
  ASSERT_EQ(request(kNotes, "a.txt"), "a.txt");
  engine_starts(destination("report.pdf"));
  engine_starts(destination("a.txt"));
  // Moved away, not removed, so that the new folder cannot get the old one's inode number.
  const fs::path replaced = fs::path(destination("a.txt")).parent_path();
  fs::rename(replaced, home_ / "moved-away");
  fs::create_directory(replaced);
  write_file(replaced / "a.txt", "the user's");
  fs::create_directory(folder_ / ".vellumo-download-mine");
  write_file(folder_ / ".vellumo-download-mine" / "report.pdf", "the user's");
  const auto users = snapshot(folder_);
  state_.reset();  // the end of the run: nothing is finished, every record is let go

  clear_interrupted_downloads(journal_.string());
  std::map<std::string, std::string> expected;
  for (const auto& [name, content] : users) {
    if (!name.starts_with(fs::path(destination("report.pdf")).parent_path().filename().string()))
      expected[name] = content;
  }
  EXPECT_EQ(snapshot(folder_), expected);
  EXPECT_TRUE(fs::is_empty(journal_));
}

// A download that another running instance has under way keeps its folder and record.
TEST_F(Downloads, TheNextStartLeavesARunningDownloadAlone) {
  ASSERT_EQ(request(kReport, "report.pdf"), "report.pdf");
  engine_starts(destination("report.pdf"));
  const auto before = snapshot(folder_);
  clear_interrupted_downloads(journal_.string());
  EXPECT_EQ(snapshot(folder_), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(journal_), {}), 1);
  finish(kReport, "report.pdf", true);
  EXPECT_EQ(snapshot(folder_), (std::map<std::string, std::string>{{"report.pdf", "the file"}}));
}

// Runs `work` in a child process; its exit status, or -1 when it had not ended by the deadline
// (it is killed then): a sweep that blocks fails the test instead of hanging it.
int in_child_with_deadline(const std::function<int()>& work, std::chrono::milliseconds deadline) {
  const pid_t child = ::fork();
  if (child == 0)
    ::_exit(work());
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    if (std::chrono::steady_clock::now() >= end) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Entries among the records that are no record of ours: a FIFO (which an open for reading would
// wait on until someone writes), a link to a file of the user's, a folder. The sweep neither waits
// for nor touches any of them, and still clears what a hard kill left.
TEST_F(Downloads, TheSweepLeavesWhatIsNoRecordAloneAndDoesNotWait) {
  ASSERT_EQ(request(kReport, "report.pdf"), "report.pdf");
  engine_starts(destination("report.pdf"));
  state_.reset();
  ASSERT_EQ(::mkfifo((journal_ / "download-fifo").c_str(), 0600), 0);
  write_file(home_ / "users-file", "the user's");
  fs::create_symlink(home_ / "users-file", journal_ / "download-link");
  fs::create_directory(journal_ / "download-folder");

  const int status = in_child_with_deadline(
      [&] {
        clear_interrupted_downloads(journal_.string());
        return 0;
      },
      std::chrono::seconds(5));
  ASSERT_EQ(status, 0) << "the sweep waited";
  EXPECT_EQ(fs::status(journal_ / "download-fifo").type(), fs::file_type::fifo);
  EXPECT_TRUE(fs::is_symlink(journal_ / "download-link"));
  EXPECT_TRUE(fs::is_directory(journal_ / "download-folder"));
  EXPECT_EQ(read_file(home_ / "users-file"), "the user's");
  EXPECT_EQ(std::distance(fs::directory_iterator(journal_), {}), 3) << "the record stays";
  EXPECT_TRUE(fs::is_empty(folder_)) << "the interrupted download's folder stays";
}

// Another instance starting up sweeps the journal while this one starts downloads: no record of a
// running download is ever taken for one left behind.
TEST_F(Downloads, AConcurrentSweepNeverTakesARecordBeingMade) {
  // The window between a record's creation and its lock is short: with records locked only after
  // they were named, 4000 downloads lost 2 to 4 records to the sweep in each of three runs.
  constexpr int kDownloads = 4000;
  std::atomic<bool> done{false};
  std::thread sweeper([&] {
    while (!done.load())
      clear_interrupted_downloads(journal_.string());
  });
  std::vector<PartialDownload> running;
  for (int i = 0; i < kDownloads; ++i) {
    std::string name = "f";
    name += std::to_string(i);
    Result<PartialDownload> d = PartialDownload::create(folder_.string(), name, journal_.string());
    ASSERT_TRUE(d) << d.error().message;
    running.push_back(std::move(d).value());
  }
  done = true;
  sweeper.join();
  EXPECT_EQ(std::distance(fs::directory_iterator(journal_), {}), kDownloads)
      << "records were swept while being made";
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), {}), kDownloads);
}

enum class JournalBefore { Missing, Wide, OtherUsers, ALink };

struct JournalCase {
  const char* name;
  JournalBefore before;
  bool records;  // the download gets a record in the journal
  friend void PrintTo(const JournalCase& c, std::ostream* os) { *os << c.name; }
};

class JournalFolder : public Downloads, public ::testing::WithParamInterface<JournalCase> {};

// The journal is owner-only whatever it was before; one of another user's, or a link in its
// place, is not used (the download still runs, without a record) and is left as it was.
TEST_P(JournalFolder, IsOwnerOnlyOrNotUsed) {
  const JournalCase& c = GetParam();
  const fs::path elsewhere = home_ / "elsewhere";
  switch (c.before) {
    case JournalBefore::Missing:
      break;
    case JournalBefore::Wide:
      fs::create_directory(journal_);
      ASSERT_EQ(::chmod(journal_.c_str(), 0777), 0);
      break;
    case JournalBefore::OtherUsers:
      if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
      fs::create_directory(journal_);
      ASSERT_EQ(::chmod(journal_.c_str(), 0755), 0);
      ASSERT_EQ(::chown(journal_.c_str(), 65534, 65534), 0);
      break;
    case JournalBefore::ALink:
      fs::create_directory(elsewhere);
      ASSERT_EQ(::chmod(elsewhere.c_str(), 0755), 0);
      fs::create_directory_symlink(elsewhere, journal_);
      break;
  }
  ASSERT_EQ(request(kReport, "report.pdf"), "report.pdf");
  struct stat st {};
  ASSERT_EQ(::lstat(journal_.c_str(), &st), 0);
  if (c.records) {
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(std::distance(fs::directory_iterator(journal_), {}), 1);
    EXPECT_EQ(::lstat(journal_.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << "the data folder";
    return;
  }
  if (c.before == JournalBefore::ALink) {
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_TRUE(fs::is_empty(elsewhere));
    ASSERT_EQ(::stat(elsewhere.c_str(), &st), 0);
  } else {
    EXPECT_TRUE(fs::is_empty(journal_));
  }
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

INSTANTIATE_TEST_SUITE_P(
    Journals, JournalFolder,
    ::testing::Values(JournalCase{"Missing", JournalBefore::Missing, true},
                      JournalCase{"OpenToOthers", JournalBefore::Wide, true},
                      JournalCase{"AnotherUsers", JournalBefore::OtherUsers, false},
                      JournalCase{"ALinkInItsPlace", JournalBefore::ALink, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A recorded folder whose name now leads through a link to a folder of the same look: the sweep
// removes nothing through it.
TEST_F(Downloads, TheSweepDoesNotFollowALinkSwappedInForAFolder) {
  ASSERT_EQ(request(kReport, "report.pdf"), "report.pdf");
  engine_starts(destination("report.pdf"));
  state_.reset();
  const fs::path folder = fs::path(destination("report.pdf")).parent_path();
  const fs::path users = home_ / "users";
  fs::create_directory(users);
  write_file(users / "report.pdf", "the user's");
  write_file(users / "report.pdf.wkdownload", "the user's too");
  fs::rename(folder, home_ / "moved-away");
  fs::create_directory_symlink(users, folder);

  clear_interrupted_downloads(journal_.string());
  EXPECT_EQ(snapshot(users),
            (std::map<std::string, std::string>{{"report.pdf", "the user's"},
                                                {"report.pdf.wkdownload", "the user's too"}}));
  EXPECT_TRUE(fs::is_symlink(folder));
}

TEST(DownloadsDeathTest, ABrokenRegistryLockStopsWithItsName) {
  auto state = std::make_shared<AppState>(parsed(kService), parsed(kService));
  try {
    auto r = state->active_downloads.lock();
    throw std::runtime_error("holder ends abnormally");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EXIT((void)finish_download(*state, parsed(kReport), std::nullopt, true),
              ::testing::ExitedWithCode(101), "active downloads");
}

}  // namespace
}  // namespace vellumo::app
