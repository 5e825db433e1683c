// Benchmark tooling of the window host, off unless ORVANTA_BENCH_TRACE is
// set: one line "BENCH call <name> <ns>" on standard output for every call the
// page sends, "BENCH reply <name> <ns>" for every reply handed back to it, and
// "BENCH shown - <ns>" once the page first holds an element matching
// ORVANTA_BENCH_SHOWN (a CSS selector) and has painted it. Times are
// CLOCK_MONOTONIC nanoseconds, so the benchmark compares them with the moment
// it started the process. With ORVANTA_BENCH_TRACE=record each reply line is
// followed by "BENCH envelope <name> <the reply's envelope>", from which the
// benchmark's bare window answers. "BENCH mark <what> <ns>" marks the steps
// of the start (main, window, load, committed; the application also started).
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace ov::host {

bool startup_trace_enabled();
void trace_mark(std::string_view what);
void trace_call(std::string_view name);
void trace_reply(std::string_view name, std::string_view envelope);
// Adds the page script and the message channel that report "shown"; nothing
// unless tracing.
void install_shown_probe(WebKitUserContentManager* manager);

}  // namespace ov::host
