// The client's executable: the product's entry on the GTK shell, for the service origin the build
// compiled in.

#include "app/entry.h"
#include "shell/gtk/gtk_platform.h"

#ifndef VELLUMO_MOCK_CAPTURE_DEVICES
#define VELLUMO_MOCK_CAPTURE_DEVICES 0
#endif

int main() {
  auto platform = vellumo::shell::gtk::make_gtk_platform();
  return vellumo::app::run_entry({VELLUMO_SERVICE_URL, VELLUMO_MOCK_CAPTURE_DEVICES != 0},
                                 *platform);
}
