/*
 * Shows message boxes and modal dialogs, with two ways round the screen. Show and ExecDialog look
 * first at the state behind TestState(), then at the platform name, and just after both open a
 * real window. TTestScope switches that state on, fills it and clears it again, while Show takes
 * answers out of it and adds a record per box. The small mapping functions turn kinds, button sets
 * and Qt button codes into each other's terms.
 */
#include "message_box.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

#include <cstdio>

namespace MessageBox {
namespace {

struct TTestState {
    bool active = false;
    QList<Result> answers;
    QList<TShown> shown;
    std::function<int(QDialog*)> dialogHandler;
};

// Built on the first call and then shared, so Show, ExecDialog and TTestScope work on the same
// object.
TTestState& TestState() {
    static TTestState state;
    return state;
}

// The return after the switch covers a value outside the enumeration.
Result DismissAnswer(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok:
        return Result::Ok;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel:
        return Result::Cancel;
    case Buttons::OkAbort:
        return Result::Abort;
    case Buttons::YesNo:
        return Result::No;
    }
    return Result::Cancel;
}

QString TitleFor(Kind kind) {
    switch (kind) {
    case Kind::Error:
        return QStringLiteral("Error");
    case Kind::Warning:
        return QStringLiteral("Warning");
    case Kind::Information:
        return QStringLiteral("Information");
    case Kind::Confirmation:
        return QStringLiteral("Confirm");
    case Kind::Plain:
        break;
    }
    return QApplication::applicationDisplayName();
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

// A code that is none of these buttons counts as closing the box, so a YesNo box then gives No.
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
        return DismissAnswer(buttons);
    }
}

} // namespace

Result Show(Kind kind, const QString& text, Buttons buttons, QWidget* parent) {
    TTestState& state = TestState();
    // Tested before the platform, so queued answers also count on an offscreen run. With just Yes
    // queued, two YesNo boxes return Yes and then No.
    if (state.active) {
        state.shown.append({kind, text, buttons});
        return state.answers.isEmpty() ? DismissAnswer(buttons) : state.answers.takeFirst();
    }
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        // Nobody can answer a box on a headless run: say what it showed and
        // take the answer of a user who closes it.
        std::fprintf(stderr, "[%s] %s\n", qPrintable(TitleFor(kind)),
                     qPrintable(QString(text).replace(QLatin1Char('\r'), QLatin1Char(' '))));
        return DismissAnswer(buttons);
    }
    QMessageBox box(IconFor(kind), TitleFor(kind), text, StandardButtonsFor(buttons), parent);
    // Message texts use CR as their line break.
    box.setText(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    return ResultFor(box.exec(), buttons);
}

int ExecDialog(QDialog* dialog) {
    TTestState& state = TestState();
    if (state.active)
        return state.dialogHandler ? state.dialogHandler(dialog) : int(QDialog::Rejected);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return QDialog::Rejected;
    return dialog->exec();
}

// Starts from a fresh state, which drops leftover answers, records and handler. The state is
// shared, so scopes must not overlap: a second one clears the first one's queue, and its end
// switches test mode off for both.
TTestScope::TTestScope() {
    TestState() = TTestState{};
    TestState().active = true;
}

TTestScope::~TTestScope() {
    TestState() = TTestState{};
}

// Answers are used up in the order queued, and Show returns them as they are, so pick one that the
// box offers.
void TTestScope::QueueAnswer(Result answer) {
    TestState().answers.append(answer);
}

void TTestScope::SetDialogHandler(std::function<int(QDialog*)> handler) {
    TestState().dialogHandler = std::move(handler);
}

QList<TShown> TTestScope::Shown() const {
    return TestState().shown;
}

// Empties the record as it hands it over, so the next call reports just the boxes shown since;
// Shown() leaves it in place.
QList<TShown> TTestScope::TakeShown() {
    return std::exchange(TestState().shown, {});
}

} // namespace MessageBox
