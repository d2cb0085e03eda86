/*
 * Looks through the arguments for a help or version request and answers it with plain stdio,
 * without needing a QApplication. Both answers go through Finish(), which turns the result of the
 * output into the exit code.
 */
#include "command_line_help.h"

#include "core/program_version.h"

#include <cstdio>
#include <cstring>

namespace {

// The options that ParseCommandLine (core/startup_options.h) takes.
const char* const Usage =
    "Usage: norvel-config [OPTION]...\n"
    "Configure Norvel's network-attached CAN interfaces: pick a device, edit the\n"
    "settings it stores, write them back and restart it.\n"
    "\n"
    "  -debug           trace lines on standard error; extra settings and rows shown\n"
    "  -anydevice       list every device of the maker, not only the known products\n"
    "  -dumpconfig      trace the configuration read from the device (secrets masked)\n"
    "  -dumpconfigfile  write it to xml.txt in the current directory (secrets masked)\n"
    "  -usechannel=N    skip the device selection and take CAN channel N\n"
    "  -h, --help       show this text and exit\n"
    "  --version        show the program's version and exit\n"
    "\n"
    "Options are matched exactly; others are left to Qt (such as -platform) or\n"
    "ignored. The program needs a display: a desktop session, xvfb-run, or\n"
    "QT_QPA_PLATFORM=offscreen. One instance runs per user at a time.\n"
    "See norvel-config(1).\n";

// 0 when the text reached standard output, 1 when it could not be written.
int Finish(bool written) {
    // Output may sit in the stdio buffer after a successful fputs, so a full disk can show up only
    // at the flush. A failed write gives 1 without flushing.
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

std::optional<int> AnswerHelpOrVersion(int argc, const char* const* argv) {
    // Starts at 1 to skip the program name. With "--version -h" the version is printed and -h is
    // not looked at.
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0)
            return Finish(std::fputs(Usage, stdout) >= 0);
        if (std::strcmp(argument, "--version") == 0)
            return Finish(std::printf("norvel-config %s\n", ProgramVersion) >= 0);
    }
    return std::nullopt;
}
