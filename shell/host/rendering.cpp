// Choosing the web view's compositing from the GL renderers the machine has.
#include "shell/host/rendering.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "storage/folder_entries.h"

namespace ov::host {
namespace {

std::string_view env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string_view(v) : std::string_view();
}

bool truthy(std::string_view v) { return !v.empty() && v != "0" && v != "false" && v != "no"; }

bool can_open(const std::filesystem::path& device) {
  int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

bool software_gl_only(const std::filesystem::path& devices) {
  if (truthy(env("LIBGL_ALWAYS_SOFTWARE"))) return true;
  const std::string_view gallium = env("GALLIUM_DRIVER");
  if (gallium == "llvmpipe" || gallium == "softpipe" || gallium == "swrast") return true;
  if (auto entries = folder_entries(devices / "dri")) {
    for (const FolderEntry& entry : *entries) {
      if (entry.name.starts_with("renderD") && can_open(devices / "dri" / entry.name)) return false;
    }
  }
  return !can_open(devices / "nvidiactl");
}

WebKitHardwareAccelerationPolicy acceleration_policy() {
  const std::string_view forced = env("ORVANTA_COMPOSITING");
  if (forced == "always") return WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
  if (forced == "never") return WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
  return software_gl_only() ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
}

}  // namespace ov::host
