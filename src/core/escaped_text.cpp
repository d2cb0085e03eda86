#include "escaped_text.h"

QString EscapeControls(QStringView text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        // The control characters all lie below U+00A0: C0, DEL and C1.
        if (c.category() == QChar::Other_Control) {
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            continue;
        }
        shown += c;
    }
    return shown;
}
