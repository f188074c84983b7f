// The application state the handler tests start from: the service's origin and its dashboard.

#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "app/app_state.h"

namespace vellumo::app {

inline SharedState make_state(std::string_view origin = "https://app.vellumo.example") {
  auto service = url::parse(origin);
  auto dashboard = url::join(*service, "/dashboard");
  return std::make_shared<AppState>(std::move(service.value()), std::move(dashboard.value()));
}

}  // namespace vellumo::app
