/*
 * Plays a person at the program's real windows: it sends mouse and key events to widgets, reads
 * their texts back, and answers the dialogs and message boxes the program opens. The constructor
 * starts a simulated device case and hooks its dialog and box handlers; a journey then sets up the
 * world, registers scripts and answers, and calls Start, which creates and shows the windows.
 * Scripts and answers must be registered before the dialog or box appears, because the handlers
 * look them up at that moment. Waiting runs an event loop, so timers and handlers carry on
 * meanwhile.
 */
#include "user.h"

#include "app/application.h"
#include "app/devsim_case.h"
#include "app/test_snapshot.h"
#include "core/startup_options.h"
#include "device_model.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/window_message.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

namespace {

// How long a script may leave its dialog open before the journey counts as
// stuck; far beyond what any journey needs.
constexpr int DialogPatienceMs = 30000;
// How long a device may take to become ready, or a control usable.
constexpr int ConnectPatienceMs = 15000;

QTreeWidget* DeviceList(QDialog* selection) {
    return selection->findChild<QTreeWidget*>(QStringLiteral("DeviceList"));
}

} // namespace

TUser::TUser() : FCase(std::make_unique<TDevsimCase>()) {
    FCase->Start();
    // The sink captures its own copy of the FTrace pointer and not this; Trace() reads the same
    // list.
    Platform::SetDebugOutputSink([trace = FTrace](std::string_view line) {
        *trace << QString::fromUtf8(line.data(), qsizetype(line.size())).trimmed();
    });
    FCase->Boxes->SetDialogHandler([this](QObject* dialog) { return RunDialog(dialog); });
    FCase->Boxes->SetBoxHandler(
        [this](const MessageBox::TShown& shown) -> std::optional<MessageBox::Result> {
            // At most one action runs for a box, and its answer is still looked up below. takeAt
            // removes the action before it runs, so a second box raised by the action cannot
            // trigger it again.
            for (qsizetype i = 0; i < FBoxActions.size(); ++i) {
                if (shown.text.contains(FBoxActions[i].Fragment)) {
                    const std::function<void()> action = FBoxActions.takeAt(i).Action;
                    action();
                    break;
                }
            }
            // Answers are not used up: one serves each later box with its fragment, and the first
            // registered wins when several match.
            for (const TAnswer& answer : FAnswers)
                if (shown.text.contains(answer.Fragment))
                    return answer.Answer;
            return std::nullopt;
        });
}

// Polls go first, so that no condition or action runs during the teardown; a poll that has already
// fired left a null QPointer, which delete accepts. The exception handler captures this and must
// be cleared too. The windows close while the case still runs and the sink is still set, so boxes
// and debug output from closing are still taken.
TUser::~TUser() {
    for (const QPointer<QTimer>& poll : FPolls)
        delete poll.data();
    if (auto* application = qobject_cast<TApplication*>(qApp))
        application->ExceptionHandler = nullptr;
    if (Window())
        Window()->close();
    FWindows = TStartupWindows();
    Platform::SetDebugOutputSink(nullptr);
    FCase->Stop();
}

// World() dereferences Home without a check, so this must be true before World() is used.
bool TUser::WorldReady() const {
    return FCase->Home != nullptr;
}

TDevsimHome& TUser::World() {
    return *FCase->Home;
}

// Scales time in the simulated world; SetProgramTimeFactor scales the program's own clock instead.
void TUser::SetTimeScale(double scale) {
    World().Change([scale](Devsim::TWorld& world) { world.TimeScale = scale; });
}

// Both steps happen in one Change, the unplugging first, so that the enumeration sees the device
// gone. An unknown serial unplugs nothing, but the channels are enumerated all the same.
void TUser::RenumberChannelsElsewhere(std::uint32_t unplugged) {
    World().Change([unplugged](Devsim::TWorld& world) {
        if (Devsim::TDevice* device = world.FindDevice(unplugged))
            device->Plugged = false;
        world.DriverChannels = Devsim::EnumerateChannels(world, Devsim::NowMs());
    });
}

void TUser::Start(const QStringList& arguments) {
    FWindows = CreateStartupWindows(arguments, TestSnapshot());
    // Exceptions that reach the message loop go where the program sends them.
    if (auto* application = qobject_cast<TApplication*>(qApp)) {
        application->ExceptionHandler = [this](std::exception_ptr exception) {
            return Window() && Window()->ApplicationEvents1Exception(exception);
        };
    }
    Window()->show();
    Window()->activateWindow();
}

bool TUser::ChooseAndConnect(std::uint32_t serial, const QStringList& arguments) {
    // Registered before Start, so that the script is waiting when the dialog opens. ChooseDevice
    // has already clicked NextBtn once; a password field visible after that needs the text and a
    // second click.
    WhenDialog(QStringLiteral("SelectDeviceDlg"), [serial](QDialog* dialog) {
        ChooseDevice(dialog, serial);
        auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("EditPassword"));
        if (password && password->isVisible()) {
            Type(password, QStringLiteral("norvel"));
            Click(dialog->findChild<QWidget*>(QStringLiteral("NextBtn")));
        }
    });
    Start(arguments);
    return WaitUntil([this] { return Connected(); }, ConnectPatienceMs);
}

QString TUser::StoredText(std::uint32_t serial) {
    return QString::fromLatin1(World().Device(serial).Document);
}

// The leading space keeps a name from matching the tail of a longer one. For name Id in <a
// Id="x5"/>, the start text is 5 characters long and found at 2, the closing quote is at 9, and 9
// - 2 - 5 = 2 characters give x5. The first match in the whole document counts, and entities are
// not decoded.
QString TUser::DocumentAttribute(const QString& document, const QString& name) {
    const QString start = QLatin1Char(' ') + name + QStringLiteral("=\"");
    const qsizetype from = document.indexOf(start);
    if (from < 0)
        return QString();
    const qsizetype end = document.indexOf(QLatin1Char('"'), from + start.size());
    return document.mid(from + start.size(), end - from - start.size());
}

// The object names are those of Qt's own file dialog, so a native one would not be found. A failed
// QVERIFY records the failure and leaves only this function; the caller goes on.
void TUser::ChooseFile(QDialog* dialog, const QString& typed) {
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    Type(name, typed);
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(buttons);
    for (QAbstractButton* button : buttons->buttons())
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
            Click(button);
}

// The widget must exist, as Find's result is dereferenced on each pass. On a timeout QVERIFY2
// returns before the click.
void TUser::ClickWhenEnabled(const QString& name) {
    QVERIFY2(WaitUntil([&] { return Find<QWidget>(name)->isEnabled(); }, ConnectPatienceMs),
             qPrintable(name));
    Click(Find<QWidget>(name));
}

// InfoValue is empty for a missing list, a missing row and an empty value alike, so each of them
// counts as not connected.
bool TUser::Connected() const {
    return Window() && !InfoValue(QStringLiteral("Device Serial number")).isEmpty();
}

// Scripts queue up by the dialog's object name and serve one opening each, in the order
// registered. An opening with no script left is rejected.
void TUser::WhenDialog(const QString& name, std::function<void(QDialog*)> script) {
    FDialogScripts[name].append(std::move(script));
}

int TUser::RunDialog(QObject* object) {
    auto* dialog = qobject_cast<QDialog*>(object);
    if (!dialog)
        return QDialog::Rejected;
    // Recorded before the script lookup, so dialogs that are turned away for lack of a script are
    // listed too.
    FDialogsShown << dialog->objectName();
    QList<std::function<void(QDialog*)>>& scripts = FDialogScripts[dialog->objectName()];
    if (scripts.isEmpty())
        return QDialog::Rejected;
    // Taken out by copy before it runs, because the script may itself call WhenDialog and change
    // the queues.
    const std::function<void(QDialog*)> script = scripts.takeFirst();
    // The script runs inside the dialog's own modal loop, as a user's clicks
    // would arrive there.
    QTimer::singleShot(0, dialog, [dialog, script] {
        dialog->activateWindow();
        script(dialog);
    });
    // The timer is local, so it dies when exec returns and cannot reject a dialog that closed in
    // time. A dialog still open after 30000 ms is rejected and flagged in FDialogLeftOpen, which
    // lets exec return.
    QTimer patience;
    patience.setSingleShot(true);
    QObject::connect(&patience, &QTimer::timeout, dialog, [this, dialog] {
        FDialogLeftOpen = true;
        dialog->reject();
    });
    patience.start(DialogPatienceMs);
    return dialog->exec();
}

void TUser::Answer(const QString& fragment, MessageBox::Result answer) {
    FAnswers.append({fragment, answer});
}

// The action runs once, before the box is answered, and gives no answer itself; that still comes
// from Answer.
void TUser::WhenBox(const QString& fragment, std::function<void()> action) {
    FBoxActions.append({fragment, std::move(action)});
}

QList<MessageBox::TShown> TUser::Boxes() const {
    return FCase->Boxes->Shown();
}

std::optional<MessageBox::TShown> TUser::Box(const QString& fragment) const {
    for (const MessageBox::TShown& box : Boxes())
        if (box.text.contains(fragment))
            return box;
    return std::nullopt;
}

QStringList TUser::Trace() const {
    return *FTrace;
}

// FClock owns the clock, since Platform gets only a raw pointer. With a factor of 10, a 7000 ms
// program interval becomes a 700 ms timer, while WaitUntil's timeouts stay in real time.
void TUser::SetProgramTimeFactor(double factor) {
    FClock = std::make_unique<Platform::TScaledClock>(factor);
    Platform::SetClock(FClock.get());
}

void TUser::Click(QWidget* widget) {
    // A check box or a radio button takes clicks on its mark and its text
    // only, not on the rest of its width.
    QPoint at = widget->rect().center();
    QStyleOptionButton option;
    // The style works out the mark's place from the widget's rectangle and layout direction, which
    // initFrom copies.
    option.initFrom(widget);
    if (qobject_cast<QCheckBox*>(widget))
        at =
            widget->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, widget).center();
    else if (qobject_cast<QRadioButton*>(widget))
        at = widget->style()
                 ->subElementRect(QStyle::SE_RadioButtonIndicator, &option, widget)
                 .center();
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

void TUser::RightClick(QWidget* widget) {
    QTest::mouseClick(widget, Qt::RightButton, Qt::NoModifier, widget->rect().center());
}

// The click gives focus and Ctrl+A selects the old text, so the first key typed replaces it. An
// empty text has no such key, hence the Delete.
void TUser::Type(QLineEdit* edit, const QString& text) {
    Click(edit);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    // One key a character; one beyond ASCII comes as the keyboard sends it,
    // with its text and no key code of its own.
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(edit, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void TUser::Press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(widget, Qt::Key(key), modifiers);
}

// Sent to the native window's QWindow and not to the widget, the way a window manager's request
// arrives. The window must have been shown before, as windowHandle() is null until then.
void TUser::CloseFromWindowManager(QWidget* window) {
    QCloseEvent close;
    QCoreApplication::sendEvent(window->windowHandle(), &close);
}

void TUser::ShowPage(const QString& sheetName) {
    auto* pages = Find<QTabWidget>(QStringLiteral("PageControlMain"));
    QWidget* sheet = Find<QWidget>(sheetName);
    if (!pages || !sheet)
        return;
    QTabBar* bar = pages->tabBar();
    const QRect tab = bar->tabRect(pages->indexOf(sheet));
    // A sheet that is not among the pages has index -1 and an invalid rectangle, so nothing is
    // clicked.
    if (tab.isValid())
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, tab.center());
}

void TUser::Choose(QWidget* comboBox, const QString& itemText) {
    auto* box = qobject_cast<QComboBox*>(comboBox);
    if (!box)
        return;
    // An unknown text leaves the selection as it was, with no sign to the caller.
    const int target = box->findText(itemText);
    if (target < 0)
        return;
    box->setFocus();
    // Home, then Down until the item is reached, as the keyboard walks a
    // drop-down list.
    if (box->currentIndex() != 0)
        QTest::keyClick(box, Qt::Key_Home);
    while (box->currentIndex() < target)
        QTest::keyClick(box, Qt::Key_Down);
}

// One serial can be listed both as a channel and as a discovery row, so the caller says which is
// meant. A value of 3 marks a channel row, 100 or more a discovery row.
QTreeWidgetItem* TUser::DeviceRow(QDialog* selection, std::uint32_t serial, bool discoveryRow) {
    QTreeWidget* list = DeviceList(selection);
    if (!list)
        return nullptr;
    for (int index = 0; index < list->topLevelItemCount(); ++index) {
        QTreeWidgetItem* row = list->topLevelItem(index);
        // Channel rows carry their channel number (below 100), discovery rows
        // their record.
        const bool isDiscovery = row->data(0, Qt::UserRole).toInt() >= 100;
        if (row->text(1) == QString::number(serial) && isDiscovery == discoveryRow)
            return row;
    }
    return nullptr;
}

void TUser::ClickRow(QTreeWidget* list, QTreeWidgetItem* row) {
    // visualItemRect is relative to the viewport, so a row scrolled out of view would put the
    // click outside it.
    list->scrollToItem(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(row).center());
}

// If the serial is not listed, nothing is clicked and the dialog stays open.
void TUser::ChooseDevice(QDialog* selection, std::uint32_t serial) {
    QTreeWidgetItem* row = DeviceRow(selection, serial);
    if (!row)
        return;
    ClickRow(DeviceList(selection), row);
    Click(selection->findChild<QWidget*>(QStringLiteral("NextBtn")));
}

QString TUser::StatusText(int panel) const {
    auto* label = Find<QLabel>(QStringLiteral("StatusPanel%1").arg(panel));
    return label ? label->text() : QString();
}

// The setting must match column 0 exactly, and the first such row wins.
QString TUser::InfoValue(const QString& setting) const {
    auto* list = Find<QTreeWidget>(QStringLiteral("ListViewConfigInfo"));
    if (!list)
        return QString();
    for (int index = 0; index < list->topLevelItemCount(); ++index)
        if (list->topLevelItem(index)->text(0) == setting)
            return list->topLevelItem(index)->text(1);
    return QString();
}

// The condition is tested before the deadline, so it gets a last check after the final 5 ms pass.
// It runs many times and should have no side effects.
bool TUser::WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // A real loop: it blocks when nothing is to be done, which is when
        // the program's idle-time work runs.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void TUser::WhenTrue(std::function<bool()> condition, std::function<void()> action) {
    auto* poll = new QTimer(QCoreApplication::instance());
    FPolls << poll;
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, condition, action] {
        if (!condition())
            return;
        // Stopped before the action, which may open a modal loop where the timer would fire again.
        // deleteLater is needed because this lambda belongs to the poll's own connection and is
        // still running.
        poll->stop();
        poll->deleteLater();
        action();
    });
    poll->start();
}
