// Compositing follows the GL renderers the machine has: off with software
// rendering only, on when a GPU device can be opened.
#include "shell/host/rendering.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace ov::host {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

TEST(Rendering, SoftwareOnlyWithoutAnOpenableGpuDevice) {
  struct Case {
    const char* what;
    std::vector<const char*> devices;  // files made under the fake /dev
    const char* always_software;       // LIBGL_ALWAYS_SOFTWARE
    const char* gallium;               // GALLIUM_DRIVER
    bool software;
  };
  const Case cases[] = {
      {"no devices at all", {}, nullptr, nullptr, true},
      {"a card node without a render node", {"dri/card0"}, nullptr, nullptr, true},
      {"a render node", {"dri/card0", "dri/renderD128"}, nullptr, nullptr, false},
      {"the NVIDIA control device", {"nvidiactl"}, nullptr, nullptr, false},
      {"software forced over a render node", {"dri/renderD128"}, "1", nullptr, true},
      {"software switched off again", {"dri/renderD128"}, "0", nullptr, false},
      {"llvmpipe chosen over a render node", {"dri/renderD128"}, nullptr, "llvmpipe", true},
      {"a hardware Gallium driver", {"dri/renderD128"}, nullptr, "radeonsi", false},
  };
  for (const Case& c : cases) {
    TempDir dev;
    std::filesystem::create_directories(dev / "dri");
    for (const char* name : c.devices) std::ofstream(dev / name) << "";
    ScopedEnv software("LIBGL_ALWAYS_SOFTWARE", c.always_software);
    ScopedEnv gallium("GALLIUM_DRIVER", c.gallium);
    EXPECT_EQ(software_gl_only(dev.path()), c.software) << c.what;
  }
}

TEST(Rendering, ADeviceThatCannotBeOpenedDoesNotCount) {
  if (::geteuid() == 0) GTEST_SKIP() << "root opens any file";
  TempDir dev;
  std::filesystem::create_directories(dev / "dri");
  std::ofstream(dev / "dri/renderD128") << "";
  std::filesystem::permissions(dev / "dri/renderD128", std::filesystem::perms::none);
  ScopedEnv software("LIBGL_ALWAYS_SOFTWARE", nullptr);
  ScopedEnv gallium("GALLIUM_DRIVER", nullptr);
  EXPECT_TRUE(software_gl_only(dev.path()));
}

TEST(Rendering, TheOverrideWinsOverTheMachine) {
  struct Case {
    const char* value;
    WebKitHardwareAccelerationPolicy policy;
  };
  const Case cases[] = {
      {"always", WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS},
      {"never", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER},
  };
  for (const Case& c : cases) {
    ScopedEnv forced("ORVANTA_COMPOSITING", c.value);
    EXPECT_EQ(acceleration_policy(), c.policy) << c.value;
  }
  ScopedEnv forced("ORVANTA_COMPOSITING", nullptr);
  ScopedEnv software("LIBGL_ALWAYS_SOFTWARE", "1");
  EXPECT_EQ(acceleration_policy(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace
}  // namespace ov::host
