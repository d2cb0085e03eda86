#pragma once

// Entry points of the simulated libraries are the only symbols they export.
#define DEVSIM_EXPORT extern "C" __attribute__((visibility("default")))
