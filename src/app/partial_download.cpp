#include "app/partial_download.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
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

namespace vellumo::app {
namespace {

constexpr std::string_view kFolderPrefix = ".vellumo-download-";
constexpr std::string_view kRecordPrefix = "download-";
// A record holds two paths and two numbers; anything longer is not one of ours.
constexpr std::size_t kMaxRecordBytes = 16 * 1024;

std::string join(const std::string& folder, std::string_view name) {
  std::string out = folder;
  if (out.empty() || out.back() != '/')
    out += '/';
  out += name;
  return out;
}

std::string error_text(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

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

// Removes the engine's files under `name` from `folder` and then the folder, if it is still the
// directory of that identity and ours; a folder holding anything else stays.
void remove_folder(const std::string& folder, dev_t device, ino_t inode, const std::string& name) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_dev == device && st.st_ino == inode &&
      st.st_uid == ::geteuid()) {
    const std::string partial = name + std::string(download::kEnginePartialSuffix);
    for (const std::string& entry : {name, partial, partial + "~"})
      (void)::unlinkat(fd, entry.c_str(), 0);
    (void)::rmdir(folder.c_str());
  }
  ::close(fd);
}

}  // namespace

Result<PartialDownload> PartialDownload::create(const std::string& downloads_folder,
                                                const std::string& name,
                                                const std::optional<std::string>& journal) {
  PartialDownload d;
  std::string pattern = join(downloads_folder, std::string(kFolderPrefix) + "XXXXXX");
  // mkdtemp creates the folder exclusively, owner-only.
  if (::mkdtemp(pattern.data()) == nullptr)
    return fail(error_text(pattern, errno));
  d.folder_ = pattern;
  d.name_ = name;
  d.path_ = join(d.folder_, name);
  struct stat st {};
  if (::lstat(d.folder_.c_str(), &st) != 0) {
    const int error = errno;
    (void)::rmdir(d.folder_.c_str());
    return fail(error_text(d.folder_, error));
  }
  d.device_ = st.st_dev;
  d.inode_ = st.st_ino;
  if (!journal)
    return d;

  if (::mkdir(journal->c_str(), 0700) != 0 && errno != EEXIST)
    return d;
  std::string record = join(*journal, std::string(kRecordPrefix) + "XXXXXX");
  int fd = ::mkostemp(record.data(), O_CLOEXEC);
  if (fd < 0)
    return d;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      !write_all(fd, record_text(d.folder_, d.device_, d.inode_, d.name_))) {
    ::unlink(record.c_str());
    ::close(fd);
    return d;
  }
  d.record_ = std::move(record);
  d.record_fd_ = fd;
  return d;
}

PartialDownload::PartialDownload(PartialDownload&& other) noexcept
    : folder_(std::move(other.folder_)),
      name_(std::move(other.name_)),
      path_(std::move(other.path_)),
      device_(other.device_),
      inode_(other.inode_),
      record_(std::move(other.record_)),
      record_fd_(std::exchange(other.record_fd_, -1)) {}

PartialDownload& PartialDownload::operator=(PartialDownload&& other) noexcept {
  if (this != &other) {
    close_record();
    folder_ = std::move(other.folder_);
    name_ = std::move(other.name_);
    path_ = std::move(other.path_);
    device_ = other.device_;
    inode_ = other.inode_;
    record_ = std::move(other.record_);
    record_fd_ = std::exchange(other.record_fd_, -1);
  }
  return *this;
}

PartialDownload::~PartialDownload() {
  close_record();
}

void PartialDownload::close_record() {
  if (record_fd_ >= 0)
    ::close(record_fd_);
  record_fd_ = -1;
}

Result<Published> PartialDownload::publish(const std::string& target) const {
  if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    return Published::Moved;
  if (errno == EEXIST)
    return Published::NameTaken;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
    return fail(error_text(target, errno));
  // A file system without no-replace renames: a new hard link fails on any entry just the same.
  if (::link(path_.c_str(), target.c_str()) != 0) {
    if (errno == EEXIST)
      return Published::NameTaken;
    return fail(error_text(target, errno));
  }
  (void)::unlink(path_.c_str());
  return Published::Moved;
}

void PartialDownload::discard() {
  if (!folder_.empty())
    remove_folder(folder_, device_, inode_, name_);
  if (!record_.empty())
    (void)::unlink(record_.c_str());
  record_.clear();
  close_record();
}

void clear_interrupted_downloads(const std::string& journal) {
  int journal_fd = ::open(journal.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (journal_fd < 0)
    return;
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(journal.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (std::string_view(entry->d_name).starts_with(kRecordPrefix))
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
  }
  for (const std::string& name : names) {
    int fd = ::openat(journal_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
      continue;
    // Held: the download of a program that still runs.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (std::optional<std::string> text = read_bounded(fd)) {
        if (std::optional<Record> r = parse_record(*text))
          remove_folder(r->folder, r->device, r->inode, r->name);
      }
      (void)::unlinkat(journal_fd, name.c_str(), 0);
    }
    ::close(fd);
  }
  ::close(journal_fd);
}

}  // namespace vellumo::app
