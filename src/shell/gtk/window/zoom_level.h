#pragma once
// The page zoom of all the application's windows, kept across runs in a small file of the
// application's own data folder. Main thread only.

#include <memory>
#include <optional>
#include <string>

namespace vellumo::shell::gtk {

class ZoomLevel {
 public:
  // Reads the level kept in `file` (nothing: kept in memory only). A missing, unreadable or
  // corrupt file gives the default level.
  explicit ZoomLevel(std::optional<std::string> file);
  ~ZoomLevel();
  ZoomLevel(const ZoomLevel&) = delete;
  ZoomLevel& operator=(const ZoomLevel&) = delete;

  double level() const { return level_; }
  // Sets the level and writes it to the file in the background, replacing the file as a whole
  // (a new file renamed over the old one), so that a crash leaves the old level or the new.
  void set(double level);

 private:
  struct Writer;

  double level_;
  std::shared_ptr<Writer> writer_;
};

// The file in the application's data folder that keeps the level: nothing where no such folder
// can be found.
std::optional<std::string> zoom_level_file(const std::string& identifier);

}  // namespace vellumo::shell::gtk
