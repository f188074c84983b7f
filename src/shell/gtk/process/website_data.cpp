#include "shell/gtk/process/website_data.h"

#include "core/files/owner_only.h"
#include "core/files/paths.h"

namespace vellumo::shell::gtk {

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
    auto session = glib::GObjectPtr<EngineSession>::adopt(webkit_network_session_new_ephemeral());
#else
    auto session = glib::GObjectPtr<EngineSession>::adopt(webkit_web_context_new_ephemeral());
#endif
    return sandboxed(
        NetworkSession{.session = std::move(session), .in_memory_because = std::move(because)});
  };
  Result<files::ApplicationFolders> folders =
      files::application_folders(files::read_base_dir_sources(), identifier);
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
  const std::string cookies = files::join(folders->data, "cookies.sqlite");
  // The engine's SQLite store starts from an empty file, and SQLite gives its journals the store's
  // mode: a store made owner-only keeps every sign-in of the user's to the user.
  files::make_owner_only_file(cookies);
#ifdef VELLUMO_GTK4
  auto session = glib::GObjectPtr<EngineSession>::adopt(
      webkit_network_session_new(folders->data.c_str(), folders->cache.c_str()));
  WebKitCookieManager* cookie_manager = webkit_network_session_get_cookie_manager(session.get());
#else
  auto manager = glib::GObjectPtr<WebKitWebsiteDataManager>::adopt(
      webkit_website_data_manager_new("base-data-directory", folders->data.c_str(),
                                      "base-cache-directory", folders->cache.c_str(), nullptr));
  auto session = glib::GObjectPtr<EngineSession>::adopt(
      webkit_web_context_new_with_website_data_manager(manager.get()));
  WebKitCookieManager* cookie_manager = webkit_web_context_get_cookie_manager(session.get());
#endif
  // Without a persistent store the engine keeps every cookie in memory only, so a sign-in that the
  // service meant to last ends with the process. Session cookies still end with it: the store keeps
  // only cookies with an expiry.
  webkit_cookie_manager_set_persistent_storage(cookie_manager, cookies.c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return sandboxed(NetworkSession{.session = std::move(session)});
}

}  // namespace vellumo::shell::gtk
