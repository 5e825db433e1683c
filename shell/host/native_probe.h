// Test tooling of the window host, off unless ORVANTA_SELFTEST_NATIVE names
// a folder: what the native parts the page cannot see show as they first
// appear goes into a file in that folder, reported as a line
// "SELFTEST native <kind> <path> <left> <top> <width> <height>" (its place on
// the screen), so that a test reads what they say as the user sees it. The date pop-up's calendar draws its names itself, so it is
// drawn into a PDF file ("date-popup"); a file dialog is made of labels, which
// are written one a line ("file-dialog"), insensitive ones included.
#pragma once

namespace ov::host {

// Installs the probe when the variable is set; once per process.
void probe_native_parts_from_environment();

}  // namespace ov::host
