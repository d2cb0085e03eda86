#include "ip_edit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>

#include <algorithm>

namespace {

constexpr int FieldCount = 4;
constexpr int FieldLength = 3;

// Typing stops at three characters, as a length limit would stop it; but
// unlike QLineEdit's length limit this leaves text that the program writes
// whole ("-200" from a negative part of an address text).
class TFieldLengthValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        return input.size() <= FieldLength ? Acceptable : Invalid;
    }
};

// Blank and control characters: what is trimmed from an address text.
bool IsBlank(QChar c) {
    return c.unicode() <= u' ';
}

// The sign and the decimal digits at the start of a text, after blanks.
struct TLeadingNumber {
    bool Negative = false;
    QStringView Digits;
};

TLeadingNumber LeadingNumber(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    TLeadingNumber number;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        number.Negative = text[i] == u'-';
        ++i;
    }
    const qsizetype first = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    number.Digits = text.sliced(first, i - first);
    return number;
}

int DigitValue(QChar digit) {
    return digit.unicode() - u'0';
}

// A part of an address text as its field shows it: the number that the part
// starts with (0 if none), modulo 256 with its sign kept, so that 300 gives 44
// and -1 stays -1.
QString PartText(QStringView part) {
    const TLeadingNumber number = LeadingNumber(part);
    int value = 0;
    for (const QChar digit : number.Digits)
        value = (value * 10 + DigitValue(digit)) % 256;
    return QString::number(number.Negative ? -value : value);
}

// The byte that a field's text stands for: the number it starts with, capped
// at 255. Typing gives digits only; a negative number (written through an
// address text) and pasted text that does not start with a number count as 0,
// so the numeric values always stay bytes.
int ByteValue(QStringView text) {
    const TLeadingNumber number = LeadingNumber(text);
    if (number.Negative)
        return 0;
    int value = 0;
    for (const QChar digit : number.Digits) {
        value = value * 10 + DigitValue(digit);
        if (value > 255)
            return 255;
    }
    return value;
}

// Whether a key types a character, as opposed to moving the cursor, deleting,
// or being a dialog's Tab, Return or Escape. Control with a letter types a
// control character; the clipboard keys are among them.
bool TypesCharacter(const QKeyEvent* event) {
    for (const auto key : {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
                           QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll}) {
        if (event->matches(key))
            return true;
    }
    if ((event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) &&
        event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
        return true;
    const QString text = event->text();
    return !text.isEmpty() && text.front().isPrint();
}

} // namespace

TIPByteEdit::TIPByteEdit(QWidget* parent) : QLineEdit(QStringLiteral("0"), parent) {
    setAlignment(Qt::AlignCenter);
    setValidator(new TFieldLengthValidator(this));
    // Composed input would bypass the key filter of the address edit.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

QSize TIPByteEdit::sizeHint() const {
    ensurePolished();
    // Beside its text the line edit keeps 2 pixels on each side and one for
    // the cursor; the style adds the frame.
    constexpr int TextSpace = 2 * 2 + 1;
    const QMargins margins = textMargins();
    const QSize text(fontMetrics().horizontalAdvance(QStringLiteral("000")) + TextSpace +
                         margins.left() + margins.right(),
                     fontMetrics().height());
    QStyleOptionFrame option;
    initStyleOption(&option);
    const int width = style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, this).width();
    return {width, QLineEdit::sizeHint().height()};
}

QSize TIPByteEdit::minimumSizeHint() const {
    return {sizeHint().width(), QLineEdit::minimumSizeHint().height()};
}

void TIPByteEdit::mousePressEvent(QMouseEvent* event) {
    FPressed = event->button() == Qt::LeftButton;
    QLineEdit::mousePressEvent(event);
}

void TIPByteEdit::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    const bool click = FPressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    FPressed = false;
    if (click)
        emit Click();
}

void TIPByteEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    QLineEdit::mouseDoubleClickEvent(event);
    // The release that follows is not a click of its own.
    FPressed = false;
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

TIPEdit::TIPEdit(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    for (int i = 0; i < FieldCount; ++i) {
        // Font, colours and tool tip come from the panel through Qt's
        // inheritance.
        auto* edit = new TIPByteEdit(this);
        edit->setObjectName(QStringLiteral("ByteEdit%1").arg(i));
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, &TIPEdit::Change);
        connect(edit, &TIPByteEdit::Click, this, &TIPEdit::ByteClick);
        connect(edit, &TIPByteEdit::DblClick, this, &TIPEdit::DblClick);
        ByteEdits[i] = edit;

        auto* dot = new QLabel(QStringLiteral("."), this);
        dot->setObjectName(QStringLiteral("DotLabel%1").arg(i));
        dot->setAlignment(Qt::AlignCenter);
        dot->setBackgroundRole(QPalette::Base);
        dot->setAutoFillBackground(true);
        // A click on a dot is a click on the panel.
        dot->setAttribute(Qt::WA_TransparentForMouseEvents);
        DotLabels[i] = dot;
    }
    DotLabels[FieldCount - 1]->clear();
    DotLabels[FieldCount - 1]->hide();
    // Focus given to the control itself goes to the first field.
    setFocusProxy(ByteEdits[0]);

    SizeChanged();
    resize(sizeHint());
    SetAccessibleCaption(QStringLiteral("Address"));
}

QString TIPEdit::Text() const {
    QStringList parts;
    for (const TIPByteEdit* edit : ByteEdits)
        parts << edit->text();
    return parts.join(u'.');
}

void TIPEdit::SetText(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    // The added dot ends the last part, so an empty text still sets the
    // first field.
    const QString rest = text.sliced(first, last - first) + u'.';
    QStringView parts(rest);
    for (int i = 0; i < FieldCount; ++i) {
        const qsizetype dot = parts.indexOf(u'.');
        if (dot < 0)
            break;
        SetFieldText(i, PartText(parts.first(dot)));
        parts = parts.sliced(dot + 1);
    }
}

std::uint32_t TIPEdit::HValue() const {
    std::uint32_t value = 0;
    for (int i = 0; i < FieldCount; ++i)
        value = value << 8 | std::uint32_t(FieldValue(i));
    return value;
}

void TIPEdit::SetHValue(std::uint32_t value) {
    for (int i = 0; i < FieldCount; ++i)
        SetFieldText(i, QString::number(value >> (8 * (FieldCount - 1 - i)) & 0xFF));
}

std::uint32_t TIPEdit::NValue() const {
    std::uint32_t value = 0;
    for (int i = 0; i < FieldCount; ++i)
        value |= std::uint32_t(FieldValue(i)) << (8 * i);
    return value;
}

void TIPEdit::SetNValue(std::uint32_t value) {
    for (int i = 0; i < FieldCount; ++i)
        SetFieldText(i, QString::number(value >> (8 * i) & 0xFF));
}

void TIPEdit::SetAccessibleCaption(const QString& caption) {
    setAccessibleName(caption);
    for (int i = 0; i < FieldCount; ++i)
        ByteEdits[i]->setAccessibleName(
            QStringLiteral("%1, part %2 of %3").arg(caption).arg(i + 1).arg(FieldCount));
}

void TIPEdit::SetEnabled(bool enabled) {
    setEnabled(enabled);
    for (int i = 0; i < FieldCount; ++i) {
        ByteEdits[i]->setEnabled(enabled);
        DotLabels[i]->setEnabled(enabled);
    }
    FEnabled = enabled;
}

QSize TIPEdit::sizeHint() const {
    const QSize field = ByteEdits[0]->sizeHint();
    const int dot = DotLabels[0]->sizeHint().width();
    return QSize(FieldCount * field.width() + (FieldCount - 1) * dot, field.height())
        .grownBy(contentsMargins());
}

QSize TIPEdit::minimumSizeHint() const {
    const QSize field = ByteEdits[0]->minimumSizeHint();
    const int dot = DotLabels[0]->sizeHint().width();
    return QSize(FieldCount * field.width() + (FieldCount - 1) * dot, field.height())
        .grownBy(contentsMargins());
}

bool TIPEdit::eventFilter(QObject* watched, QEvent* event) {
    const int index = FieldIndex(watched);
    if (index < 0)
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        return ByteKeyPress(index, static_cast<QKeyEvent*>(event));
    case QEvent::FocusIn:
        if (FFocusInside)
            return false;
        ByteFocusIn(index);
        // A field other than the first never took the focus in the end.
        return index != 0;
    case QEvent::FocusOut: {
        // A pop-up menu or another window taking the focus for a while does
        // not leave the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            ByteExit(index);
        return false;
    }
    default:
        return false;
    }
}

void TIPEdit::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        SizeChanged();
}

void TIPEdit::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    LayoutFields();
}

void TIPEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    FPanelPressed = true;
}

void TIPEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    const bool click = FPanelPressed && rect().contains(event->position().toPoint());
    FPanelPressed = false;
    if (click)
        emit Click();
}

void TIPEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QFrame::mouseDoubleClickEvent(event);
        return;
    }
    FPanelPressed = false;
    emit DblClick();
}

int TIPEdit::FieldIndex(const QObject* object) const {
    const auto found = std::find(ByteEdits.begin(), ByteEdits.end(), object);
    return found == ByteEdits.end() ? -1 : int(found - ByteEdits.begin());
}

// Digits and Backspace pass; "." and a blank move on to the next field; every
// other character is swallowed. Keys that type nothing (arrows, Delete, Tab,
// Return) keep their usual meaning. Returns whether the key is swallowed.
bool TIPEdit::ByteKeyPress(int index, const QKeyEvent* event) {
    if (event->key() == Qt::Key_Backspace)
        return false;
    const QString text = event->text();
    if (text.size() == 1 && text[0] >= u'0' && text[0] <= u'9')
        return false;
    const bool plain =
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && (text == u"." || text == u" ")) {
        if (index < FieldCount - 1) {
            SkipNextClick = true;
            // As Tab would: the next field's text is selected, so typing
            // replaces it.
            ByteEdits[index + 1]->setFocus(Qt::TabFocusReason);
        }
        return true;
    }
    return TypesCharacter(event);
}

// The focus came into the control from outside, by keyboard or by a click
// into any field: it goes on to the first field.
void TIPEdit::ByteFocusIn(int index) {
    FFocusInside = true;
    if (index != 0)
        ByteEdits[0]->setFocus(Qt::TabFocusReason);
    emit Enter();
}

void TIPEdit::ByteExit(int index) {
    SetFieldText(index, QString::number(FieldValue(index)));
    // The application's focus widget is already the one that takes the focus.
    if (FieldIndex(QApplication::focusWidget()) < 0) {
        FFocusInside = false;
        emit Exit();
    }
}

void TIPEdit::ByteClick() {
    if (SkipNextClick) {
        SkipNextClick = false;
        return;
    }
    emit Click();
}

// Only a real change reaches the change signal, and an unchanged field keeps
// its cursor and undo history.
void TIPEdit::SetFieldText(int index, const QString& text) {
    if (ByteEdits[index]->text() != text)
        ByteEdits[index]->setText(text);
}

int TIPEdit::FieldValue(int index) const {
    return ByteValue(ByteEdits[index]->text());
}

// Four fields of equal width, each at least "000" wide, with a dot right of
// each; pixels left over stay on the right.
void TIPEdit::LayoutFields() {
    const QRect area = contentsRect();
    const int dot = DotLabels[0]->sizeHint().width();
    const int field = std::max(ByteEdits[0]->minimumSizeHint().width(),
                               (area.width() - (FieldCount - 1) * dot) / FieldCount);
    for (int i = 0; i < FieldCount; ++i) {
        const int left = area.left() + i * (field + dot);
        ByteEdits[i]->setGeometry(left, area.top(), field, area.height());
        DotLabels[i]->setGeometry(left + field, area.top(), dot, area.height());
    }
}

// The control grows rather than cut its fields.
void TIPEdit::SizeChanged() {
    setMinimumSize(minimumSizeHint());
    updateGeometry();
    LayoutFields();
}
