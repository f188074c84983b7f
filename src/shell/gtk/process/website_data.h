#pragma once
// The engine's network session of this application: website data (cookies, storage, caches) in
// folders of its own under the XDG base directories, named by the application identifier, and
// persistent cookies kept in the engine's SQLite store there; or, where no such folder can be had,
// all of it in memory for the run. Main thread, before any web view.

#include <optional>
#include <string>

#include "core/files/base_dirs.h"
#include "core/support/result.h"
#include "glib_owners/owners.h"
#include "shell/gtk/support/toolkit.h"

namespace vellumo::shell::gtk {

struct NetworkSession {
  glib::GObjectPtr<EngineSession> session;
  // Set when website data is kept in memory for this run only, saying why.
  std::optional<std::string> in_memory_because = std::nullopt;
};

// A network session that keeps its data in the folders for `identifier`, made owner-only first
// (files::owner_only_folder); in memory when no such folder can be found or made. Fails only when
// another user owns a folder. Nothing of the engine's shared default session is touched. Its web
// content processes run in the engine's sandbox on either engine API.
Result<NetworkSession> make_network_session(const std::string& identifier);

}  // namespace vellumo::shell::gtk
