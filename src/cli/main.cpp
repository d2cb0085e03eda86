// norvelctl: the device operations of the window, from the command line.

#include "cli/fleet.h"
#include "cli/norvelctl.h"
#include "platform/standard_streams.h"

#include <QCoreApplication>

#include <atomic>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <csignal>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex OutputMutex;
// Standard output's reader has gone (head, a closed pipe): nothing more is
// written there.
std::atomic<bool> OutputGone{false};

void Write(std::FILE* stream, const QByteArray& bytes, bool lineEnd) {
    const std::lock_guard lock(OutputMutex);
    if (stream == stdout && OutputGone.load())
        return;
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    if (lineEnd)
        std::fputc('\n', stream);
    if (std::fflush(stream) != 0 || std::ferror(stream)) {
        std::clearerr(stream);
        if (stream == stdout)
            OutputGone.store(true);
    }
}

} // namespace

int main(int argc, char* argv[]) {
#ifdef __GLIBC__
    // Up to 64 jobs allocate and free on threads of their own; each thread
    // would get a heap of its own that keeps what was freed, and the peak
    // memory would grow with the jobs times the fleet's size (330 MB instead
    // of 70 MB for 256 devices of a 2000-device world at 64 jobs). Two heaps
    // shared by all cost no measurable time.
    mallopt(M_ARENA_MAX, 2);
#endif
    Platform::OpenClosedStandardStreams();
    // A reader that goes away (head) makes the writes fail instead of ending
    // the program, which may be writing a device.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication application(argc, argv);
    InstallInterruptHandler();
    TCommandStreams streams;
    streams.Out = [](const QString& line) {
        Write(stdout, line.toLocal8Bit(), true);
    };
    streams.Err = [](const QString& line) {
        Write(stderr, line.toLocal8Bit(), true);
    };
    streams.OutBytes = [](const QByteArray& bytes) {
        Write(stdout, bytes, false);
    };
    streams.OutGone = [] {
        return OutputGone.load();
    };
    // Progress only for a person watching; a script's log gets the outcome.
    if (::isatty(STDERR_FILENO))
        streams.Progress = streams.Err;
    InstallCommandLineBoxes(streams.Err);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return RunNorvelctl(arguments, streams);
}
