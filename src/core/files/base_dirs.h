#pragma once
// The application's own folders under the XDG base directories. Everything the program keeps
// between runs lies in them: website data, and the journal of downloads that had not finished, so
// that a reset of one finds the other.

#include <optional>
#include <string>
#include <string_view>

#include "core/support/result.h"

namespace vellumo::files {

// What the base directories are found from, as read from the environment and the account record.
struct BaseDirSources {
  std::optional<std::string> home = std::nullopt;          // HOME
  std::optional<std::string> account_home = std::nullopt;  // the account record's home folder
  std::optional<std::string> data_home = std::nullopt;     // XDG_DATA_HOME
  std::optional<std::string> cache_home = std::nullopt;    // XDG_CACHE_HOME
  std::optional<std::string> runtime_dir = std::nullopt;   // XDG_RUNTIME_DIR, not checked here
};

// Reads them now. Any thread, but the environment must not change meanwhile.
BaseDirSources read_base_dir_sources();

// HOME when set and not empty, else the account record's when not empty; not checked further.
std::optional<std::string> home_folder(const BaseDirSources& sources);

// The user's cache base directory: XDG_CACHE_HOME when absolute, else ".cache" in the home folder
// (home_folder). Fails, saying why, when that is not absolute either.
Result<std::string> cache_base_folder(const BaseDirSources& sources);

struct ApplicationFolders {
  std::string data;   // $XDG_DATA_HOME/IDENTIFIER: storage, databases, the cookie store, journals
  std::string cache;  // $XDG_CACHE_HOME/IDENTIFIER: the HTTP cache and other throw-away data
};

// The folders for `identifier`, which must be a valid application id (no separators, no ".."), by
// the XDG base-directory rules: an XDG_* value that is unset, empty or relative is ignored in
// favour of the default below the home folder (home_folder). Fails, saying why, when a base
// directory is not absolute: a relative one would put the data wherever the program happens to be
// started. Both or neither: what is kept in one must not outlive what is kept in the other.
Result<ApplicationFolders> application_folders(const BaseDirSources& sources,
                                               std::string_view identifier);

}  // namespace vellumo::files
