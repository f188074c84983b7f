/*
 * Creates, opens and removes owner-only folders and files through descriptors. owner_only_folder
 * walks an absolute path from "/" one component at a time with mkdirat and openat, then hands the
 * last name to owner_only_folder_at, which refuses links and other owners and forces mode 0700.
 * open_regular_at checks that the opened entry is a regular file, and make_owner_only_file builds
 * on it. remove_folder_at compares device and inode both before emptying the folder and right
 * before removing it.
 */
#include "core/files/owner_only.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/support/errno_text.h"

namespace vellumo::files {
namespace {

Unexpected<FolderError> folder_error(const std::string& path, int error) {
  return fail(FolderError{.message = errno_text("cannot use " + path, error)});
}

bool same_entry(const struct stat& a, FolderIdentity b) {
  return a.st_dev == b.device && a.st_ino == b.inode;
}

}  // namespace

Result<UniqueFd, FolderError> owner_only_folder_at(int parent, const std::string& name,
                                                   const std::string& path) {
  // EEXIST is not an error: an existing entry is checked below through its descriptor.
  if (::mkdirat(parent, name.c_str(), kOwnerOnlyFolder) != 0 && errno != EEXIST)
    return folder_error(path, errno);
  UniqueFd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) {
    // A link under the name, to a folder or not, gives ELOOP or ENOTDIR; say what it is.
    struct stat st {};
    // This fstatat only chooses the message; the refusal already follows from the failed openat.
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
      return fail(FolderError{.message = "cannot use " + path + ": it is a symbolic link"});
    return folder_error(path, errno);
  }
  struct stat st {};
  if (::fstat(folder.get(), &st) != 0)
    return folder_error(path, errno);
  if (st.st_uid != ::geteuid()) {
    return fail(FolderError{
        .other_owner = true,
        .message = path + " belongs to another user (uid " + std::to_string(st.st_uid) + ")"});
  }
  // The mask 07777 includes the setuid, setgid and sticky bits, so a folder with mode 1700 is also
  // reset to 0700.
  if ((st.st_mode & 07777) != kOwnerOnlyFolder && ::fchmod(folder.get(), kOwnerOnlyFolder) != 0)
    return folder_error(path, errno);
  return folder;
}

Result<UniqueFd, FolderError> owner_only_folder(const std::string& path) {
  if (path.empty() || path.front() != '/')
    return fail(FolderError{.message = "cannot use " + path + ": not an absolute path"});
  std::string trimmed = path;
  // Trailing slashes are dropped, but a lone "/" stays, and its empty name is refused below.
  while (trimmed.size() > 1 && trimmed.back() == '/')
    trimmed.pop_back();
  const std::size_t slash = trimmed.rfind('/');
  const std::string name = trimmed.substr(slash + 1);
  if (name.empty() || name == "." || name == "..")
    return fail(FolderError{.message = "cannot use " + path + ": not a folder name"});
  // Each missing parent is made relative to the one before it, so that the chain stays the one
  // that was walked.
  UniqueFd parent(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent)
    return folder_error(path, errno);
  std::size_t start = 1;
  while (start < slash) {
    std::size_t end = trimmed.find('/', start);
    // Parts run up to the last slash only. Empty parts from doubled slashes and "." are skipped,
    // while ".." is opened as given.
    if (end == std::string::npos || end > slash)
      end = slash;
    const std::string part = trimmed.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".")
      continue;
    if (::mkdirat(parent.get(), part.c_str(), kOwnerOnlyFolder) != 0 && errno != EEXIST)
      return folder_error(path, errno);
    // Unlike the final name, intermediate parts are opened without O_NOFOLLOW, so an existing link
    // among the parents is followed.
    UniqueFd next(::openat(parent.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!next)
      return folder_error(path, errno);
    parent = std::move(next);
  }
  return owner_only_folder_at(parent.get(), name, path);
}

Result<UniqueFd> open_regular_at(int folder, const std::string& name, int flags, mode_t mode) {
  // O_NONBLOCK keeps a FIFO from holding the open, and O_NOFOLLOW makes a link at the name fail to
  // open.
  UniqueFd fd(::openat(folder, name.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd)
    return fail(errno_text(name, errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0)
    return fail(errno_text(name, errno));
  if (!S_ISREG(st.st_mode))
    return fail(name + ": not a regular file");
  return fd;
}

void make_owner_only_file(const std::string& path) {
  Result<UniqueFd> fd = open_regular_at(AT_FDCWD, path, O_RDONLY | O_CREAT, 0600);
  if (!fd)
    return;
  struct stat st {};
  // Only the group and other bits are cleared, and only on this user's own file; a failed fchmod
  // is ignored.
  if (::fstat(fd->get(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
    (void)::fchmod(fd->get(), st.st_mode & 0700);
}

bool remove_folder_at(int parent, const std::string& name, FolderIdentity identity,
                      const std::vector<std::string>& entries) {
  UniqueFd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!folder || ::fstat(folder.get(), &st) != 0 || !same_entry(st, identity) ||
      st.st_uid != ::geteuid())
    return false;
  // Unlink failures are ignored: a leftover entry makes the final AT_REMOVEDIR fail, and false is
  // returned.
  for (const std::string& entry : entries)
    (void)::unlinkat(folder.get(), entry.c_str(), 0);
  // Looked at again right before: the name must still lead to the folder just emptied. Removing a
  // folder never follows a link, and never removes one that still holds anything.
  struct stat now {};
  if (::fstatat(parent, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !same_entry(now, identity))
    return false;
  return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace vellumo::files
