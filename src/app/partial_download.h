#pragma once
// Where the engine writes a download until it has finished, and how what a hard kill leaves of it
// is cleared away at the next start.
//
// Each download gets a new folder of its own in the Downloads folder, owner-only and hidden
// (".vellumo-download-XXXXXX"). The engine's destination is the chosen name inside it, and the
// engine's own partial file ("<name>.wkdownload") lies beside that, so nothing appears under a
// name the user would take for the finished file until the whole file is moved there, by a rename
// that never replaces what stands under the name. The folder is in the Downloads folder so that
// this rename stays on one file system.
//
// A record in the journal (a folder in the application's own data) names the folder, its identity
// (device and inode) and the name inside it. The record is locked for as long as its download
// runs, so a program that ends in any way, a SIGKILL included, leaves an unlocked record behind,
// while a download of another running instance keeps its lock. At the next start the records
// nobody holds are read and their folders removed: only while a folder is still the very one that
// was created, and in it only the engine's files under the recorded name.
//
// Threads: any thread, one at a time per object.

#include <sys/types.h>

#include <optional>
#include <string>

#include "core/support/result.h"

namespace vellumo::app {

// What became of a finished file: moved under the name, or left where it is because an entry of
// that name exists.
enum class Published { Moved, NameTaken };

class PartialDownload {
 public:
  // Creates the folder in `downloads_folder` for a download to be saved as `name` and, when
  // `journal` is given, its record there (a download without a record still runs: only its
  // clearing after a hard kill is lost). Fails when the folder cannot be created.
  static Result<PartialDownload> create(const std::string& downloads_folder,
                                        const std::string& name,
                                        const std::optional<std::string>& journal);

  PartialDownload(PartialDownload&& other) noexcept;
  PartialDownload& operator=(PartialDownload&& other) noexcept;
  PartialDownload(const PartialDownload&) = delete;
  PartialDownload& operator=(const PartialDownload&) = delete;
  // Lets go of the record's lock only: a download that did not end in this run is cleared at the
  // next start, once the engine can no longer be writing to it.
  ~PartialDownload();

  // The engine's destination.
  const std::string& path() const { return path_; }

  // Moves the finished file to `target` unless an entry of that name exists.
  Result<Published> publish(const std::string& target) const;

  // Removes the engine's files and the folder, then the record.
  void discard();

 private:
  PartialDownload() = default;
  void close_record();

  std::string folder_;
  std::string name_;
  std::string path_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::string record_;  // empty without a record
  int record_fd_ = -1;
};

// Clears what interrupted downloads left: for every record in `journal` that no running program
// holds, the folder it names (as described above) and the record itself. A missing journal is
// nothing to clear.
void clear_interrupted_downloads(const std::string& journal);

}  // namespace vellumo::app
