#pragma once

// The serial numbers a command is given, read in one place.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// A serial number; a usage error (TUsageError) for any other text.
std::uint32_t ParseSerial(const QString& text);

// Serial numbers in the order given, each once.
std::vector<std::uint32_t> ParseSerials(const QStringList& texts);
