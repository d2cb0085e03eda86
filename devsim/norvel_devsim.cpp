// norvel-devsim: inspects and changes the world of the simulated devices.

#include "devsim_tool.h"

#include <QCoreApplication>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return Devsim::RunDevsimTool(arguments, std::cout, std::cerr);
}
