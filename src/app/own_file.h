#pragma once
// A file the program created itself, empty, as the destination of one download, held open for as
// long as the download runs. The open descriptor is what proves the file is still the program's:
// while it is open the file's identity (device and inode) cannot pass to another file, even after
// the engine has deleted it. Move-only; any thread, one at a time.

#include <string>
#include <utility>

namespace vellumo::app {

class OwnFile {
 public:
  OwnFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  OwnFile(OwnFile&& other) noexcept
      : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}
  OwnFile& operator=(OwnFile&& other) noexcept {
    if (this != &other) {
      close();
      path_ = std::move(other.path_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  OwnFile(const OwnFile&) = delete;
  OwnFile& operator=(const OwnFile&) = delete;
  ~OwnFile() { close(); }

  const std::string& path() const { return path_; }

  // Removes the file if the entry at its path is still this file, still empty; whatever else
  // stands there now is left alone.
  void remove_if_still_there() const;

 private:
  void close();

  std::string path_;
  int fd_ = -1;
};

}  // namespace vellumo::app
