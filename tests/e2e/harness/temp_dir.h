#pragma once
// A private directory that is removed with everything in it when its owner goes away. Test thread
// only.

#include <filesystem>
#include <string>

#include "core/support/result.h"

namespace vellumo::e2e {

class TempDir {
 public:
  // Creates a fresh directory under the system temporary folder, named after `prefix`.
  static Result<TempDir> create(const std::string& prefix);

  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&& other) noexcept;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit TempDir(std::filesystem::path path) : path_(std::move(path)) {}
  void remove();

  std::filesystem::path path_;
};

// Writes `text` to `path`, replacing what was there.
Result<void> write_file(const std::filesystem::path& path, const std::string& text);

// The whole file, or an empty string if it cannot be read (a log that was never written is empty).
std::string read_file(const std::filesystem::path& path);

}  // namespace vellumo::e2e
