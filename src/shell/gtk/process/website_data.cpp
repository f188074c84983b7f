#include "shell/gtk/process/website_data.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/files/owner_only.h"

namespace vellumo::shell::gtk {
namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

bool set(const std::optional<std::string>& value) {
  return value && !value->empty();
}

// One base directory: the XDG variable if it is absolute, else `below_home` in the home folder.
Result<std::string> base_directory(const std::optional<std::string>& xdg_value,
                                   const std::optional<std::string>& home, const char* below_home) {
  if (set(xdg_value) && g_path_is_absolute(xdg_value->c_str()))
    return *xdg_value;
  if (!home)
    return fail(Error{"there is no home folder"});
  if (!g_path_is_absolute(home->c_str()))
    return fail(Error{"the home folder is not an absolute path: " + *home});
  g_autofree char* joined = g_build_filename(home->c_str(), below_home, nullptr);
  return std::string(joined);
}

}  // namespace

BaseDirSources read_base_dir_sources() {
  BaseDirSources out;
  out.home = variable("HOME");
  out.data_home = variable("XDG_DATA_HOME");
  out.cache_home = variable("XDG_CACHE_HOME");
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd record {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &record, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr)
    out.account_home = found->pw_dir;
  return out;
}

Result<WebsiteDataFolders> website_data_folders(const BaseDirSources& sources,
                                                const std::string& identifier) {
  std::optional<std::string> home;
  if (set(sources.home))
    home = sources.home;
  else if (set(sources.account_home))
    home = sources.account_home;
  Result<std::string> data_base = base_directory(sources.data_home, home, ".local/share");
  if (!data_base)
    return fail(data_base.error());
  Result<std::string> cache_base = base_directory(sources.cache_home, home, ".cache");
  if (!cache_base)
    return fail(cache_base.error());
  g_autofree char* data = g_build_filename(data_base->c_str(), identifier.c_str(), nullptr);
  g_autofree char* cache = g_build_filename(cache_base->c_str(), identifier.c_str(), nullptr);
  return WebsiteDataFolders{.data = data, .cache = cache};
}

void make_private_cookie_store(const std::string& path) {
  // A symbolic link there was put by the user, and its target is theirs to set; a FIFO under the
  // name must not hang the start.
  Result<files::UniqueFd> fd = files::open_regular_at(AT_FDCWD, path, O_RDONLY | O_CREAT, 0600);
  if (!fd)
    return;
  struct stat st {};
  if (::fstat(fd->get(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
    (void)::fchmod(fd->get(), st.st_mode & 0700);
}

namespace {

// WebKitGTK 6.0 always runs web content in its sandbox; the 4.1 API leaves it to the application,
// which must ask before the first web process starts.
NetworkSession sandboxed(NetworkSession session) {
#ifdef VELLUMO_GTK3
  webkit_web_context_set_sandbox_enabled(session.session.get(), TRUE);
#endif
  return session;
}

}  // namespace

Result<NetworkSession> make_network_session(const std::string& identifier) {
  // Kept in memory, the engine writes nothing of the service to disk, and the user signs in again
  // next time; better than not starting, or than keeping a sign-in where others may read it.
  auto in_memory = [](std::string because) {
#ifdef VELLUMO_GTK4
    auto session = GObjectPtr<EngineSession>::adopt(webkit_network_session_new_ephemeral());
#else
    auto session = GObjectPtr<EngineSession>::adopt(webkit_web_context_new_ephemeral());
#endif
    return sandboxed(
        NetworkSession{.session = std::move(session), .in_memory_because = std::move(because)});
  };
  Result<WebsiteDataFolders> folders = website_data_folders(read_base_dir_sources(), identifier);
  if (!folders)
    return in_memory(folders.error().message);
  for (const std::string& folder : {folders->data, folders->cache}) {
    Result<files::UniqueFd, files::FolderError> made = files::owner_only_folder(folder);
    if (made.ok())
      continue;
    if (made.error().other_owner)
      return fail(Error{made.error().message});
    return in_memory(made.error().message);
  }
  g_autofree char* cookies = g_build_filename(folders->data.c_str(), "cookies.sqlite", nullptr);
  make_private_cookie_store(cookies);
#ifdef VELLUMO_GTK4
  auto session = GObjectPtr<EngineSession>::adopt(
      webkit_network_session_new(folders->data.c_str(), folders->cache.c_str()));
  WebKitCookieManager* cookie_manager = webkit_network_session_get_cookie_manager(session.get());
#else
  auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(
      webkit_website_data_manager_new("base-data-directory", folders->data.c_str(),
                                      "base-cache-directory", folders->cache.c_str(), nullptr));
  auto session = GObjectPtr<EngineSession>::adopt(
      webkit_web_context_new_with_website_data_manager(manager.get()));
  WebKitCookieManager* cookie_manager = webkit_web_context_get_cookie_manager(session.get());
#endif
  // Without a persistent store the engine keeps every cookie in memory only, so a sign-in that the
  // service meant to last ends with the process. Session cookies still end with it: the store keeps
  // only cookies with an expiry.
  webkit_cookie_manager_set_persistent_storage(cookie_manager, cookies,
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return sandboxed(NetworkSession{.session = std::move(session)});
}

}  // namespace vellumo::shell::gtk
