#pragma once

#include <functional>
#include <thread>

// A step of the start that runs on a thread of its own while the program goes
// on with what does not need it. Wait() before anything that does; the step
// is waited for when it goes at the latest.
class TStartupStep {
public:
    explicit TStartupStep(std::function<void()> step);
    ~TStartupStep();
    TStartupStep(const TStartupStep&) = delete;
    TStartupStep& operator=(const TStartupStep&) = delete;

    void Wait();

private:
    std::thread FThread;
};

// Reads the system's font configuration: every configuration file of the font
// library and its caches, the longest single step of a start. The first text
// that a window lays out needs it.
void ReadFontConfiguration();

// Fills the application's font database from the font configuration; the
// first text laid out waits for it. Needs the application object.
void FillFontDatabase();
