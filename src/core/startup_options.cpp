/*
 * Turns the program's arguments into a TStartupOptions by comparing them one at a time; only the
 * channel option carries a value, which goes through a strict integer conversion.
 */
#include "startup_options.h"

#include "core/exceptions.h"

#include <charconv>

namespace {

std::int32_t ToInteger(const QString& text) {
    const std::string digits = text.toStdString();
    const char* first = digits.data();
    const char* last = first + digits.size();
    // std::from_chars accepts a minus sign but no plus, so one leading plus is skipped by hand:
    // "+5" gives 5.
    const bool plus = first != last && *first == '+';
    if (plus)
        ++first;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // Without the plus test "+-5" would pass as -5. Empty text, trailing characters as in "3x" and
    // values beyond 32 bits are refused too.
    if (first == last || (plus && *first == '-') || error != std::errc() || end != last)
        throw EConvertError("'" + digits + "' is not a valid integer value");
    return value;
}

} // namespace

TStartupOptions ParseCommandLine(const QStringList& arguments) {
    static const QString UseChannelPrefix = QStringLiteral("-usechannel=");
    TStartupOptions options;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("-debug"))
            options.TraceEnabled = true;
        else if (argument == QLatin1String("-anydevice"))
            options.AnyDevice = true;
        else if (argument == QLatin1String("-dumpconfig"))
            options.DumpConfig = true;
        else if (argument == QLatin1String("-dumpconfigfile"))
            options.DumpConfigFile = true;
        else if (argument.startsWith(UseChannelPrefix))
            options.UseChannel = ToInteger(argument.mid(UseChannelPrefix.size()));
    }
    // An option that was not given keeps its default, so UseChannel is still -1 here.
    return options;
}
