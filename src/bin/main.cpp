// The client's executable: the product's entry on the GTK shell, for the service origin the build
// compiled in.

#include <string>
#include <vector>

#include "app/entry.h"
#include "shell/gtk/gtk_platform.h"

#ifndef VELLUMO_MOCK_CAPTURE_DEVICES
#define VELLUMO_MOCK_CAPTURE_DEVICES 0
#endif

int main(int argc, char** argv) {
  auto platform =
      vellumo::shell::gtk::make_gtk_platform(std::vector<std::string>(argv, argv + argc));
  return vellumo::app::run_entry({VELLUMO_SERVICE_URL, VELLUMO_MOCK_CAPTURE_DEVICES != 0},
                                 *platform);
}
