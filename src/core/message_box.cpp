/*
 * Answers message boxes through one of three routes: the test state, the installed presenter, or
 * standard error. An active test scope takes precedence over the presenter, so no box is drawn
 * while it lives. Test scope objects hold nothing themselves; they all act on a single shared
 * state, which also serves the dialog runner's questions.
 */
#include "message_box.h"

#include <QCoreApplication>

#include <cstdio>

namespace MessageBox {
namespace {

struct TTestState {
    bool active = false;
    QList<Result> answers;
    QList<TShown> shown;
    std::function<int(QObject*)> dialogHandler;
    std::function<std::optional<Result>(const TShown&)> boxHandler;
};

TTestState& TestState() {
    static TTestState state;
    return state;
}

Presenter& InstalledPresenter() {
    static Presenter presenter;
    return presenter;
}

} // namespace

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
    return QString();
}

Result Show(Kind kind, const QString& text, Buttons buttons, QObject* parent,
            std::optional<Result> defaultButton) {
    TTestState& state = TestState();
    if (state.active) {
        const TShown shown{kind, text, buttons, defaultButton};
        // Recorded before any answer is sought, so a handler that reads the shown list finds its
        // own box there.
        state.shown.append(shown);
        // A copy: the handler may run a nested box of its own.
        if (const auto handler = state.boxHandler) {
            if (const std::optional<Result> answer = handler(shown))
                return *answer;
        }
        // Queued answers leave in the order they were added and are not compared with the box's
        // buttons. With Yes and No queued, this box gets Yes and the next gets No.
        return state.answers.isEmpty() ? DismissAnswer(buttons) : state.answers.takeFirst();
    }
    if (InstalledPresenter())
        return InstalledPresenter()(kind, text, buttons, parent, defaultButton);
    PrintUnanswered(kind, text);
    return DismissAnswer(buttons);
}

void PrintUnanswered(Kind kind, const QString& text) {
    const QString title =
        TitleFor(kind).isEmpty() ? QCoreApplication::applicationName() : TitleFor(kind);
    QString line = text;
    // The pair goes first, so "a\r\nb" becomes "a b"; replacing CR first would leave the line feed
    // behind and split the output line.
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    std::fprintf(stderr, "[%s] %s\n", qPrintable(title), qPrintable(line));
    std::fflush(stderr);
}

void SetPresenter(Presenter presenter) {
    InstalledPresenter() = std::move(presenter);
}

TTestScope::TTestScope() {
    // Starts from a fresh state, dropping earlier answers, records and handlers. Scopes must not
    // nest, since the end of an inner one also switches off the outer.
    TestState() = TTestState{};
    TestState().active = true;
}

TTestScope::~TTestScope() {
    TestState() = TTestState{};
}

void TTestScope::QueueAnswer(Result answer) {
    TestState().answers.append(answer);
}

void TTestScope::SetBoxHandler(std::function<std::optional<Result>(const TShown&)> handler) {
    TestState().boxHandler = std::move(handler);
}

void TTestScope::SetDialogHandler(std::function<int(QObject*)> handler) {
    TestState().dialogHandler = std::move(handler);
}

QList<TShown> TTestScope::Shown() const {
    return TestState().shown;
}

QList<TShown> TTestScope::TakeShown() {
    // Hands over the records and leaves an empty list, so the next call returns only boxes shown
    // since.
    return std::exchange(TestState().shown, {});
}

bool TestScopeActive() {
    return TestState().active;
}

int TestDialogAnswer(QObject* dialog) {
    // 0 is QDialog::Rejected. A copy: the handler may show dialogs itself.
    const auto handler = TestState().dialogHandler;
    return handler ? handler(dialog) : 0;
}

} // namespace MessageBox
