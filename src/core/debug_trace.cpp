/*
 * Formats printf-style messages for the debugger output and masks secret attribute values in
 * configuration text. Both trace functions pass their argument list to one formatter, and only the
 * first asks whether tracing is on. Masking works on QString, with the byte-string overload
 * converting to it and back. Tracing does not mask by itself, so a caller masks such a text first.
 */
#include "debug_trace.h"

#include "platform/debug_output.h"

#include <QRegularExpression>

#include <cstdarg>
#include <cstdio>

namespace {

void Emit(const char* format, va_list arguments) {
    // The line end belongs to the format, so a "%s" that ends in a line break
    // still yields one message with CR LF after it.
    std::string lineFormat(format);
    lineFormat += "\r\n";
    char stackBuffer[512];
    va_list copy;
    va_copy(copy, arguments);
    // This pass consumes the copy, leaving the original list unread for a second pass. The result
    // is the full length needed, even when the buffer was too small.
    const int length = std::vsnprintf(stackBuffer, sizeof stackBuffer, lineFormat.c_str(), copy);
    va_end(copy);
    if (length < 0)
        return;
    // The terminator needs a byte too: 511 characters including CR LF fit, 512 take the second
    // pass.
    if (static_cast<size_t>(length) < sizeof stackBuffer) {
        Platform::WriteDebugOutput(std::string_view(stackBuffer, static_cast<size_t>(length)));
        return;
    }
    std::string line(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(line.data(), line.size(), lineFormat.c_str(), arguments);
    line.resize(static_cast<size_t>(length));
    Platform::WriteDebugOutput(line);
}

// Group 1 is the name, 2 the equals sign with its spacing, 3 or 4 the value by quote style. The
// names repeat those in IsSecretAttribute, so change both together.
const QRegularExpression& SecretAttributePattern() {
    // name = "value" or name = 'value', with the name standing on its own.
    static const QRegularExpression pattern(
        QStringLiteral(
            R"re((?<![\w.:-])(password|passphrase|key[1-4]?)(\s*=\s*)(?:"([^"]*)"|'([^']*)'))re"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

} // namespace

void DebugTrace(const char* format, ...) {
    if (!Platform::TraceEnabled())
        return;
    va_list arguments;
    va_start(arguments, format);
    Emit(format, arguments);
    va_end(arguments);
}

void DebugTraceAlways(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Emit(format, arguments);
    va_end(arguments);
}

bool IsSecretAttribute(std::string_view name) {
    return name == "password" || name == "passphrase" || name == "key" || name == "key1" ||
           name == "key2" || name == "key3" || name == "key4";
}

QString MaskSecrets(const QString& text) {
    static const QString mask = QString::fromLatin1(MaskedSecret.data(), MaskedSecret.size());
    QString result;
    result.reserve(text.size());
    qsizetype last = 0;
    auto matches = SecretAttributePattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // A group that took no part starts at -1, whereas an empty "" still has a position.
        const bool doubleQuoted = match.capturedStart(3) >= 0;
        const QString value = match.captured(doubleQuoted ? 3 : 4);
        const QChar quote = doubleQuoted ? QLatin1Char('"') : QLatin1Char('\'');
        result += QStringView(text).mid(last, match.capturedStart() - last);
        result += match.captured(1) + match.captured(2) + quote +
                  (value.isEmpty() ? QString() : mask) + quote;
        last = match.capturedEnd();
    }
    // Without a match, this copies the whole text.
    result += QStringView(text).mid(last);
    return result;
}

std::string MaskSecrets(std::string_view text) {
    // Latin-1 keeps every byte as it is, whatever the text's encoding.
    const QString masked =
        MaskSecrets(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    return masked.toLatin1().toStdString();
}
