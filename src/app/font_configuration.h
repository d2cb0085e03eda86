#pragma once

#include <thread>

// Reads the system's font configuration on a thread of its own while the
// application object connects to the display. The first text that a window
// lays out needs it, and reading it (every configuration file of the font
// library, its caches) is the longest single step of a start; on a second
// processor it costs the start nothing. Wait() before any text is measured.
class TFontConfigurationReader {
public:
    TFontConfigurationReader();
    ~TFontConfigurationReader();
    TFontConfigurationReader(const TFontConfigurationReader&) = delete;
    TFontConfigurationReader& operator=(const TFontConfigurationReader&) = delete;

    void Wait();

private:
    std::thread FThread;
};
