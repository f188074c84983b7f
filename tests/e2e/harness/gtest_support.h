#pragma once
// Glue between the harness and GoogleTest. Test thread only.

#include <string>

#include <gtest/gtest.h>

namespace vellumo::e2e {

// "Suite.Case" (parameterised: "Prefix/Suite.Case/Param") of the running test, for artefact
// folders.
inline std::string current_test_name() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (info == nullptr) {
    return "outside-test";
  }
  return std::string(info->test_suite_name()) + "." + info->name();
}

}  // namespace vellumo::e2e
