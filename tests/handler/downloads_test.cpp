// The download manager against a real temporary folder: names, reservations across overlapping
// downloads, the files it creates and the only files it removes, and its two lines.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/app_state.h"
#include "app/downloads.h"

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

class Downloads : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vellumo-downloads-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    home_ = pattern;
    folder_ = home_ / "Downloads";
    fs::create_directory(folder_);
    state_ =
        std::make_shared<AppState>(parsed(kService), parsed(std::string(kService) + "/dashboard"));
  }
  void TearDown() override { fs::remove_all(home_); }

  HomeSources home() const { return HomeSources{home_.string(), std::nullopt}; }

  // The chosen file name, or nothing when refused.
  std::optional<std::string> request(std::string_view url, std::string_view proposed,
                                     std::optional<std::string_view> response = {}) {
    DownloadRequest r{parsed(url), parsed(response.value_or(url)), std::string(proposed)};
    std::string destination = "/somewhere/else/" + std::string(proposed);
    if (!handle_download_requested(*state_, r, destination, home()))
      return std::nullopt;
    EXPECT_EQ(fs::path(destination).parent_path(), folder_);
    return fs::path(destination).filename().string();
  }

  void finish(std::string_view url, std::string_view name, bool success) {
    EXPECT_TRUE(handle_download_finished(*state_, parsed(url), (folder_ / name).string(), success));
  }

  std::size_t registry_size() { return state_->active_downloads.lock()->size(); }

  fs::path home_;
  fs::path folder_;
  SharedState state_;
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

TEST_F(Downloads, TheChosenPathIsANewEmptyFileOfTheOwnerOnly) {
  auto name = request(kReport, "report.pdf");
  ASSERT_TRUE(name);
  struct stat st {};
  ASSERT_EQ(::lstat((folder_ / *name).c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Downloads, ReservationsHoldUntilTheLastDownloadOfTheirUrlEnds) {
  // The placeholders are removed here to show that the registry alone keeps the names taken.
  auto first = request(kNotes, "a.txt");
  fs::remove(folder_ / "a.txt");
  auto second = request(kNotes, "a.txt");
  fs::remove(folder_ / "a (1).txt");
  auto other = request(kReport, "a.txt");
  fs::remove(folder_ / "a (2).txt");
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

  // One of two downloads of a URL ends: both of its names stay reserved.
  finish(kNotes, "a.txt", true);
  EXPECT_EQ(request(kReport, "a.txt"), "a (3).txt");
  fs::remove(folder_ / "a (3).txt");

  // The last one ends: both names are free again, the other URL's stay.
  finish(kNotes, "a (1).txt", true);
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

TEST_F(Downloads, TheEnginesPartialFilesBesideANameTakeIt) {
  write_file(folder_ / "a.txt.wkdownload", "user");
  write_file(folder_ / "a (1).txt.wkdownload~", "user");
  EXPECT_EQ(request(kNotes, "a.txt"), "a (2).txt");
}

TEST_F(Downloads, AFileOfAnotherNameInTheWayIsNeverTouched) {
  write_file(folder_ / "report.pdf", "the user's report");
  fs::create_directory(folder_ / "report (1).pdf");
  EXPECT_EQ(request(kReport, "report.pdf"), "report (2).pdf");
  finish(kReport, "report (2).pdf", false);
  EXPECT_EQ(read_file(folder_ / "report.pdf"), "the user's report");
  EXPECT_TRUE(fs::is_directory(folder_ / "report (1).pdf"));
}

// A failed download removes its own empty placeholder, and nothing that stands there instead.
TEST_F(Downloads, AFailureRemovesOnlyTheProgramsOwnFile) {
  ASSERT_EQ(request(kNotes, "a.txt"), "a.txt");
  finish(kNotes, "a.txt", false);
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder_ / "a.txt")));

  // The engine deleted the placeholder and the user put a file of that name there meanwhile.
  ASSERT_EQ(request(kNotes, "a.txt"), "a.txt");
  fs::remove(folder_ / "a.txt");
  write_file(folder_ / "a.txt", "");
  finish(kNotes, "a.txt", false);
  EXPECT_TRUE(fs::exists(folder_ / "a.txt")) << "a file the program did not create was removed";

  // A finished that names a path the program never handed out removes nothing.
  write_file(folder_ / "b.txt", "");
  ASSERT_EQ(request(kNotes, "c.txt"), "c.txt");
  finish(kNotes, "b.txt", false);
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
  finish(kNotes, "a.txt", false);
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
    ::testing::Values(
        RefusalCase{"other_site", "https://example.org/r.pdf", "https://example.org/r.pdf",
                    "r.pdf"},
        RefusalCase{"redirected_to_other_site", std::string(kReport),
                    "https://files.example.org/r.pdf", "r.pdf"},
        RefusalCase{"browser_only_path", "https://app.vellumo.example/partners/ticketdealer/f",
                    "https://app.vellumo.example/partners/ticketdealer/f", "f"},
        RefusalCase{"credentials", "https://u:p@app.vellumo.example/f.txt",
                    "https://u:p@app.vellumo.example/f.txt", "f.txt"},
        RefusalCase{"blob", "blob:https://app.vellumo.example/0a1b",
                    "blob:https://app.vellumo.example/0a1b", "f.txt"},
        RefusalCase{"data", "data:text/plain,hi", "data:text/plain,hi", "f.txt"},
        RefusalCase{"ends_in_dot_dot", std::string(kReport), std::string(kReport), "/tmp/x/.."},
        RefusalCase{"root", std::string(kReport), std::string(kReport), "/"},
        RefusalCase{"empty", std::string(kReport), std::string(kReport), ""}),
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

TEST_F(Downloads, ANameTooLongForTheFileSystemFailsTheDownload) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(request(kReport, std::string(300, 'x') + ".pdf"), std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Vellumo could not complete a download.\n");
  EXPECT_TRUE(fs::is_empty(folder_));
  EXPECT_EQ(registry_size(), 0u);
}

TEST_F(Downloads, AMissingDownloadsFolderIsCreated) {
  fs::remove(folder_);
  EXPECT_EQ(request(kReport, "report.pdf"), "report.pdf");
  EXPECT_TRUE(fs::is_regular_file(folder_ / "report.pdf"));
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
        FolderCase{"home", {"/home/u", "/home/acct"}, "/home/u/Downloads"},
        FolderCase{"home_with_slash", {"/home/u/", std::nullopt}, "/home/u/Downloads"},
        FolderCase{"empty_home_uses_account", {"", "/home/acct"}, "/home/acct/Downloads"},
        FolderCase{"unset_home_uses_account", {std::nullopt, "/home/acct"}, "/home/acct/Downloads"},
        FolderCase{"relative_home", {"home/u", "/home/acct"}, std::nullopt},
        FolderCase{"unset_home_no_account", {std::nullopt, std::nullopt}, std::nullopt},
        FolderCase{"relative_account", {std::nullopt, "acct"}, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST_F(Downloads, NoDownloadsFolderRefusesEachAttemptWithItsLine) {
  for (const HomeSources& home :
       {HomeSources{"relative/home", std::nullopt}, HomeSources{std::nullopt, std::nullopt}}) {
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

TEST(DownloadsDeathTest, ABrokenRegistryLockStopsWithItsName) {
  auto state = std::make_shared<AppState>(parsed(kService), parsed(kService));
  try {
    auto r = state->active_downloads.lock();
    throw std::runtime_error("holder ends abnormally");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EXIT(handle_download_finished(*state, parsed(kReport), std::nullopt, true),
              ::testing::ExitedWithCode(101), "active downloads");
}

}  // namespace
}  // namespace vellumo::app
