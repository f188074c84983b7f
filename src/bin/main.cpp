// The client proper: the product's entry on the GTK shell, for the service origin the build
// compiled in. Started through its launcher (launcher.cpp).

#include <string>
#include <vector>

#include "app/entry.h"
#include "shell/gtk/gtk_platform.h"
#include "shell/gtk/process/stop_signals.h"

#ifndef VELLUMO_MOCK_CAPTURE_DEVICES
#define VELLUMO_MOCK_CAPTURE_DEVICES 0
#endif

namespace {

// The dynamic loader runs an executable's pre-initialisers before the initialisers of every
// library it loaded: the earliest code of the client. Stop signals that came while the loader
// ran are pending, blocked by the launcher, and reach the handler here.
void catch_stop_signals_first(int, char**, char**) {
  vellumo::shell::gtk::catch_stop_signals();
}

[[gnu::used, gnu::section(".preinit_array")]] void (*const preinit_stop_signals)(
    int, char**, char**) = &catch_stop_signals_first;

}  // namespace

int main(int argc, char** argv) {
  auto platform =
      vellumo::shell::gtk::make_gtk_platform(std::vector<std::string>(argv, argv + argc));
  return vellumo::app::run_entry({VELLUMO_SERVICE_URL, VELLUMO_MOCK_CAPTURE_DEVICES != 0},
                                 *platform);
}
