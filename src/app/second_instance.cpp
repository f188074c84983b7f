#include "app/second_instance.h"

#include <utility>

#include "app/fatal.h"
#include "app/window_factory.h"

namespace vellumo::app {

// The arguments and the working directory go with this call, unread.
void handle_second_instance(const SharedState& state, std::shared_ptr<shell::AppHandle> app,
                            std::vector<std::string> /*args*/, std::string /*cwd*/) {
  spawn_worker([state, app = std::move(app)]() mutable {
    (void)show_main_window(std::move(state), std::move(app));
  });
}

}  // namespace vellumo::app
