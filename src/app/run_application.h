#pragma once

// The program: single instance, the four windows, the message loop. Returns
// the process exit code.
int RunApplication(int argc, char** argv);

// Name of the per-user lock and message channel of the running instance.
extern const char* const InstanceMutexName;
