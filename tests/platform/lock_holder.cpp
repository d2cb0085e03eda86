// Takes the instance lock named on the command line, says "locked" and keeps
// it until it is killed or its input ends.

#include "platform/single_instance.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    Platform::TSingleInstanceLock lock(application.arguments().value(1));
    std::printf("%s\n", lock.Acquired() ? "locked" : "refused");
    std::fflush(stdout);
    char buffer[16];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
    }
    return lock.Acquired() ? 0 : 1;
}
