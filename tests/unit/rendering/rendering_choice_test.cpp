/*
 * Checks choose_rendering, which picks Software or Hardware from an optional override and a
 * callback that reports the GL renderer string. It also checks settings_for, which turns that
 * choice into RenderingSettings, leaving alone the switches the user has already set. Each row
 * also states whether the probe had to be called, since the probe should run only when the
 * override does not decide.
 */
#include <gtest/gtest.h>

#include "core/rendering/rendering_choice.h"

namespace vellumo::rendering {
namespace {

struct Case {
  std::string name;
  // An empty optional means no override was given.
  std::optional<std::string> override_value;
  // std::nullopt stands for a machine where no GL renderer could be found.
  std::optional<std::string> gl_renderer;  // what the probe would answer
  // Whether the user already set the toolkit's own renderer switch; it maps to the first field of
  // RenderingSettings.
  bool user_toolkit = false;
  // Whether the user already set the engine's own switch; it maps to the second field.
  bool user_engine = false;
  Rendering expected;
  RenderingSettings settings;
  // Whether choose_rendering must call the probe for this row.
  bool probe_asked;
};

class Choice : public ::testing::TestWithParam<Case> {};

TEST_P(Choice, FollowsTheOverrideThenTheRendererAndLeavesTheUsersOwnVariables) {
  const Case& c = GetParam();
  bool asked = false;
  // The probe only records that it was called and hands back the row's renderer string.
  Rendering chosen = choose_rendering(c.override_value, [&] {
    asked = true;
    return c.gl_renderer;
  });
  EXPECT_EQ(chosen, c.expected);
  EXPECT_EQ(asked, c.probe_asked) << "the GL probe costs a context: only when it decides";
  // settings_for sees only the chosen Rendering and the two user flags, never the override or the
  // probe.
  EXPECT_EQ(settings_for(chosen, c.user_toolkit, c.user_engine), c.settings);
}

// Both fields false means nothing is changed. kLight sets both, and only software rendering gets
// it.
const RenderingSettings kDefaults{false, false};
const RenderingSettings kLight{true, true};

// Only the exact overrides "software" and "hardware" decide without probing; "Software" and "" are
// ignored, and the probe decides. llvmpipe, softpipe, "Software Rasterizer", SWRAST in capitals,
// and no GL at all mean Software. Any other renderer, including a virtual GPU, means Hardware.
// Under Software, each field the user already set stays false. Hardware gives kDefaults whatever
// the user set.
INSTANTIATE_TEST_SUITE_P(
    Table, Choice,
    ::testing::Values(
        Case{"Llvmpipe",
             {},
             "llvmpipe (LLVM 15.0.6, 256 bits)",
             false,
             false,
             Rendering::Software,
             kLight,
             true},
        Case{"Softpipe", {}, "softpipe", false, false, Rendering::Software, kLight, true},
        Case{"Swrast", {}, "Software Rasterizer", false, false, Rendering::Software, kLight, true},
        Case{"SwrastUpperCase", {}, "SWRAST", false, false, Rendering::Software, kLight, true},
        Case{"NoGlAtAll", {}, std::nullopt, false, false, Rendering::Software, kLight, true},
        Case{"IntelGpu",
             {},
             "Mesa Intel(R) UHD Graphics 620 (KBL GT2)",
             false,
             false,
             Rendering::Hardware,
             kDefaults,
             true},
        Case{"AmdGpu",
             {},
             "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)",
             false,
             false,
             Rendering::Hardware,
             kDefaults,
             true},
        Case{"VirtualGpu",
             {},
             "virgl (NVIDIA GeForce GTX 1080)",
             false,
             false,
             Rendering::Hardware,
             kDefaults,
             true},
        Case{"ForcedSoftwareOnAGpu", "software", "Mesa Intel(R) UHD Graphics 620", false, false,
             Rendering::Software, kLight, false},
        Case{"ForcedHardwareOnLlvmpipe", "hardware", "llvmpipe", false, false, Rendering::Hardware,
             kDefaults, false},
        Case{"UnknownOverrideIsIgnored", "Software", "llvmpipe", false, false, Rendering::Software,
             kLight, true},
        Case{"EmptyOverrideIsIgnored", "", "Mesa Intel(R) UHD Graphics 620", false, false,
             Rendering::Hardware, kDefaults, true},
        Case{"UsersToolkitRendererStays",
             {},
             "llvmpipe",
             true,
             false,
             Rendering::Software,
             {false, true},
             true},
        Case{"UsersEngineSwitchStays",
             {},
             "llvmpipe",
             false,
             true,
             Rendering::Software,
             {true, false},
             true},
        Case{"BothUserSwitchesStay",
             "software",
             {},
             true,
             true,
             Rendering::Software,
             {false, false},
             false},
        Case{"HardwareChangesNothingWhateverTheUserSet",
             "hardware",
             {},
             true,
             true,
             Rendering::Hardware,
             kDefaults,
             false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vellumo::rendering
