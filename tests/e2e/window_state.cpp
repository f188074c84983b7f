#include "window_state.h"

#include <sstream>

namespace vellumo::e2e {
namespace {

Result<CommandResult> run_ok(const Session& session, const std::vector<std::string>& argv) {
  auto result = session.run(argv);
  if (!result)
    return result;
  if (!result->status.exited_with(0))
    return fail(join_argv(argv) + ": " + describe(result->status) + ": " + result->err);
  return result;
}

}  // namespace

Result<bool> is_minimized(const Session& session, WindowId window) {
  auto prop = run_ok(session, {"xprop", "-id", std::to_string(window), "WM_STATE"});
  if (!prop)
    return fail(prop.error());
  if (prop->out.find("window state: Iconic") != std::string::npos)
    return true;
  if (prop->out.find("window state: Normal") != std::string::npos)
    return false;
  return fail("no WM_STATE on window " + std::to_string(window) + ": " + prop->out);
}

std::optional<WindowId> active_window(const Session& session) {
  auto active = session.run({"xdotool", "getactivewindow"});
  if (!active || !active->status.exited_with(0))
    return std::nullopt;
  std::istringstream in(active->out);
  WindowId id = 0;
  if (in >> id)
    return id;
  return std::nullopt;
}

Result<void> minimize(const Session& session, WindowId window) {
  auto done = run_ok(session, {"xdotool", "windowminimize", "--sync", std::to_string(window)});
  if (!done)
    return fail(done.error());
  return Ok{};
}

Result<void> activate(const Session& session, WindowId window) {
  auto done = run_ok(session, {"xdotool", "windowactivate", "--sync", std::to_string(window)});
  if (!done)
    return fail(done.error());
  return Ok{};
}

Result<std::vector<WindowId>> windows_of_class(const Session& session, const std::string& name) {
  auto found = session.run({"xdotool", "search", "--onlyvisible", "--class", name});
  if (!found)
    return fail(found.error());
  std::vector<WindowId> ids;
  std::istringstream in(found->out);
  for (WindowId id = 0; in >> id;)
    ids.push_back(id);
  return ids;
}

}  // namespace vellumo::e2e
