#pragma once

#include <QStringList>

// norvelctl-benchmark fleet: worlds of many simulated devices, one apply to
// all of them at several job counts; prints a table. The exit code says
// whether every device was written and the targets were met.
int RunFleetBenchmark(const QStringList& arguments);
