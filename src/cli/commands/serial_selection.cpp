/*
 * Turns the words of a command line into serial numbers, in the order given and without
 * duplicates. ParseSerials splits each text at its commas and passes every word to AddWord, which
 * expands ranges and leaves the reading of single numbers to ParseSerial. One list and one set of
 * seen numbers go through the whole call, and bad input leaves by a TUsageError.
 */
#include "serial_selection.h"

#include "cli/commands/command.h"

#include <QRegularExpression>

#include <algorithm>
#include <unordered_set>

std::uint32_t ParseSerial(const QString& text) {
    bool ok = false;
    const std::uint32_t serial = text.toUInt(&ok);
    // toUInt takes blanks and a sign around the digits: a serial number is
    // digits alone.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // A number above 4294967295 fails in toUInt, and 0 is refused although it is all digits.
    // Leading zeros pass: "007" gives 7.
    if (!ok || serial == 0 || !digits.match(text).hasMatch())
        throw TUsageError{QStringLiteral("\"%1\" is not a serial number.").arg(text)};
    return serial;
}

namespace {

// One word of a list: a serial number or a range of them.
void AddWord(const QString& word, const QString& given, std::vector<std::uint32_t>& serials,
             std::unordered_set<std::uint32_t>& seen) {
    // The set spans all words and texts of the call, so "3,1-3" gives 3, 1, 2.
    const auto add = [&](std::uint32_t serial) {
        if (seen.insert(serial).second)
            serials.push_back(serial);
    };
    // Only the first dash splits: "5-7-9" becomes "5" and "7-9", and ParseSerial refuses the
    // second part.
    const qsizetype dash = word.indexOf(QLatin1Char('-'));
    if (dash < 0) {
        add(ParseSerial(word));
        return;
    }
    const QString firstText = word.left(dash);
    const QString lastText = word.mid(dash + 1);
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    try {
        first = ParseSerial(firstText);
        last = ParseSerial(lastText);
    } catch (const TUsageError&) {
        throw TUsageError{QStringLiteral("\"%1\" is neither a serial number nor a range such as "
                                         "10001-10040.")
                              .arg(given)};
    }
    if (last < first)
        throw TUsageError{QStringLiteral("\"%1\" is a reversed range; give the lower serial "
                                         "number first (%2-%3).")
                              .arg(word, lastText, firstText)};
    // The reversed case is already out, so the unsigned difference cannot wrap. 1-100000 differs
    // by 99999 and passes; 1-100001 is refused.
    if (last - first >= MaxRangeSerials)
        throw TUsageError{QStringLiteral("\"%1\" names %2 serial numbers; a range takes at most "
                                         "%3.")
                              .arg(word)
                              .arg(qint64(last) - qint64(first) + 1)
                              .arg(MaxRangeSerials)};
    // The end is tested after adding, because with a last number of 4294967295 a condition serial
    // <= last would hold forever.
    for (std::uint32_t serial = first;; ++serial) {
        add(serial);
        if (serial == last)
            break;
    }
}

} // namespace

std::vector<std::uint32_t> ParseSerials(const QStringList& texts) {
    std::vector<std::uint32_t> serials;
    std::unordered_set<std::uint32_t> seen;
    for (const QString& text : texts) {
        const QStringList words = text.split(QLatin1Char(','));
        for (const QString& word : words) {
            if (word.isEmpty() && words.size() > 1)
                throw TUsageError{
                    QStringLiteral("\"%1\" has an empty item; separate serial numbers with one "
                                   "comma.")
                        .arg(text)};
            AddWord(word, words.size() > 1 ? text : word, serials, seen);
        }
    }
    return serials;
}
