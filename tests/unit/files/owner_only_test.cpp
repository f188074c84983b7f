// Owner-only folders and the files in them on a scratch folder: what is made, narrowed or refused,
// that nothing put under a name (a link, a FIFO, a file of another kind) is followed or waited on,
// and that a folder is removed through the descriptor that was checked, never through its path.

#include "core/files/owner_only.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

namespace vellumo::files {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Passed as both uid and gid to chown in the OtherUsersFolder case, which needs only an owner
// other than the running user.
constexpr uid_t kNobody = 65534;

// Makes a fresh folder under /tmp on construction and removes it with all it holds on destruction,
// so each test starts empty and leaves nothing behind.
class Scratch {
 public:
  Scratch() {
    // mkdtemp rewrites the trailing XXXXXX in place, so this must be a writable array; path_
    // copies the result before the array goes out of scope.
    char name[] = "/tmp/vellumo-files-XXXXXX";
    path_ = ::mkdtemp(name);
  }
  ~Scratch() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Gives the entry's own permission bits, including setuid, setgid and sticky: lstat does not
// follow a link, and 07777 masks off the file type. A failed lstat is recorded as a test failure,
// and the zeroed stat then gives 0.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// Runs `work` in a child process and gives its exit status, or -1 when it has not ended by the
// deadline (it is killed then): a call that blocks fails the test instead of hanging it.
int in_child_with_deadline(const std::function<int()>& work, std::chrono::milliseconds deadline) {
  // The child leaves through _exit so that it skips the atexit handlers and gtest state inherited
  // from the parent; only the low 8 bits of work's result reach the exit status.
  const pid_t child = ::fork();
  if (child == 0)
    ::_exit(work());
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    int status = 0;
    // WNOHANG polls without blocking; a child ended by a signal gives -2, kept apart from -1,
    // which is reserved for the deadline.
    if (::waitpid(child, &status, WNOHANG) == child)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    // Past the deadline the child is killed and then reaped, so no zombie stays behind.
    if (std::chrono::steady_clock::now() >= end) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    // The 10 ms poll bounds how far past the deadline the check can run.
    std::this_thread::sleep_for(10ms);
  }
}

// ---- owner-only folders ----

enum class Before { Missing, Folder0755, Folder0777, OtherUsersFolder, AFile, ALinkToAFolder };
// OwnerOnly: the call succeeds and the folder ends up 0700; OtherOwner: refused with other_owner
// set; Unusable: refused with the path in the message.
enum class Outcome { OwnerOnly, OtherOwner, Unusable };

struct FolderCase {
  const char* name;
  Before before;
  Outcome outcome;
  // gtest calls PrintTo to show a parameter in failure output, here by its name alone.
  friend void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }
};

class OwnerOnlyFolderTest : public ::testing::TestWithParam<FolderCase> {};

// Prepares whatever c.before asks for under the folder's name, calls owner_only_folder once, then
// checks the result against c.outcome.
TEST_P(OwnerOnlyFolderTest, IsOwnerOnlyAtEveryUseOrRefused) {
  const FolderCase& c = GetParam();
  Scratch scratch;
  // The folder sits two levels down, so in the Missing case its parent share is missing too.
  const fs::path folder = scratch.path() / "share" / "de.vellumo.Vellumo";
  const fs::path elsewhere = scratch.path() / "elsewhere";
  switch (c.before) {
    case Before::Missing:
      break;
    case Before::Folder0755:
    case Before::Folder0777:
    case Before::OtherUsersFolder:
      // Both existing modes must come out as 0700: 0755 carries group and other read bits, and
      // 0777 also write bits.
      fs::create_directories(folder);
      ::chmod(folder.c_str(), c.before == Before::Folder0777 ? 0777 : 0755);
      if (c.before == Before::OtherUsersFolder) {
        // Without root, chown to another user fails, so the case is skipped rather than failed.
        if (::geteuid() != 0)
          GTEST_SKIP() << "giving a folder to another user needs root";
        ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
      }
      break;
    case Before::AFile:
      fs::create_directories(folder.parent_path());
      // A regular file takes the folder's name, so the call has a non-folder to refuse.
      std::ofstream(folder) << "not a folder";
      break;
    case Before::ALinkToAFolder:
      fs::create_directories(folder.parent_path());
      // elsewhere is set to 0755 so that the check at the end can tell whether the link's target
      // was narrowed.
      fs::create_directory(elsewhere);
      ::chmod(elsewhere.c_str(), 0755);
      fs::create_directory_symlink(elsewhere, folder);
      break;
  }
  Result<UniqueFd, FolderError> made = owner_only_folder(folder.string());
  switch (c.outcome) {
    case Outcome::OwnerOnly: {
      ASSERT_TRUE(made) << made.error().message;
      // symlink_status does not follow a link, so this also shows the name is a real folder, not a
      // link to one.
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder)));
      EXPECT_EQ(mode_of(folder), 0700u);
      // The descriptor is the folder under the name.
      struct stat by_fd {};
      struct stat by_name {};
      ASSERT_EQ(::fstat(made->get(), &by_fd), 0);
      ASSERT_EQ(::lstat(folder.c_str(), &by_name), 0);
      // Equal inode numbers show that the returned descriptor is the very folder now under the
      // name.
      EXPECT_EQ(by_fd.st_ino, by_name.st_ino);
      break;
    }
    case Outcome::OtherOwner:
      ASSERT_FALSE(made);
      EXPECT_TRUE(made.error().other_owner);
      // The setup left this folder at 0755, so an unchanged mode shows that a folder owned by
      // another user is not narrowed.
      EXPECT_EQ(mode_of(folder), 0755u) << "not the user's: left as it was";
      break;
    case Outcome::Unusable:
      ASSERT_FALSE(made);
      EXPECT_FALSE(made.error().other_owner);
      // The message has to name the path that got in the way.
      EXPECT_NE(made.error().message.find(folder.string()), std::string::npos)
          << made.error().message;
      break;
  }
  // For the link case, the name must still be a link and its target must keep 0755, whatever the
  // outcome.
  if (c.before == Before::ALinkToAFolder) {
    EXPECT_TRUE(fs::is_symlink(folder));
    EXPECT_EQ(mode_of(elsewhere), 0755u) << "the link's target was changed";
  }
}

// The last argument names each instance after its case, for example .../ALinkToAFolder.
INSTANTIATE_TEST_SUITE_P(
    Folders, OwnerOnlyFolderTest,
    ::testing::Values(FolderCase{"Missing", Before::Missing, Outcome::OwnerOnly},
                      FolderCase{"Existing0755", Before::Folder0755, Outcome::OwnerOnly},
                      FolderCase{"Existing0777", Before::Folder0777, Outcome::OwnerOnly},
                      FolderCase{"AnotherUsers", Before::OtherUsersFolder, Outcome::OtherOwner},
                      FolderCase{"AFileInItsPlace", Before::AFile, Outcome::Unusable},
                      FolderCase{"ALinkToAFolder", Before::ALinkToAFolder, Outcome::Unusable}),
    [](const auto& info) { return std::string(info.param.name); });

// Missing parents are made owner-only too, and a relative path is refused before anything is made.
TEST(OwnerOnlyFolder, MakesMissingParentsOwnerOnlyAndRefusesARelativePath) {
  Scratch scratch;
  const fs::path folder = scratch.path() / "a" / "b" / "c";
  ASSERT_TRUE(owner_only_folder(folder.string()));
  // Each missing parent is checked as well as the leaf: both a and b must be 0700.
  EXPECT_EQ(mode_of(scratch.path() / "a"), 0700u);
  EXPECT_EQ(mode_of(scratch.path() / "a" / "b"), 0700u);
  EXPECT_FALSE(owner_only_folder("relative/folder"));
  // relative is looked for in the working directory; its absence shows the refusal came before
  // anything was made.
  EXPECT_FALSE(fs::exists("relative"));
}

// ---- regular files ----

enum class Entry { Missing, RegularFile, Fifo, LinkToAFile, Folder };

// flags go to open_regular_at unchanged; opens tells whether the child must report success.
struct RegularCase {
  const char* name;
  Entry entry;
  int flags;
  bool opens;
  friend void PrintTo(const RegularCase& c, std::ostream* os) { *os << c.name; }
};

class OpenRegularTest : public ::testing::TestWithParam<RegularCase> {};

// Only a regular file opens, and nothing waits for a FIFO's other end.
TEST_P(OpenRegularTest, OpensOnlyARegularFileAndNeverWaits) {
  const RegularCase& c = GetParam();
  Scratch scratch;
  const fs::path entry = scratch.path() / "entry";
  const fs::path target = scratch.path() / "target";
  // target holds content that is read back at the end and must be unchanged; the link case points
  // entry at it.
  std::ofstream(target) << "the user's";
  switch (c.entry) {
    case Entry::Missing:
      break;
    case Entry::RegularFile:
      std::ofstream(entry) << "kept";
      break;
    case Entry::Fifo:
      // Opening a FIFO for reading blocks until a writer appears; running the open in a child with
      // a deadline turns such a wait into a failure.
      ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0);
      break;
    case Entry::LinkToAFile:
      fs::create_symlink(target, entry);
      break;
    case Entry::Folder:
      fs::create_directory(entry);
      break;
  }
  // open_regular_at works relative to a folder descriptor, so the scratch folder is opened here,
  // and the forked child inherits it.
  const int folder = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  // The child exits 0 on success and 1 on failure, which keeps both apart from -1 (deadline) and
  // -2 (signal).
  const int status = in_child_with_deadline(
      [&] { return open_regular_at(folder, "entry", c.flags, 0600).ok() ? 0 : 1; }, 5s);
  ::close(folder);
  // ASSERT stops here so that a hung open is reported as a wait, not as a wrong status.
  ASSERT_NE(status, -1) << "the open waited";
  EXPECT_EQ(status, c.opens ? 0 : 1);
  std::ifstream in(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's");
}

// The two Missing cases show that a file is created only when O_CREAT is passed; the FIFO appears
// with both flag sets, so it must be refused either way.
INSTANTIATE_TEST_SUITE_P(
    Entries, OpenRegularTest,
    ::testing::Values(RegularCase{"RegularFile", Entry::RegularFile, O_RDONLY, true},
                      RegularCase{"MissingIsMade", Entry::Missing, O_RDWR | O_CREAT, true},
                      RegularCase{"MissingIsNotMadeUnasked", Entry::Missing, O_RDONLY, false},
                      RegularCase{"FifoForReading", Entry::Fifo, O_RDONLY, false},
                      RegularCase{"FifoForReadingAndWriting", Entry::Fifo, O_RDWR | O_CREAT, false},
                      RegularCase{"LinkToAFile", Entry::LinkToAFile, O_RDWR | O_CREAT, false},
                      RegularCase{"Folder", Entry::Folder, O_RDONLY, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- removing a folder ----

FolderIdentity identity_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return FolderIdentity{st.st_dev, st.st_ino};
}

// Each test starts with Downloads/.vellumo-download-x holding a.txt and a.txt.wkdownload, plus a
// descriptor of Downloads that the removal works from.
class RemoveFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    downloads_ = scratch_.path() / "Downloads";
    folder_ = downloads_ / ".vellumo-download-x";
    fs::create_directories(folder_);
    std::ofstream(folder_ / "a.txt") << "part";
    std::ofstream(folder_ / "a.txt.wkdownload") << "part";
    // Opened before any test renames Downloads, so parent_ keeps referring to the original folder
    // afterwards.
    parent_ = ::open(downloads_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(parent_, 0);
  }
  void TearDown() override { ::close(parent_); }

  Scratch scratch_;
  fs::path downloads_;
  fs::path folder_;
  int parent_ = -1;
  // a.txt.wkdownload~ is never made, so the first test shows that a listed name which is absent
  // does not stop the removal.
  const std::vector<std::string> entries_{"a.txt", "a.txt.wkdownload", "a.txt.wkdownload~"};
};

TEST_F(RemoveFolder, RemovesTheListedEntriesAndTheFolder) {
  EXPECT_TRUE(remove_folder_at(parent_, ".vellumo-download-x", identity_of(folder_), entries_));
  EXPECT_FALSE(fs::exists(folder_));
}

// Anything else in it, or another folder under the name, keeps the folder and what it holds.
TEST_F(RemoveFolder, KeepsAFolderHoldingMoreOrAnotherOne) {
  // A name not in entries_ makes the removal refuse and leave every entry in place.
  std::ofstream(folder_ / "mine.txt") << "the user's";
  EXPECT_FALSE(remove_folder_at(parent_, ".vellumo-download-x", identity_of(folder_), entries_));
  EXPECT_TRUE(fs::exists(folder_ / "mine.txt"));

  // The folder is moved away and a new one takes its name; with the old identity the device and
  // inode no longer match, so the new folder must stay even though it holds only a listed name.
  const FolderIdentity old = identity_of(folder_);
  fs::rename(folder_, scratch_.path() / "moved-away");
  fs::create_directory(folder_);
  std::ofstream(folder_ / "a.txt") << "the user's";
  EXPECT_FALSE(remove_folder_at(parent_, ".vellumo-download-x", old, entries_));
  EXPECT_TRUE(fs::exists(folder_ / "a.txt"));
}

// The folder's name swapped for a link to a folder of the same look: nothing through the link.
TEST_F(RemoveFolder, NeverFollowsALinkSwappedInForTheFolder) {
  // The identity is taken before the swap; the link leads to a folder holding a listed name, which
  // only following the link could remove.
  const FolderIdentity id = identity_of(folder_);
  const fs::path users = scratch_.path() / "users";
  fs::create_directory(users);
  std::ofstream(users / "a.txt") << "the user's";
  fs::rename(folder_, scratch_.path() / "moved-away");
  fs::create_directory_symlink(users, folder_);
  EXPECT_FALSE(remove_folder_at(parent_, ".vellumo-download-x", id, entries_));
  EXPECT_TRUE(fs::exists(users / "a.txt"));
  EXPECT_TRUE(fs::is_symlink(folder_));
}

// The parent's path swapped for a link after it was opened: the removal stays in the parent that
// was opened, and an empty folder of the same name behind the link stays.
TEST_F(RemoveFolder, StaysInTheParentThatWasOpened) {
  const FolderIdentity id = identity_of(folder_);
  const fs::path moved = scratch_.path() / "Downloads.moved";
  const fs::path other = scratch_.path() / "other";
  // After this rename, Downloads leads through a link to other, while parent_ stays open on the
  // renamed folder.
  fs::rename(downloads_, moved);
  fs::create_directories(other / ".vellumo-download-x");
  fs::create_directory_symlink(other, downloads_);
  // Success, the vanished folder under moved, and the untouched one under other together show that
  // the removal went through parent_ and not through the path.
  EXPECT_TRUE(remove_folder_at(parent_, ".vellumo-download-x", id, entries_));
  EXPECT_FALSE(fs::exists(moved / ".vellumo-download-x"));
  EXPECT_TRUE(fs::is_directory(other / ".vellumo-download-x"));
}

// Readable0644 starts with content at mode 0644; Link makes store a link to a 0644 file elsewhere.
enum class Store { Missing, Readable0644, Link };

struct StoreCase {
  const char* name;
  Store before;
  // For Link, this is the mode expected of the link's target, not of the link.
  mode_t mode_after;
  friend void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }
};

class OwnerOnlyFileTest : public ::testing::TestWithParam<StoreCase> {};

TEST_P(OwnerOnlyFileTest, OnlyTheOwnerMayReadItAndALinkIsLeftAlone) {
  const StoreCase& c = GetParam();
  Scratch scratch;
  const fs::path store = scratch.path() / "store.sqlite";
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
  // No result is checked here; the outcome is read from the entry afterwards.
  make_owner_only_file(store);
  if (c.before == Store::Link) {
    // The link and what it points to are left as they were.
    EXPECT_TRUE(fs::is_symlink(store));
    EXPECT_EQ(mode_of(target), c.mode_after);
    return;
  }
  EXPECT_EQ(mode_of(store), c.mode_after);
  std::ifstream in(store);
  // A missing store must come out empty, and an existing one must keep its content.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            c.before == Store::Missing ? "" : "cookies");
}

INSTANTIATE_TEST_SUITE_P(Files, OwnerOnlyFileTest,
                         ::testing::Values(StoreCase{"Missing", Store::Missing, 0600},
                                           StoreCase{"Readable0644", Store::Readable0644, 0600},
                                           StoreCase{"ASymbolicLink", Store::Link, 0644}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumo::files
