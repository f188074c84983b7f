#pragma once
// Folders of the user's alone and the files in them, reached through descriptors so that every
// check and every change concerns the very entry that was checked, whatever its path leads to
// meanwhile. Symbolic links are never followed at the names these functions make or open: a link
// there is not the program's, and what it points to is not the program's to change.
//
// POSIX only, no GLib: the shell's backend and the product's handlers both use it.
// Threads: any; the functions keep no state.

#include <sys/types.h>

#include <string>
#include <vector>

#include "core/files/unique_fd.h"
#include "core/support/result.h"

namespace vellumo::files {

inline constexpr mode_t kOwnerOnlyFolder = 0700;

struct FolderError {
  // Another user owns the folder: what is in it is not the user's to trust or to hide.
  bool other_owner = false;
  std::string message;
};

// `name` in the open folder `parent`: made with mode 0700 when missing; refused when it is a
// symbolic link or no folder, or when another user owns it (nothing is changed then); otherwise
// set to 0700 through its descriptor, whatever mode it had. `path` names it in messages only.
Result<UniqueFd, FolderError> owner_only_folder_at(int parent, const std::string& name,
                                                   const std::string& path);

// The absolute `path` as above, its missing parents made owner-only as well; parents that exist,
// links included, are the user's business and are taken as they are.
Result<UniqueFd, FolderError> owner_only_folder(const std::string& path);

// Opens `name` in the open folder `folder` (AT_FDCWD: a path) as a regular file, with `flags`
// (O_CREAT and a `mode` allowed) and never blocking: a FIFO or device under the name would hold
// the open, and the program with it, until another program opened the other end. A symbolic link,
// a FIFO, anything but a regular file is refused.
Result<UniqueFd> open_regular_at(int folder, const std::string& name, int flags,
                                 mode_t mode = 0600);

// Creates `path` as an empty regular file only the owner may read and write, or takes the group's
// and others' rights from an existing one of this user's. A name that is not a regular file (a
// symbolic link, whose target is the user's to set; a FIFO, which must not hold the caller) is
// left alone. Nothing to report: what the file could not be made is the caller's next open to find.
void make_owner_only_file(const std::string& path);

// What identifies a folder beyond its name.
struct FolderIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};

// Removes from the folder `name` in the open folder `parent` the entries `entries` and then the
// folder itself, only while it is still the folder `identity`, this user's, and holds nothing
// else. Everything goes through `parent`'s descriptor: a name swapped for a link on the way is
// never followed. True when the folder is gone.
bool remove_folder_at(int parent, const std::string& name, FolderIdentity identity,
                      const std::vector<std::string>& entries);

}  // namespace vellumo::files
