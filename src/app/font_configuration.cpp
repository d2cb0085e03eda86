#include "font_configuration.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

TStartupStep::TStartupStep(std::function<void()> step) : FThread(std::move(step)) {}

TStartupStep::~TStartupStep() {
    Wait();
}

void TStartupStep::Wait() {
    if (FThread.joinable())
        FThread.join();
}

void ReadFontConfiguration() {
    FcInit();
}

void FillFontDatabase() {
    // Every function of the font database may be called from any thread.
    QFontDatabase::families();
}
