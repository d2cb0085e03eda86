#pragma once

namespace Platform {

// Opens /dev/null on each of standard input, output and error that is closed
// (a program started with ">&-", or by a service manager that closed them).
// Otherwise the next file the program opens, a lock file say, takes the
// number of the closed stream and receives what is written to it: the trace
// and the output. Called first thing by each program, before any thread or
// file is opened; a stream that cannot be opened stays closed.
void OpenClosedStandardStreams();

} // namespace Platform
