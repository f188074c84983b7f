#pragma once
// The application configuration's values as the build wrote them from the configuration file at the
// top of the tree. Constants with static storage; any thread.

#include <optional>
#include <span>
#include <string_view>

namespace vellumo::config {

// Raw texts, before the version is parsed. Settings the shell cannot honour (declared windows,
// capabilities, a tray icon, extra asset headers) are refused when the build is configured, so they
// have no field here.
struct ConfigValues {
  std::string_view product_name;
  std::string_view identifier;
  std::string_view version;
  std::string_view package_name;
  std::string_view authors;
  std::string_view description;
  std::optional<std::string_view> dev_url;
  std::string_view frontend_dist;
  std::span<const std::string_view> bundle_icons;
  std::optional<std::string_view> csp;
  std::optional<std::string_view> dev_csp;
  bool freeze_prototype = false;
};

const ConfigValues& generated_config_values();

}  // namespace vellumo::config
