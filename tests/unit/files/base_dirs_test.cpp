// Where the application keeps what lasts between runs: a function of the environment and the
// account record, so no folder is touched.
#include "core/files/base_dirs.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vellumo::files {
namespace {

// The application identifier is appended as the last folder of both results.
constexpr const char* kId = "de.vellumo.Vellumo";

struct FoldersCase {
  const char* name;
  // The cases both leave source fields out and set them to empty strings. For home and the XDG
  // folders the results treat the two alike.
  BaseDirSources sources;
  // Expected folders; both empty: no absolute folder, and `why` is the reason given.
  std::string data;
  std::string cache;
  // Checked against the error message only when the expected data folder is empty.
  std::string why = "";
  friend void PrintTo(const FoldersCase& c, std::ostream* os) { *os << c.name; }
};

class ApplicationFoldersTest : public ::testing::TestWithParam<FoldersCase> {};

TEST_P(ApplicationFoldersTest, FollowTheXdgRules) {
  const FoldersCase& c = GetParam();
  Result<ApplicationFolders> folders = application_folders(c.sources, kId);
  // An empty expected data folder marks a case that must fail.
  if (c.data.empty()) {
    // The folders are streamed only when the call unexpectedly succeeds, which is the only time
    // they exist to print.
    ASSERT_FALSE(folders) << folders->data << ", " << folders->cache;
    EXPECT_EQ(folders.error().message, c.why);
    return;
  }
  ASSERT_TRUE(folders) << folders.error().message;
  EXPECT_EQ(folders->data, c.data);
  EXPECT_EQ(folders->cache, c.cache);
}

// An absolute, non-empty XDG folder is used as given. Otherwise the folder goes below home as
// .local/share or .cache. HOME is used if it is set and non-empty, and otherwise the account's
// home. Trailing slashes collapse to none. A relative home is an error even when the account's
// home is absolute, unless both XDG folders are absolute and home is not needed.
INSTANTIATE_TEST_SUITE_P(
    Environments, ApplicationFoldersTest,
    ::testing::Values(
        FoldersCase{"BelowHome",
                    {.home = "/home/u"},
                    "/home/u/.local/share/" + std::string(kId),
                    "/home/u/.cache/" + std::string(kId)},
        FoldersCase{"XdgFoldersWin",
                    {.home = "/home/u", .data_home = "/d", .cache_home = "/c"},
                    "/d/" + std::string(kId),
                    "/c/" + std::string(kId)},
        FoldersCase{"RelativeXdgFoldersAreIgnored",
                    {.home = "/home/u", .data_home = "d", .cache_home = "./c"},
                    "/home/u/.local/share/" + std::string(kId),
                    "/home/u/.cache/" + std::string(kId)},
        FoldersCase{"EmptyXdgFoldersAreIgnored",
                    {.home = "/home/u", .data_home = "", .cache_home = ""},
                    "/home/u/.local/share/" + std::string(kId),
                    "/home/u/.cache/" + std::string(kId)},
        FoldersCase{"EmptyHomeGivesTheAccountsHome",
                    {.home = "", .account_home = "/home/a"},
                    "/home/a/.local/share/" + std::string(kId),
                    "/home/a/.cache/" + std::string(kId)},
        FoldersCase{"NoHomeGivesTheAccountsHome",
                    {.account_home = "/home/a"},
                    "/home/a/.local/share/" + std::string(kId),
                    "/home/a/.cache/" + std::string(kId)},
        FoldersCase{"HomeWinsOverTheAccountsHome",
                    {.home = "/home/u", .account_home = "/home/a"},
                    "/home/u/.local/share/" + std::string(kId),
                    "/home/u/.cache/" + std::string(kId)},
        // Trailing separators are the user's spelling, not another folder.
        FoldersCase{"TrailingSeparatorsAreOne",
                    {.home = "/home/u//", .data_home = "/d/", .cache_home = "/c//"},
                    "/d/" + std::string(kId),
                    "/c/" + std::string(kId)},
        FoldersCase{
            "RelativeHomeWithAbsoluteXdgFolders",
            {.home = "home", .account_home = "/home/a", .data_home = "/d", .cache_home = "/c"},
            "/d/" + std::string(kId),
            "/c/" + std::string(kId)},
        // A HOME that is set is the home folder, as for the Downloads folder: the account's is
        // not tried behind the user's back.
        FoldersCase{"RelativeHome",
                    {.home = "home", .account_home = "/home/a"},
                    "",
                    "",
                    "the home folder is not an absolute path: home"},
        FoldersCase{"RelativeAccountsHome",
                    {.account_home = "a"},
                    "",
                    "",
                    "the home folder is not an absolute path: a"},
        // Both folders or neither: the data folder alone is not enough.
        FoldersCase{"RelativeHomeWithOnlyADataFolder",
                    {.home = "home", .data_home = "/d"},
                    "",
                    "",
                    "the home folder is not an absolute path: home"},
        FoldersCase{"NoHomeWithOnlyACacheFolder",
                    {.home = "", .account_home = "", .cache_home = "/c"},
                    "",
                    "",
                    "there is no home folder"},
        FoldersCase{"NoHomeAtAll", {}, "", "", "there is no home folder"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumo::files
