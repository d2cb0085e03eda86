/*
 * Keeps an edit's typing limit in a dynamic property, apart from maxLength, which SetStoredText
 * may raise for a long value. The first user edit lowers maxLength to the limit again; textEdited
 * is not emitted for setText, so stored values don't trigger this.
 */
#include "field_text.h"

#include <QLineEdit>
#include <QVariant>

#include <algorithm>

namespace {

constexpr char LimitProperty[] = "FieldLimit";

int FieldLimit(const QLineEdit* edit) {
    const QVariant limit = edit->property(LimitProperty);
    return limit.isValid() ? limit.toInt() : edit->maxLength();
}

} // namespace

void SetFieldLimit(QLineEdit* edit, int limit) {
    edit->setProperty(LimitProperty, limit);
    edit->setMaxLength(limit);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] {
        const int typedLimit = FieldLimit(edit);
        if (edit->maxLength() <= typedLimit)
            return;
        // Cutting the text would put the cursor at its start.
        const int cursor = std::min(edit->cursorPosition(), typedLimit);
        // With a limit of 8 and a stored text of 10, deleting one character leaves 9, which this
        // cuts to 8.
        edit->setMaxLength(typedLimit);
        edit->setCursorPosition(cursor);
    });
}

void SetStoredText(QLineEdit* edit, const QString& text) {
    edit->setMaxLength(std::max(FieldLimit(edit), int(text.size())));
    edit->setText(text);
}
