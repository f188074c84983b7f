/*
 * Creates a uniquely named private directory with mkdtemp and deletes it, with all it holds, when
 * its TempDir owner is destroyed or assigned over. Moving a TempDir leaves the source with an
 * empty path, and remove() does nothing for an empty path, so only the final owner deletes the
 * directory. Two small helpers write and read whole files in binary mode.
 */
#include "temp_dir.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include <stdlib.h>

namespace vellumo::e2e {

Result<TempDir> TempDir::create(const std::string& prefix) {
  std::error_code ec;
  // If the system temporary folder cannot be determined, /tmp is used instead of failing.
  auto base = std::filesystem::temp_directory_path(ec);
  if (ec) {
    base = "/tmp";
  }
  std::string pattern = (base / (prefix + "-XXXXXX")).string();
  // mkdtemp needs a writable, NUL-terminated buffer because it replaces the trailing XXXXXX in
  // place; afterwards the buffer holds the created directory's path.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    return fail("mkdtemp " + pattern + ": " + std::strerror(errno));
  }
  return TempDir(std::filesystem::path(buffer.data()));
}

TempDir::TempDir(TempDir&& other) noexcept : path_(std::move(other.path_)) {
  other.path_.clear();
}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
  // Without this guard a self-move would remove() the very directory it is about to keep.
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

TempDir::~TempDir() {
  remove();
}

void TempDir::remove() {
  if (path_.empty()) {
    return;
  }
  std::error_code ec;
  // A client may leave read-only folders behind (e.g. a cache); make them writable so removal
  // works.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // is_directory follows symlinks, so links are skipped to avoid changing permissions on a
    // target outside the tree.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
  }
  // Errors land in ec and are ignored, so a destructor never throws.
  std::filesystem::remove_all(path_, ec);
  path_.clear();
}

Result<void> write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  // Checking after close() also catches a failure in the final flush.
  if (!out) {
    return fail("cannot write " + path.string());
  }
  return Ok{};
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace vellumo::e2e
