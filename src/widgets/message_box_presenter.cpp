/*
 * Draws message boxes with QMessageBox for the MessageBox module. InstallWidgetMessageBoxes
 * registers ShowWidgetBox as the presenter; that builds a box through CreateWidgetBox, runs it and
 * maps the pressed button back to a Result. On an offscreen run it prints the message and returns
 * the dismiss answer without building a box. ExecDialog is a separate path for dialogs and does
 * not use the presenter.
 */
#include "message_box_presenter.h"

#include "core/message_box.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

namespace {

using MessageBox::Buttons;
using MessageBox::Kind;
using MessageBox::Result;

bool Headless() {
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

QMessageBox::Icon IconFor(Kind kind) {
    switch (kind) {
    case Kind::Error:
        return QMessageBox::Critical;
    case Kind::Warning:
        return QMessageBox::Warning;
    case Kind::Information:
        return QMessageBox::Information;
    case Kind::Confirmation:
        return QMessageBox::Question;
    case Kind::Plain:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons StandardButtonsFor(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok:
        return QMessageBox::Ok;
    case Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::OkAbort:
        return QMessageBox::Ok | QMessageBox::Abort;
    case Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// A code that is none of these buttons is treated as a dismissal, whose answer depends on the
// button set.
Result ResultFor(int button, Buttons buttons) {
    switch (button) {
    case QMessageBox::Ok:
        return Result::Ok;
    case QMessageBox::Cancel:
        return Result::Cancel;
    case QMessageBox::Abort:
        return Result::Abort;
    case QMessageBox::Yes:
        return Result::Yes;
    case QMessageBox::No:
        return Result::No;
    default:
        return MessageBox::DismissAnswer(buttons);
    }
}

// The reverse of ResultFor for the five results; a value outside the enumeration gives NoButton.
QMessageBox::StandardButton StandardButtonFor(Result result) {
    switch (result) {
    case Result::Ok:
        return QMessageBox::Ok;
    case Result::Cancel:
        return QMessageBox::Cancel;
    case Result::Abort:
        return QMessageBox::Abort;
    case Result::Yes:
        return QMessageBox::Yes;
    case Result::No:
        return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

} // namespace

// The box as it is drawn: plain text, whatever characters a device or a file
// put into the message.
std::unique_ptr<QMessageBox> CreateWidgetBox(Kind kind, const QString& text, Buttons buttons,
                                             QWidget* owner, std::optional<Result> defaultButton) {
    // A kind without a title of its own gets the application's display name.
    const QString title = MessageBox::TitleFor(kind).isEmpty()
                              ? QApplication::applicationDisplayName()
                              : MessageBox::TitleFor(kind);
    // CR LF must be replaced before the single CR: "a\r\nb" becomes "a\nb", while the other order
    // would give "a\n\nb" with a blank line.
    auto box =
        std::make_unique<QMessageBox>(IconFor(kind), title,
                                      QString(text)
                                          .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                          .replace(QLatin1Char('\r'), QLatin1Char('\n')),
                                      StandardButtonsFor(buttons), owner);
    // Qt's default format guesses from the text, so a message that looks like HTML would be drawn
    // as rich text.
    box->setTextFormat(Qt::PlainText);
    // With no value given, Qt chooses the default button itself.
    if (defaultButton)
        box->setDefaultButton(StandardButtonFor(*defaultButton));
    return box;
}

namespace {

Result ShowWidgetBox(Kind kind, const QString& text, Buttons buttons, QObject* parent,
                     std::optional<Result> defaultButton) {
    if (Headless()) {
        MessageBox::PrintUnanswered(kind, text);
        return MessageBox::DismissAnswer(buttons);
    }
    // The parent comes as a QObject, and the type test makes the cast valid; null or a non-widget
    // parent gives a box without an owner.
    QWidget* owner = parent && parent->isWidgetType() ? static_cast<QWidget*>(parent) : nullptr;
    const std::unique_ptr<QMessageBox> box =
        CreateWidgetBox(kind, text, buttons, owner, defaultButton);
    return ResultFor(box->exec(), buttons);
}

} // namespace

void InstallWidgetMessageBoxes() {
    MessageBox::SetPresenter(ShowWidgetBox);
}

int ExecDialog(QDialog* dialog) {
    // The test scope comes first, so its handler also answers on an offscreen run, where the
    // dialog would otherwise be rejected unshown.
    if (MessageBox::TestScopeActive())
        return MessageBox::TestDialogAnswer(dialog);
    if (Headless())
        return QDialog::Rejected;
    return dialog->exec();
}
