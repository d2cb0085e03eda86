#include "debug_output.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <unistd.h>

namespace Platform {
namespace {

std::mutex& SinkMutex() {
    static std::mutex mutex;
    return mutex;
}

DebugOutputSink& Sink() {
    static DebugOutputSink sink;
    return sink;
}

void WriteToStandardError(std::string_view line) {
    // A single write() of a line is atomic towards other writers of the same
    // pipe up to PIPE_BUF; longer lines are still written in order because the
    // caller holds the sink mutex.
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return; // nobody listening: the line is lost, as a trace may be
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
}

} // namespace

namespace {

std::atomic<bool> TraceFlag{false};

} // namespace

void SetTraceEnabled(bool enabled) {
    TraceFlag.store(enabled, std::memory_order_relaxed);
}

bool TraceEnabled() {
    return TraceFlag.load(std::memory_order_relaxed);
}

void WriteDebugOutput(std::string_view line) {
    std::lock_guard lock(SinkMutex());
    if (Sink())
        Sink()(line);
    else
        WriteToStandardError(line);
}

void SetDebugOutputSink(DebugOutputSink sink) {
    std::lock_guard lock(SinkMutex());
    Sink() = std::move(sink);
}

} // namespace Platform
