#include "shell/gtk/website_data.h"

#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>

namespace vellumo::shell::gtk {
namespace {

// Cookies, storage and caches of a signed-in service are the user's alone: other users of the
// machine may not even list them.
constexpr int kOwnerOnly = 0700;

Result<void> make_folder(const std::string& path) {
  if (g_mkdir_with_parents(path.c_str(), kOwnerOnly) != 0) {
    return fail(Error{"cannot create " + path + ": " + std::strerror(errno)});
  }
  return Ok{};
}

}  // namespace

Result<WebsiteDataFolders> website_data_folders(const std::string& identifier) {
  const char* data_home = g_get_user_data_dir();
  const char* cache_home = g_get_user_cache_dir();
  // A relative base would put the data wherever the program happens to be started.
  for (const char* base : {data_home, cache_home}) {
    if (!g_path_is_absolute(base))
      return fail(Error{std::string("the user's XDG base directory is not absolute: ") + base});
  }
  g_autofree char* data = g_build_filename(data_home, identifier.c_str(), nullptr);
  g_autofree char* cache = g_build_filename(cache_home, identifier.c_str(), nullptr);
  return WebsiteDataFolders{.data = data, .cache = cache};
}

Result<GObjectPtr<WebKitNetworkSession>> make_network_session(const std::string& identifier) {
  Result<WebsiteDataFolders> folders = website_data_folders(identifier);
  if (!folders)
    return fail(folders.error());
  for (const std::string& folder : {folders->data, folders->cache}) {
    if (Result<void> made = make_folder(folder); !made)
      return fail(made.error());
  }
  auto session = GObjectPtr<WebKitNetworkSession>::adopt(
      webkit_network_session_new(folders->data.c_str(), folders->cache.c_str()));
  // Without a persistent store the engine keeps every cookie in memory only, so a sign-in that the
  // service meant to last ends with the process. Session cookies still end with it: the store keeps
  // only cookies with an expiry.
  g_autofree char* cookies = g_build_filename(folders->data.c_str(), "cookies.sqlite", nullptr);
  webkit_cookie_manager_set_persistent_storage(
      webkit_network_session_get_cookie_manager(session.get()), cookies,
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return session;
}

}  // namespace vellumo::shell::gtk
