#pragma once

#include <QStringList>

#include <atomic>
#include <cstdint>

// The five start-up options taken from the command line.
struct TStartupOptions {
    bool TraceEnabled = false;
    bool AnyDevice = false;
    bool DumpConfig = false;
    bool DumpConfigFile = false;
    std::int32_t UseChannel = -1;
};

// Reads the arguments after the program name. Arguments are compared
// case-sensitively and in full, except for the "-usechannel=" prefix; unknown
// ones are ignored and the last "-usechannel=" wins. A value after
// "-usechannel=" that is not an integer raises EConvertError.
TStartupOptions ParseCommandLine(const QStringList& arguments);

// The process-wide options: set once while the main window is constructed,
// read-only afterwards.
const TStartupOptions& StartupOptions();
void SetStartupOptions(const TStartupOptions& options);

// Read by the trace from any thread.
extern std::atomic<bool> TraceEnabled;
