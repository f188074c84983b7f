#pragma once
// The engine's network session of this application: website data (cookies, storage, caches) in
// folders of its own under the XDG base directories, named by the application identifier, and
// persistent cookies kept in the engine's SQLite store there. Main thread, before any web view.

#include <webkit/webkit.h>

#include <string>

#include "core/support/result.h"
#include "shell/gtk/gobject_ptr.h"

namespace vellumo::shell::gtk {

struct WebsiteDataFolders {
  std::string data;   // $XDG_DATA_HOME/IDENTIFIER: storage, databases, the cookie store
  std::string cache;  // $XDG_CACHE_HOME/IDENTIFIER: the HTTP cache and other throw-away data
};

// The folders for `identifier`, which must be a valid application id (no separators, no "..").
// Fails when the user's XDG base directories are not absolute paths.
Result<WebsiteDataFolders> website_data_folders(const std::string& identifier);

// Creates the folders (owner-only) and a network session that keeps its data there. Fails when a
// folder cannot be created; nothing of the engine's shared default session is touched.
Result<GObjectPtr<WebKitNetworkSession>> make_network_session(const std::string& identifier);

}  // namespace vellumo::shell::gtk
