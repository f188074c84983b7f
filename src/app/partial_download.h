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
// was created, and in it only the engine's files under the recorded name. A record is locked before
// its name appears in the journal, so that a start-up sweep of another instance can never take a
// record being made for one left behind; the sweep removes only records it holds the lock of.
//
// The journal is an owner-only folder (files::owner_only_folder): made so at every use, refused
// when another user owns it. Every file in it is opened without blocking and only as a regular
// file, so that nothing put there can hold the start.
//
// Threads: any thread, one at a time per object.

#include <sys/types.h>

#include <optional>
#include <string>

#include "core/files/owner_only.h"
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

  PartialDownload(PartialDownload&& other) noexcept = default;
  PartialDownload& operator=(PartialDownload&& other) noexcept = default;
  PartialDownload(const PartialDownload&) = delete;
  PartialDownload& operator=(const PartialDownload&) = delete;
  // Lets go of the record's lock only: a download that did not end in this run is cleared at the
  // next start, once the engine can no longer be writing to it.
  ~PartialDownload() = default;

  // The engine's destination.
  const std::string& path() const { return path_; }

  // Moves the finished file to `target` unless an entry of that name exists.
  Result<Published> publish(const std::string& target) const;

  // Removes the engine's files and the folder, then the record.
  void discard();

 private:
  PartialDownload() = default;

  files::UniqueFd downloads_;  // the Downloads folder, as opened when the download began
  std::string folder_name_;    // the download's folder in it
  std::string name_;
  std::string path_;
  files::FolderIdentity identity_;
  files::UniqueFd journal_;
  std::string record_name_;  // empty without a record
  files::UniqueFd record_;   // holds the record's lock
};

// Clears what interrupted downloads left: for every record in `journal` that no running program
// holds, the folder it names (as described above) and the record itself. Entries that are no
// regular file (a FIFO, a link) are left alone. A journal that cannot be made owner-only is not
// read.
void clear_interrupted_downloads(const std::string& journal);

}  // namespace vellumo::app
