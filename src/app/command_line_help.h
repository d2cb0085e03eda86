#pragma once

#include <optional>

// "--help" (or "-h") and "--version" print on standard output and end the
// program before any window, lock or display is needed. The first of them
// among the arguments wins. Returns the exit code when one was given (0, or 1
// when standard output could not be written), else nothing: the program
// starts.
std::optional<int> AnswerHelpOrVersion(int argc, const char* const* argv);
