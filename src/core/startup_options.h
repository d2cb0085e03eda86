#pragma once

#include <QStringList>

#include <cstdint>

// The five start-up options taken from the command line. The main window
// reads them when it is made and hands them to whatever needs them.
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
