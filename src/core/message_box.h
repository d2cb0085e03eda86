#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QObject;

// Every message box of the program goes through here, so tests can answer
// them and read what was shown. The boxes themselves are drawn by the
// presenter that the GUI installs (widgets/message_box_presenter.h); code that
// needs no window can still ask its questions.
namespace MessageBox {

enum class Kind { Error, Warning, Information, Confirmation, Plain };
enum class Buttons { Ok, OkCancel, OkAbort, YesNo, YesNoCancel };
enum class Result { Ok, Cancel, Abort, Yes, No };

// Shows a modal message box and returns the button that closed it. Message
// texts use CR as their line break and are plain text, never markup. The
// default button (the one Enter presses) is the first of the set unless
// another is named.
Result Show(Kind kind, const QString& text, Buttons buttons, QObject* parent = nullptr,
            std::optional<Result> defaultButton = std::nullopt);

// The answer of a user who closes the box without pressing a button: Cancel,
// No or Abort where the box has one, else Ok.
Result DismissAnswer(Buttons buttons);

// Caption of a box of this kind ("Error", "Warning", ...); empty for a plain
// box, which shows the application's name.
QString TitleFor(Kind kind);

// A box that nobody can answer (no window, or a headless run): its caption and
// text on standard error; the caller then takes DismissAnswer.
void PrintUnanswered(Kind kind, const QString& text);

// Draws a box; installed once by the GUI. Without one, boxes are written to
// standard error and answered as if closed.
using Presenter = std::function<Result(Kind, const QString&, Buttons, QObject* parent,
                                       std::optional<Result> defaultButton)>;
void SetPresenter(Presenter presenter);

// What a box showed, as tests see it.
struct TShown {
    Kind kind;
    QString text;
    Buttons buttons;
    std::optional<Result> defaultButton;
};

// Test mode: no box is shown. Each box takes the box handler's answer, else
// the next queued answer, or, when none is queued, DismissAnswer. Modal dialogs go to the dialog
// handler, or are rejected without one (see widgets/message_box_presenter.h).
class TTestScope {
public:
    TTestScope();
    ~TTestScope();
    TTestScope(const TTestScope&) = delete;
    TTestScope& operator=(const TTestScope&) = delete;

    void QueueAnswer(Result answer);
    // Answers boxes by what they show; a box for which the handler gives no
    // answer takes the next queued one.
    void SetBoxHandler(std::function<std::optional<Result>(const TShown& shown)> handler);
    // The handler gets the dialog (a QDialog) and returns its result code.
    void SetDialogHandler(std::function<int(QObject* dialog)> handler);
    QList<TShown> Shown() const;
    QList<TShown> TakeShown();
};

// For the dialog runner: whether a test scope is active, and its answer for a
// dialog.
bool TestScopeActive();
int TestDialogAnswer(QObject* dialog);

} // namespace MessageBox
