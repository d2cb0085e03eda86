#include "font_configuration.h"

#include <fontconfig/fontconfig.h>

TFontConfigurationReader::TFontConfigurationReader() : FThread([] { FcInit(); }) {}

TFontConfigurationReader::~TFontConfigurationReader() {
    Wait();
}

void TFontConfigurationReader::Wait() {
    if (FThread.joinable())
        FThread.join();
}
