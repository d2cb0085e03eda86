#pragma once

#include <functional>
#include <string_view>

namespace Platform {

// The system's debugger output: here standard error. Each call hands the whole
// line to the kernel with a single write, so lines written by different
// threads never interleave within a line.
void WriteDebugOutput(std::string_view line);

// Tests capture the output instead; an empty function restores standard error.
// Whether the optional trace lines are written ("-debug"); set once at the
// start, read by every thread.
void SetTraceEnabled(bool enabled);
bool TraceEnabled();

using DebugOutputSink = std::function<void(std::string_view)>;
void SetDebugOutputSink(DebugOutputSink sink);

} // namespace Platform
