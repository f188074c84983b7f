#pragma once
// The generated configuration handed to the shell at start-up. build_generated_context() may run on
// any thread (the entry runs it on a start-up thread of its own); the record is a plain value that
// the caller then owns.

#include <span>
#include <string>
#include <vector>

#include "core/config/assets.h"
#include "core/config/config_values.h"
#include "core/config/semver.h"
#include "core/config/window_icon.h"
#include "core/support/result.h"

namespace vellumo::config {

struct PackageInfo {
  std::string name;  // the product name
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// What the configuration does not hold is as deliberate as what it does: it declares no window
// (every window is made in code), sets no content policy, and grants pages nothing, because the
// shell gives pages no channel to native code.
struct GeneratedContext {
  std::string product_name;
  std::string identifier;
  std::string version;  // as written in the configuration; parsed in package.version
  PackageInfo package;

  std::string built_in_pages;      // the folder the asset table was made from
  std::vector<std::string> icons;  // in the configured order

  std::span<const AssetEntry> assets;  // read with get_asset(assets, key)
  WindowIcon default_window_icon;
};

// Assembles the generated configuration from `values`; fails when the version does not parse.
Result<GeneratedContext> build_generated_context(const ConfigValues& values);

// The same from the values the build compiled in.
Result<GeneratedContext> build_generated_context();

}  // namespace vellumo::config
