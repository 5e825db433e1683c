// Whether the web view composites its layers with GL. With only a software
// GL renderer (Mesa's llvmpipe, as under Xvfb or without a GPU driver),
// compositing costs about a third of the process tree's memory and draws
// every screen the same as painting without it, so it is turned off there.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>

namespace ov::host {

// No GL renderer but a software one: Mesa's software rendering is forced
// (LIBGL_ALWAYS_SOFTWARE, GALLIUM_DRIVER), or no GPU device can be opened
// (no DRM render node under `devices`/dri, no NVIDIA control device).
bool software_gl_only(const std::filesystem::path& devices = "/dev");

// NEVER when software_gl_only(), else ALWAYS. ORVANTA_COMPOSITING ("always"
// or "never") overrides the choice, for measuring the two against each other.
WebKitHardwareAccelerationPolicy acceleration_policy();

}  // namespace ov::host
