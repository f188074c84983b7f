#pragma once
// The application configuration's values as the build wrote them from the configuration file at the
// top of the tree. Constants with static storage; any thread.

#include <span>
#include <string_view>

namespace vellumo::config {

// Raw texts, before the version is parsed. The configuration declares no windows, no content
// policy and no grants to pages: the shell has none of these mechanisms, so there is nothing to
// set and no field for it.
struct ConfigValues {
  std::string_view product_name;
  std::string_view identifier;
  std::string_view version;
  std::string_view package_name;
  std::string_view authors;
  std::string_view description;
  // The folder, relative to the top of the tree, whose files make the built-in asset table.
  std::string_view built_in_pages;
  std::span<const std::string_view> icons;  // relative to the top of the tree, in order
};

const ConfigValues& generated_config_values();

}  // namespace vellumo::config
