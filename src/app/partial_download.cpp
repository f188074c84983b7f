#include "app/partial_download.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "core/download/file_name.h"
#include "core/files/paths.h"
#include "core/support/errno_text.h"

namespace vellumo::app {
namespace {

constexpr std::string_view kFolderPrefix = ".vellumo-download-";
constexpr std::string_view kRecordPrefix = "download-";
// A record holds two paths and two numbers; anything longer is not one of ours.
constexpr std::size_t kMaxRecordBytes = 16 * 1024;

using files::join;

Result<files::UniqueFd, files::FolderError> open_journal(const std::string& journal);

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<std::string> read_bounded(int fd) {
  std::string out;
  std::array<char, 4096> buffer{};
  for (;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return std::nullopt;
    if (n == 0)
      return out;
    out.append(buffer.data(), static_cast<std::size_t>(n));
    if (out.size() > kMaxRecordBytes)
      return std::nullopt;
  }
}

// Fields end in NUL, which no path contains: folder, device, inode, name.
std::string record_text(const std::string& folder, dev_t device, ino_t inode,
                        const std::string& name) {
  std::string out;
  for (const std::string& field : {folder, std::to_string(device), std::to_string(inode), name}) {
    out += field;
    out += '\0';
  }
  return out;
}

struct Record {
  std::string folder;
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;
};

template <class Number>
bool parse_number(std::string_view text, Number& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size() && !text.empty();
}

std::optional<Record> parse_record(std::string_view text) {
  std::vector<std::string_view> fields;
  while (!text.empty()) {
    std::size_t end = text.find('\0');
    if (end == std::string_view::npos)
      return std::nullopt;
    fields.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  Record r;
  if (fields.size() != 4 || fields[0].empty() || fields[0].front() != '/' ||
      !parse_number(fields[1], r.device) || !parse_number(fields[2], r.inode) ||
      !download::is_single_component(fields[3]))
    return std::nullopt;
  r.folder = fields[0];
  r.name = fields[3];
  return r;
}

std::vector<std::string> engine_entries(const std::string& name) {
  const std::string partial = name + std::string(download::kEnginePartialSuffix);
  return {name, partial, partial + "~"};
}

// A name no other entry has had: 16 random letters and digits after `prefix`.
std::string random_name(std::string_view prefix) {
  static constexpr std::string_view kAlphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::array<unsigned char, 16> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got += static_cast<std::size_t>(n);
  }
  std::string out(prefix);
  for (unsigned char b : bytes)
    out += kAlphabet[b % kAlphabet.size()];
  return out;
}

// Splits an absolute path into its folder and last name.
std::optional<std::pair<std::string, std::string>> split_path(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 == path.size())
    return std::nullopt;
  return std::make_pair(slash == 0 ? std::string("/") : path.substr(0, slash),
                        path.substr(slash + 1));
}

constexpr int kNameAttempts = 16;

// A new record in `journal` holding `text`, locked before its name appears: made unnamed
// (O_TMPFILE) and linked under a new name only once locked and written. The name and the
// descriptor holding the lock, or nothing when the journal takes no record.
std::optional<std::pair<std::string, files::UniqueFd>> make_record(int journal,
                                                                   std::string_view text) {
  files::UniqueFd fd(::openat(journal, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || !write_all(fd.get(), text))
    return std::nullopt;
  // Linking a descriptor needs either a privilege (AT_EMPTY_PATH) or /proc.
  const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = random_name(kRecordPrefix);
    if (::linkat(AT_FDCWD, self.c_str(), journal, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return std::make_pair(std::move(name), std::move(fd));
    if (errno != EEXIST)
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

Result<PartialDownload> PartialDownload::create(const std::string& downloads_folder,
                                                const std::string& name,
                                                const std::optional<std::string>& journal) {
  PartialDownload d;
  d.downloads_ =
      files::UniqueFd(::open(downloads_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!d.downloads_)
    return fail(errno_text(downloads_folder, errno));
  // Made exclusively and owner-only, relative to the folder opened above.
  for (int attempt = 0; attempt < kNameAttempts && d.folder_name_.empty(); ++attempt) {
    std::string folder = random_name(kFolderPrefix);
    if (::mkdirat(d.downloads_.get(), folder.c_str(), files::kOwnerOnlyFolder) == 0)
      d.folder_name_ = std::move(folder);
    else if (errno != EEXIST)
      return fail(errno_text(join(downloads_folder, folder), errno));
  }
  if (d.folder_name_.empty())
    return fail(errno_text(join(downloads_folder, kFolderPrefix), EEXIST));
  const std::string folder_path = join(downloads_folder, d.folder_name_);
  struct stat st {};
  if (::fstatat(d.downloads_.get(), d.folder_name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    const int error = errno;
    (void)::unlinkat(d.downloads_.get(), d.folder_name_.c_str(), AT_REMOVEDIR);
    return fail(errno_text(folder_path, error));
  }
  d.identity_ = files::FolderIdentity{st.st_dev, st.st_ino};
  d.name_ = name;
  d.path_ = join(folder_path, name);
  if (!journal)
    return d;

  Result<files::UniqueFd, files::FolderError> opened = open_journal(*journal);
  if (!opened)
    return d;
  if (auto record = make_record(
          opened->get(), record_text(folder_path, d.identity_.device, d.identity_.inode, name))) {
    d.journal_ = std::move(opened).value();
    d.record_name_ = std::move(record->first);
    d.record_ = std::move(record->second);
  }
  return d;
}

Result<Published> PartialDownload::publish(const std::string& target) const {
  if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    return Published::Moved;
  if (errno == EEXIST)
    return Published::NameTaken;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
    return fail(errno_text(target, errno));
  // A file system without no-replace renames: a new hard link fails on any entry just the same.
  if (::link(path_.c_str(), target.c_str()) != 0) {
    if (errno == EEXIST)
      return Published::NameTaken;
    return fail(errno_text(target, errno));
  }
  (void)::unlink(path_.c_str());
  return Published::Moved;
}

void PartialDownload::discard() {
  if (downloads_ && !folder_name_.empty())
    (void)files::remove_folder_at(downloads_.get(), folder_name_, identity_, engine_entries(name_));
  if (!record_name_.empty())
    (void)::unlinkat(journal_.get(), record_name_.c_str(), 0);
  record_name_.clear();
  record_ = files::UniqueFd();
  journal_ = files::UniqueFd();
}

namespace {

// The journal folder `journal` (absolute), made owner-only with its parent, the application's
// data folder: refused when another user owns either.
Result<files::UniqueFd, files::FolderError> open_journal(const std::string& journal) {
  std::optional<std::pair<std::string, std::string>> parts = split_path(journal);
  if (!parts || journal.front() != '/')
    return fail(files::FolderError{.message = "cannot use " + journal + ": not an absolute path"});
  Result<files::UniqueFd, files::FolderError> parent = files::owner_only_folder(parts->first);
  if (!parent)
    return fail(parent.error());
  return files::owner_only_folder_at(parent->get(), parts->second, journal);
}

}  // namespace

void clear_interrupted_downloads(const std::string& journal) {
  Result<files::UniqueFd, files::FolderError> opened = open_journal(journal);
  if (!opened)
    return;
  const int journal_fd = opened->get();
  std::vector<std::string> names;
  // The listing gets a descriptor of its own: closedir closes it.
  const int listing = ::fcntl(journal_fd, F_DUPFD_CLOEXEC, 0);
  DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (dir == nullptr && listing >= 0)
    ::close(listing);
  if (dir != nullptr) {
    while (const dirent* entry = ::readdir(dir)) {
      if (std::string_view(entry->d_name).starts_with(kRecordPrefix))
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
  }
  for (const std::string& name : names) {
    Result<files::UniqueFd> fd = files::open_regular_at(journal_fd, name, O_RDONLY);
    // Held: the download of a program that still runs.
    if (!fd || ::flock(fd->get(), LOCK_EX | LOCK_NB) != 0)
      continue;
    // The name must still be the record that is now locked: another sweep may have removed it
    // between the open and the lock.
    struct stat held {};
    struct stat named {};
    if (::fstat(fd->get(), &held) != 0 ||
        ::fstatat(journal_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        held.st_dev != named.st_dev || held.st_ino != named.st_ino)
      continue;
    if (std::optional<std::string> text = read_bounded(fd->get())) {
      if (std::optional<Record> r = parse_record(*text)) {
        if (auto parts = split_path(r->folder)) {
          files::UniqueFd parent(::open(parts->first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
          if (parent)
            (void)files::remove_folder_at(parent.get(), parts->second,
                                          files::FolderIdentity{r->device, r->inode},
                                          engine_entries(r->name));
        }
      }
    }
    (void)::unlinkat(journal_fd, name.c_str(), 0);
  }
}

}  // namespace vellumo::app
