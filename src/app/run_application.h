#pragma once

// The program: single instance, the four windows, the message loop. Returns
// the process exit code.
int RunApplication(int argc, char** argv);

// Starts the program anew once this instance has ended and released its
// single-instance lock (the new one would refuse to start before), without
// the options of this one.
void RequestRestartAfterExit();
bool RestartAfterExitRequested();
