#pragma once

// A user at the program's real main window, against a simulated world of
// devices of its own. The user starts the window as the program does and
// works it only with the mouse and the keyboard, on controls found by their
// object names; boxes are answered by what they say, and the modal dialogs
// that the program opens run their own modal loop while a script of the
// user's clicks and types in them. Nothing here calls a handler or a sequence
// of the program.

#include "app/main_form.h"
#include "app/startup_windows.h"
#include "core/message_box.h"
#include "devsim/devsim_home.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QTimer;
namespace Platform {
class TClock;
}
class QTreeWidget;
class QTreeWidgetItem;
struct TDevsimCase;

class TUser {
public:
    // A fresh world with every time at zero and pauses that cost nothing.
    TUser();
    ~TUser();
    TUser(const TUser&) = delete;
    TUser& operator=(const TUser&) = delete;

    bool WorldReady() const;
    TDevsimHome& World();
    // Every time of the world multiplied by this factor (devices' own ones
    // included).
    void SetTimeScale(double scale);
    // Another process of the user renumbers the CAN driver's channels: a
    // device is unplugged without this program hearing of it, and the driver
    // enumerates its channels anew there.
    void RenumberChannelsElsewhere(std::uint32_t unplugged);

    // Starts the program's windows with these command-line arguments, as the
    // program makes them at its start (the main window shows, its dialogs
    // wait hidden); the main window's deferred start then runs as soon as
    // events are processed.
    void Start(const QStringList& arguments = {});
    TMainForm* Window() const { return FWindows.MainForm.get(); }
    // The main window's start is over and a device is ready: its facts are
    // listed on the Info page.
    bool Connected() const;
    // Starts the program, chooses the device in the selection dialog (giving
    // the simulated world's password "norvel" when the device asks for one)
    // and waits until it is ready; false when it never was.
    bool ChooseAndConnect(std::uint32_t serial, const QStringList& arguments = {});

    // The device's stored document, as its bytes read in ISO-8859-1.
    QString StoredText(std::uint32_t serial);
    // The value of the first attribute of that name in a document's text;
    // empty when there is none.
    static QString DocumentAttribute(const QString& document, const QString& name);

    // What to do in the next modal dialog of that object name; a dialog
    // without a script is closed at once, as by its close box.
    void WhenDialog(const QString& name, std::function<void(QDialog*)> script);
    // The object names of the modal dialogs shown, in order.
    QStringList DialogsShown() const { return FDialogsShown; }
    // A script left its dialog open for longer than a user would wait.
    bool DialogLeftOpen() const { return FDialogLeftOpen; }

    // Answers boxes whose text contains the fragment (the first matching
    // answer wins); other boxes are closed as by their close box.
    void Answer(const QString& fragment, MessageBox::Result answer);
    // Runs once, when a box whose text contains the fragment shows.
    void WhenBox(const QString& fragment, std::function<void()> action);
    QList<MessageBox::TShown> Boxes() const;
    // The first box whose text contains the fragment.
    std::optional<MessageBox::TShown> Box(const QString& fragment) const;

    // The program's trace lines (the debugger output), from the start on.
    QStringList Trace() const;
    // Program time runs this many times faster than real time: its waits and
    // pauses shrink alike (set before Start; the world's times are scaled
    // with SetTimeScale).
    void SetProgramTimeFactor(double factor);

    // Controls.
    template <class T = QWidget> T* Find(const QString& name) const {
        return Window() ? Window()->findChild<T*>(name) : nullptr;
    }
    static void Click(QWidget* widget);
    static void RightClick(QWidget* widget);
    // Replaces an edit's text as a user does: a click into it, everything
    // selected, the new text typed over it.
    static void Type(QLineEdit* edit, const QString& text);
    static void Press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The window manager asks the window to close, as its close box or
    // Alt+F4 does: the request goes to the window's native window.
    static void CloseFromWindowManager(QWidget* window);
    // Brings a page of the main window to the front by clicking its tab.
    void ShowPage(const QString& sheetName);
    // Chooses an item of a combo box with the keyboard.
    static void Choose(QWidget* comboBox, const QString& itemText);

    // The device list of the selection dialog: the row of a serial number
    // (a channel row unless asked for a discovery row).
    static QTreeWidgetItem* DeviceRow(QDialog* selection, std::uint32_t serial,
                                      bool discoveryRow = false);
    static void ClickRow(QTreeWidget* list, QTreeWidgetItem* row);
    // Selects the device's row and presses Next.
    static void ChooseDevice(QDialog* selection, std::uint32_t serial);
    // In a file dialog of the program, which opens in the home folder: a name
    // typed, the dialog's accept button pressed.
    static void ChooseFile(QDialog* dialog, const QString& typed);
    // Clicks a control of the main window once it is enabled (the window
    // enables its buttons when it is idle).
    void ClickWhenEnabled(const QString& name);

    QString StatusText(int panel) const;
    // The value of a row of the Info page's list; empty when there is none.
    QString InfoValue(const QString& setting) const;

    // Lets the program run, as its message loop runs when the user does
    // nothing (idle time included), until the condition holds; false when it
    // still does not after the time-out.
    static bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 15000);

    // Runs an action once, as soon as a condition holds while the program
    // keeps processing messages (for instance while it waits for a device).
    void WhenTrue(std::function<bool()> condition, std::function<void()> action);

private:
    int RunDialog(QObject* object);

    std::unique_ptr<TDevsimCase> FCase;
    std::unique_ptr<Platform::TClock> FClock;
    std::shared_ptr<QStringList> FTrace = std::make_shared<QStringList>();
    QList<QPointer<QTimer>> FPolls;
    TStartupWindows FWindows;
    QHash<QString, QList<std::function<void(QDialog*)>>> FDialogScripts;
    QStringList FDialogsShown;
    bool FDialogLeftOpen = false;
    struct TAnswer {
        QString Fragment;
        MessageBox::Result Answer;
    };
    QList<TAnswer> FAnswers;
    struct TBoxAction {
        QString Fragment;
        std::function<void()> Action;
    };
    QList<TBoxAction> FBoxActions;
};
