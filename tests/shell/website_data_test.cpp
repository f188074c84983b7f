// That the cookie store of website data is the user's alone. No display needed: it works on a
// scratch folder. Where the folders are is core's choice (tests/unit/files/base_dirs_test.cpp).
#include "shell/gtk/process/website_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace vellumo::shell::gtk {
namespace {

namespace fs = std::filesystem;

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
