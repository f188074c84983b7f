#include "shell/gtk/process/open_with_handler.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "glib_owners/owners.h"

namespace vellumo::shell::gtk {
namespace {

// The started program's end, shared by the waiting worker and the child watch, which may fire
// after the worker has stopped waiting.
struct ChildEnd {
  std::mutex mutex;
  std::condition_variable ended;
  std::optional<int> wait_status;
};

void on_child_end(GPid pid, gint wait_status, gpointer data) {
  auto* end = static_cast<std::shared_ptr<ChildEnd>*>(data);
  {
    std::lock_guard lock((*end)->mutex);
    (*end)->wait_status = wait_status;
  }
  (*end)->ended.notify_all();
  g_spawn_close_pid(pid);
}

void forget_child_end(gpointer data) {
  delete static_cast<std::shared_ptr<ChildEnd>*>(data);
}

void keep_pid(GDesktopAppInfo*, GPid pid, gpointer data) {
  *static_cast<GPid*>(data) = pid;
}

std::string message_of(const GError* error, const char* otherwise) {
  return error != nullptr ? error->message : otherwise;
}

}  // namespace

Result<void, OpenFailure> open_with_handler(const std::string& path,
                                            std::chrono::milliseconds grace) {
  auto file = glib::GObjectPtr<GFile>::adopt(g_file_new_for_path(path.c_str()));
  g_autoptr(GError) error = nullptr;
  // The handler for the file's content type as GIO sees it (a folder's is inode/directory).
  auto handler =
      glib::GObjectPtr<GAppInfo>::adopt(g_file_query_default_handler(file.get(), nullptr, &error));
  if (!handler) {
    return fail(OpenFailure{.no_handler = true,
                            .message = message_of(error, "no program is registered for it")});
  }
  g_autofree char* uri = g_file_get_uri(file.get());
  GList uris{.data = uri, .next = nullptr, .prev = nullptr};
  if (!G_IS_DESKTOP_APP_INFO(handler.get())) {
    if (!g_app_info_launch_uris(handler.get(), &uris, nullptr, &error))
      return fail(OpenFailure{.message = message_of(error, "the program could not be started")});
    return Ok{};
  }
  // Started as a child of the client's own (not handed to an intermediate process that ends at
  // once), so that a program that fails is seen failing.
  GPid pid = 0;
  if (!g_desktop_app_info_launch_uris_as_manager(
          G_DESKTOP_APP_INFO(handler.get()), &uris, nullptr,
          static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
          nullptr, keep_pid, &pid, &error))
    return fail(OpenFailure{.message = message_of(error, "the program could not be started")});
  if (pid <= 0)
    return Ok{};  // started through D-Bus: the program's answer does not come back here
  auto end = std::make_shared<ChildEnd>();
  // The default main context: a worker has no loop of its own, and the watch also reaps the
  // program after this call has stopped waiting.
  g_child_watch_add_full(G_PRIORITY_DEFAULT, pid, on_child_end, new std::shared_ptr<ChildEnd>(end),
                         forget_child_end);
  std::unique_lock lock(end->mutex);
  if (!end->ended.wait_for(lock, grace, [&] { return end->wait_status.has_value(); }))
    return Ok{};
  g_autoptr(GError) status = nullptr;
  if (!g_spawn_check_wait_status(*end->wait_status, &status)) {
    g_autofree char* name = g_strdup(g_app_info_get_name(handler.get()));
    return fail(OpenFailure{.message = std::string(name != nullptr ? name : "the program") + ": " +
                                       message_of(status, "it failed")});
  }
  return Ok{};
}

}  // namespace vellumo::shell::gtk
