/*
 * Deletes the download's file only while the descriptor's file still has a link and the path still
 * names that same empty regular file.
 */
#include "app/own_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vellumo::app {

void OwnFile::remove_if_still_there() const {
  struct stat held {};
  struct stat named {};
  if (fd_ < 0 || ::fstat(fd_, &held) != 0 || held.st_nlink == 0)
    return;
  if (::lstat(path_.c_str(), &named) != 0 || named.st_dev != held.st_dev ||
      named.st_ino != held.st_ino || !S_ISREG(named.st_mode) || named.st_size != 0)
    return;
  ::unlink(path_.c_str());
}

void OwnFile::close() {
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
}

}  // namespace vellumo::app
