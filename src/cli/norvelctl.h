#pragma once

// norvelctl: lists, shows, exports, compares, configures and resets devices
// and restores the versions kept of them, from the command line, with the
// device operations of the window.

#include <QString>
#include <QStringList>

#include <functional>

// The exit codes.
enum TExitCode : int {
    ExitDone = 0,     // every device done
    ExitFailed = 1,   // at least one device failed (the others are done)
    ExitUsage = 2,    // a usage error, or a file that does not pass the check
    ExitNoDevice = 3, // no device matched
};

// Where the command writes: its output (standard output), its messages
// (standard error) and the progress of the devices (standard error on a
// terminal, else nowhere). Each call is one line without its line end; the
// progress comes from several threads at once.
struct TCommandStreams {
    std::function<void(const QString&)> Out;
    std::function<void(const QString&)> Err;
    std::function<void(const QString&)> Progress;
    // Bytes as they are, to standard output (export to "-").
    std::function<void(const QByteArray&)> OutBytes;
    // Whether standard output is gone (its reader ended): what the command
    // reports of changed devices then goes to standard error as well.
    std::function<bool()> OutGone;
};

// Runs one command: the arguments after the program's name. The device
// libraries are loaded on the calling thread, which must be the one of the
// QCoreApplication.
int RunNorvelctl(const QStringList& arguments, const TCommandStreams& streams);

// The usage text of --help.
QString NorvelctlUsage();
