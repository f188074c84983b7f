/*
 * Resolves the application's data and cache folders from values read once from the environment and
 * the account record. Each XDG variable is used when absolute, else a fixed subfolder of the home
 * folder, which comes from HOME or else the account record. Either base failing makes the whole
 * lookup fail.
 */
#include "core/files/base_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "core/files/paths.h"

namespace vellumo::files {
namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

bool set(const std::optional<std::string>& value) {
  return value && !value->empty();
}

bool absolute(const std::string& path) {
  return !path.empty() && path.front() == '/';
}

// One base directory: the XDG variable if it is absolute, else `below_home` in the home folder.
Result<std::string> base_directory(const std::optional<std::string>& xdg_value,
                                   const std::optional<std::string>& home,
                                   std::string_view below_home) {
  // An unset, empty or relative XDG value falls through to the home default; for example,
  // XDG_CACHE_HOME="cache" with HOME="/home/a" gives "/home/a/.cache".
  if (set(xdg_value) && absolute(*xdg_value))
    return *xdg_value;
  if (!home)
    return fail(Error{"there is no home folder"});
  if (!absolute(*home))
    return fail(Error{"the home folder is not an absolute path: " + *home});
  return join(*home, below_home);
}

}  // namespace

BaseDirSources read_base_dir_sources() {
  BaseDirSources out;
  out.home = variable("HOME");
  out.data_home = variable("XDG_DATA_HOME");
  out.cache_home = variable("XDG_CACHE_HOME");
  out.runtime_dir = variable("XDG_RUNTIME_DIR");
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when there is no fixed limit, and 16384 bytes is used then.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd record {};
  struct passwd* found = nullptr;
  // Any failure, including a record larger than the buffer or no record for the uid, leaves
  // account_home unset rather than failing the read.
  if (::getpwuid_r(::getuid(), &record, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr)
    out.account_home = found->pw_dir;
  return out;
}

std::optional<std::string> home_folder(const BaseDirSources& sources) {
  if (set(sources.home))
    return sources.home;
  if (set(sources.account_home))
    return sources.account_home;
  return std::nullopt;
}

Result<std::string> cache_base_folder(const BaseDirSources& sources) {
  return base_directory(sources.cache_home, home_folder(sources), ".cache");
}

Result<ApplicationFolders> application_folders(const BaseDirSources& sources,
                                               std::string_view identifier) {
  const std::optional<std::string> home = home_folder(sources);
  // Data is resolved before cache, so when both fail the data folder's error is the one reported.
  Result<std::string> data_base = base_directory(sources.data_home, home, ".local/share");
  if (!data_base)
    return fail(data_base.error());
  Result<std::string> cache_base = cache_base_folder(sources);
  if (!cache_base)
    return fail(cache_base.error());
  return ApplicationFolders{.data = join(*data_base, identifier),
                            .cache = join(*cache_base, identifier)};
}

}  // namespace vellumo::files
