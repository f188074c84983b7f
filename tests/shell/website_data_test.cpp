// Where website data may be kept, and that its folders and cookie store are the user's alone. No
// display needed: the folder choice is a function of the environment, and the rest works on a
// scratch folder.
#include "shell/gtk/process/website_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

namespace vellumo::shell::gtk {
namespace {

namespace fs = std::filesystem;

constexpr const char* kId = "de.vellumo.Vellumo";

struct FoldersCase {
  const char* name;
  BaseDirSources sources;
  // Expected folders; both empty: no absolute folder, in memory.
  std::string data;
  std::string cache;
  friend void PrintTo(const FoldersCase& c, std::ostream* os) { *os << c.name; }
};

class WebsiteDataFoldersTest : public ::testing::TestWithParam<FoldersCase> {};

TEST_P(WebsiteDataFoldersTest, FollowTheXdgRules) {
  const FoldersCase& c = GetParam();
  Result<WebsiteDataFolders> folders = website_data_folders(c.sources, kId);
  if (c.data.empty()) {
    EXPECT_FALSE(folders) << folders->data << ", " << folders->cache;
    return;
  }
  ASSERT_TRUE(folders) << folders.error().message;
  EXPECT_EQ(folders->data, c.data);
  EXPECT_EQ(folders->cache, c.cache);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, WebsiteDataFoldersTest,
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
        FoldersCase{
            "RelativeHomeWithAbsoluteXdgFolders",
            {.home = "home", .account_home = "/home/a", .data_home = "/d", .cache_home = "/c"},
            "/d/" + std::string(kId),
            "/c/" + std::string(kId)},
        // A HOME that is set is the home folder, as for the Downloads folder: the account's is
        // not tried behind the user's back.
        FoldersCase{"RelativeHome", {.home = "home", .account_home = "/home/a"}, "", ""},
        FoldersCase{"RelativeHomeWithOnlyADataFolder", {.home = "home", .data_home = "/d"}, "", ""},
        FoldersCase{"NoHomeAtAll", {}, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A scratch folder, removed with everything in it.
class Scratch {
 public:
  Scratch() {
    char name[] = "/tmp/vellumo-website-data-XXXXXX";
    path_ = ::mkdtemp(name);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

enum class Store { Missing, Readable0644, Link };

struct StoreCase {
  const char* name;
  Store before;
  mode_t mode_after;
  friend void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }
};

class CookieStoreTest : public ::testing::TestWithParam<StoreCase> {};

TEST_P(CookieStoreTest, OnlyTheOwnerMayReadIt) {
  const StoreCase& c = GetParam();
  Scratch scratch;
  const fs::path store = scratch.path() / "cookies.sqlite";
  const fs::path target = scratch.path() / "elsewhere";
  if (c.before == Store::Readable0644) {
    std::ofstream(store) << "cookies";
    ::chmod(store.c_str(), 0644);
  }
  if (c.before == Store::Link) {
    std::ofstream(target) << "the user's";
    ::chmod(target.c_str(), 0644);
    fs::create_symlink(target, store);
  }
  make_private_cookie_store(store);
  if (c.before == Store::Link) {
    // The link and what it points to are left as they were.
    EXPECT_TRUE(fs::is_symlink(store));
    EXPECT_EQ(mode_of(target), c.mode_after);
    return;
  }
  EXPECT_EQ(mode_of(store), c.mode_after);
  std::ifstream in(store);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            c.before == Store::Missing ? "" : "cookies");
}

INSTANTIATE_TEST_SUITE_P(Stores, CookieStoreTest,
                         ::testing::Values(StoreCase{"Missing", Store::Missing, 0600},
                                           StoreCase{"Readable0644", Store::Readable0644, 0600},
                                           StoreCase{"ASymbolicLink", Store::Link, 0644}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumo::shell::gtk
