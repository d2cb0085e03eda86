#include "serial_selection.h"

#include "cli/commands/command.h"

#include <algorithm>

std::uint32_t ParseSerial(const QString& text) {
    bool ok = false;
    const std::uint32_t serial = text.toUInt(&ok);
    if (!ok || serial == 0)
        throw TUsageError{QStringLiteral("\"%1\" is not a serial number.").arg(text)};
    return serial;
}

std::vector<std::uint32_t> ParseSerials(const QStringList& texts) {
    std::vector<std::uint32_t> serials;
    for (const QString& text : texts) {
        const std::uint32_t serial = ParseSerial(text);
        if (std::find(serials.begin(), serials.end(), serial) == serials.end())
            serials.push_back(serial);
    }
    return serials;
}
