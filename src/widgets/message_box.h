#pragma once

#include <QList>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// Every message box and every modal dialog of the program goes through here,
// so tests can answer them and read what was shown.
namespace MessageBox {

enum class Kind { Error, Warning, Information, Confirmation, Plain };
enum class Buttons { Ok, OkCancel, OkAbort, YesNo, YesNoCancel };
enum class Result { Ok, Cancel, Abort, Yes, No };

// Shows a modal message box and returns the button that closed it. Closing the
// box without a button counts as its Cancel, No or Abort (Ok for a box with
// the single button OK).
Result Show(Kind kind, const QString& text, Buttons buttons, QWidget* parent = nullptr);

// Shows a modal dialog of the program; returns its result code.
int ExecDialog(QDialog* dialog);

// What a box showed, as tests see it.
struct TShown {
    Kind kind;
    QString text;
    Buttons buttons;
};

// Test mode: no box is shown. Each box takes the next queued answer, or, when
// none is queued, the button a user closing the box would get. Dialogs go to
// the dialog handler, or return QDialog::Rejected without one.
class TTestScope {
public:
    TTestScope();
    ~TTestScope();
    TTestScope(const TTestScope&) = delete;
    TTestScope& operator=(const TTestScope&) = delete;

    void QueueAnswer(Result answer);
    void SetDialogHandler(std::function<int(QDialog*)> handler);
    QList<TShown> Shown() const;
    QList<TShown> TakeShown();
};

} // namespace MessageBox
