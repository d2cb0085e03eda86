// norvelctl: the device operations of the window, from the command line.

#include "cli/fleet.h"
#include "cli/norvelctl.h"

#include <QCoreApplication>

#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex OutputMutex;

void WriteLine(std::FILE* stream, const QString& line) {
    const std::lock_guard lock(OutputMutex);
    const QByteArray bytes = line.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    InstallInterruptHandler();
    TCommandStreams streams;
    streams.Out = [](const QString& line) {
        WriteLine(stdout, line);
    };
    streams.Err = [](const QString& line) {
        WriteLine(stderr, line);
    };
    // Progress only for a person watching; a script's log gets the outcome.
    if (::isatty(STDERR_FILENO))
        streams.Progress = streams.Err;
    InstallCommandLineBoxes(streams.Err);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return RunNorvelctl(arguments, streams);
}
