/*
 * Checks the main window without any simulated device: its state after creation, the first steps
 * after it is shown, and its reaction to edits, keys, buttons, posted messages and exceptions.
 * Each test creates its own form from a test snapshot and finds the controls by object name, so
 * renaming a control breaks tests here. Work that the window does later, such as enabling OK or
 * starting the connect sequence, needs a running event loop, so tests wait with Idle or
 * QTRY_COMPARE before they look. Message boxes are recorded by a scope object that lives for one
 * test.
 */
#include "app/application.h"
#include "app/main_form.h"
#include "app/test_snapshot.h"
#include "core/message_box.h"
#include "core/window_messages.h"
#include "device/device_libraries.h"
#include "platform/debug_output.h"
#include "platform/help.h"
#include "platform/window_message.h"
#include "widgets/progress_bar.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

// Throws out of an event handler on request, which gives unhandledExceptionEndsTheLoop an
// exception that starts inside the event loop.
class TThrower : public QObject {
public:
    bool event(QEvent* event) override {
        // Only a user event throws. Other events go to the base class, so the object can be
        // created and destroyed normally.
        if (event->type() == QEvent::User)
            throw std::runtime_error(
                "Can not load the CAN driver - is it correctly installed? (Error 0x0000007e)");
        return QObject::event(event);
    }
};

// Pairs each item's text with the number stored behind it, in display order. The tests need both
// because that number is not the item's index.
QList<QPair<QString, int>> ComboItems(const QComboBox* box) {
    QList<QPair<QString, int>> items;
    for (int i = 0; i < box->count(); ++i)
        items.append({box->itemText(i), box->itemData(i).toInt()});
    return items;
}

} // namespace

// A control of the window, by its object name.
template <class T> T* Child(QWidget& window, const char* name) {
    // Searches all levels below the window, and finds timers as well as widgets. The result is
    // null when no child has both the given type and the given name.
    return window.findChild<T*>(QLatin1String(name));
}

// Lets the window run until its message loop has nothing to do, as it idles
// between a user's actions.
void Idle() {
    // The loop runs for about 10 ms and is then ended by the timer, which gives queued events and
    // idle work time to finish.
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
}

class TestMainForm : public QObject {
    Q_OBJECT

    std::unique_ptr<MessageBox::TTestScope> boxes;

private slots:
    // A new scope for each test starts with no recorded boxes, so isEmpty checks are not disturbed
    // by earlier tests.
    void init() { boxes = std::make_unique<MessageBox::TTestScope>(); }
    void cleanup() {
        boxes.reset();
        // The trace switch is not part of a form and would outlast it, so it is turned off here
        // for the next test.
        Platform::SetTraceEnabled(false);
    }

    // The form is created but not shown, so the connect sequence has not run and these are the
    // bare starting values.
    void frameAfterCreation() {
        TMainForm form({}, TestSnapshot());
        QCOMPARE(form.windowTitle(), QStringLiteral("Norvel Remote Device Configuration"));
        // The ampersand marks the shortcut letter of a tab, and tabText returns it along with the
        // spaces around the caption.
        const QStringList captions = {" Stat&us ",  " &Configuration ", " &Security ",
                                      " &Network ", " &Accessibility ", " Se&ttings ",
                                      " &Info "};
        const QStringList names = {"TabSheetStatus",  "TabSheetConfigure",     "TabSheetSecurity",
                                   "TabSheetNetwork", "TabSheetAccessibility", "TabSheetSettings",
                                   "TabSheetInfo"};
        auto* pages = Child<QTabWidget>(form, "PageControlMain");
        QCOMPARE(pages->count(), 7);
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(pages->tabText(i), captions[i]);
            // Captions and pages are checked with the same index, so a caption that ended up on
            // the wrong page would be noticed.
            QCOMPARE(pages->widget(i)->objectName(), names[i]);
            // The model pages wait for the connect sequence.
            QCOMPARE(pages->isTabVisible(i), i > 2);
        }
        // The first visible page is Network, at index 3, yet the window starts on Info.
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabSheetInfo"));

        auto* encryption = Child<QComboBox>(form, "EncrypComboBox");
        // The stored numbers skip 3, so WPA-PSK is item 3 with the value 4. Code that reads the
        // index instead of the item data would get a wrong value.
        QCOMPARE(ComboItems(encryption), (QList<QPair<QString, int>>{{"Open", 0},
                                                                     {"WEP (64-bit)", 1},
                                                                     {"WEP (128-bit)", 2},
                                                                     {"WPA-PSK", 4},
                                                                     {"WPA2-PSK", 5}}));
        // 5 is the stored number of WPA2-PSK, the last item, which is preselected.
        QCOMPARE(encryption->currentData().toInt(), 5);
        auto* region = Child<QComboBox>(form, "RegDomainComboBox");
        // Here the stored numbers do not follow the display order at all: World comes first but
        // carries 3.
        QCOMPARE(ComboItems(region), (QList<QPair<QString, int>>{{"World", 3},
                                                                 {"North America (FCC)", 2},
                                                                 {"Europe (ETSI)", 1},
                                                                 {"Japan (TELEC)", 0},
                                                                 {"China (MII)", 4}}));
        // No region is preselected; -1 is Qt's index for no selection.
        QCOMPARE(region->currentIndex(), -1);
        QVERIFY(Child<QWidget>(form, "GroupBox6")->isHidden());

        auto* live = Child<QTimer>(form, "TimerLiveInfo");
        auto* reconnect = Child<QTimer>(form, "TimerReconnect");
        QVERIFY(!live->isActive());
        QVERIFY(!reconnect->isActive());
        // Both intervals are in milliseconds and are set although the timers are still stopped.
        QCOMPARE(live->interval(), 1200);
        QCOMPARE(reconnect->interval(), 1000);

        auto* apply = Child<QPushButton>(form, "ApplyBtn");
        auto* ok = Child<QPushButton>(form, "ButtonOK");
        // The three buttons stand 90 pixels apart: 218, 308 and 398. Apply keeps its place while
        // it is hidden.
        QCOMPARE(apply->x(), 218);
        QCOMPARE(ok->x(), 308);
        QCOMPARE(Child<QWidget>(form, "CancelBtn")->x(), 398);
        QVERIFY(apply->isHidden());
        QVERIFY(!apply->isEnabled());
        QVERIFY(!ok->isEnabled());

        QCOMPARE(Child<QLabel>(form, "StaticConnStatus")->text(), QStringLiteral("-"));
        QCOMPARE(Child<QLineEdit>(form, "EditConnSpeed")->text(), QStringLiteral("-"));
        QCOMPARE(Child<QLabel>(form, "StaticTextRoundtripTime")->text(), QStringLiteral("-"));
        auto* signal = Child<TProgressBar>(form, "ProgressBarSigStrength");
        QCOMPARE(signal->minimum(), -80);
        QCOMPARE(signal->maximum(), -35);
        // The bar starts at its minimum, so it looks empty until a reading arrives.
        QCOMPARE(signal->value(), -80);
        QVERIFY(Child<QWidget>(form, "EditMACAddr")->isHidden());
        // Only the end of the path is compared, because the part before it depends on where the
        // program is installed.
        QVERIFY(Platform::ApplicationHelpFile().endsWith(
            QStringLiteral("/share/norvel-config/help/index.html")));
    }

    // All seven tabs fit side by side into the window's width. Their padding
    // is the tab bar's own style: the pages' controls keep the application's
    // style, and none of them goes through the style sheet engine (a pass
    // over all of them at start-up and memory for each); the masked edits are
    // given a style of their own.
    void tabsFitWhilePagesKeepTheApplicationStyle() {
        TMainForm form({}, TestSnapshot());
        auto* pages = Child<QTabWidget>(form, "PageControlMain");
        // Three tabs are hidden at first and take no width, so all are made visible to measure the
        // widest case.
        for (int i = 0; i < pages->count(); ++i)
            pages->setTabVisible(i, true);
        const QTabBar* bar = pages->tabBar();
        QVERIFY(bar->styleSheet().isEmpty());
        // The client area's margins are 4 pixels on each side.
        QVERIFY2(bar->sizeHint().width() <= form.width() - 8,
                 qPrintable(QString::number(bar->sizeHint().width())));
        int controls = 0;
        int masked = 0;
        for (int i = 0; i < pages->count(); ++i) {
            // findChildren also returns nested controls, so a control inside a group box is
            // checked like one placed directly on the page.
            for (const QWidget* control : pages->widget(i)->findChildren<QWidget*>()) {
                QVERIFY2(control->styleSheet().isEmpty(), qPrintable(control->objectName()));
                // Qt sets this attribute when a widget has been given its own style, which
                // separates the masked edits from the rest.
                if (control->testAttribute(Qt::WA_SetStyle)) {
                    const auto* edit = qobject_cast<const QLineEdit*>(control);
                    // Having an own style is accepted only for line edits that hide what is typed;
                    // any other control fails and is named in the message.
                    QVERIFY2(edit && edit->echoMode() == QLineEdit::Password,
                             qPrintable(control->objectName()));
                    ++masked;
                    continue;
                }
                // Compares the pointers: the control must use the very object the application
                // uses, not just one that looks alike.
                QVERIFY2(control->style() == QApplication::style(),
                         qPrintable(control->objectName()));
                ++controls;
            }
        }
        // Guards the loop itself: if the search found few or no controls, the checks inside would
        // pass without proving anything.
        QVERIFY(controls > 100);
        QCOMPARE(masked, 2);
    }

    void showStartsTheConnectSequence() {
        TMainForm form({}, TestSnapshot());
        auto* state = Child<QLabel>(form, "StatusPanel0");
        form.show();
        // The sequence begins only once events are handled after show, so the text is polled. With
        // no device chosen it ends in this state.
        QTRY_COMPARE(state->text(), QStringLiteral(" Not Connected"));
        // Loading the two libraries is part of the sequence, so they can be checked only after the
        // text has appeared.
        QVERIFY(RemoteLibraryLoaded());
        QVERIFY(BusLibraryLoaded());
        QVERIFY(Child<QWidget>(form, "TcpIpGroupBox")->isHidden());
        QVERIFY(Child<QWidget>(form, "GBAdditional")->isHidden());
        QCOMPARE(Child<QWidget>(form, "TabSheetSettings")->property("HelpContext").toInt(), 10006);
        // Showing again does not start a second connect sequence.
        state->clear();
        // The label was emptied just before, so a second run of the sequence would become visible
        // as new text.
        form.hide();
        form.show();
        // A fixed wait, because something that must not happen cannot be polled for.
        QTest::qWait(50);
        QCOMPARE(state->text(), QString());
    }

    void debugShowsTheHiddenGroups() {
        TMainForm form({QStringLiteral("-debug")}, TestSnapshot());
        form.show();
        // Waiting for the text makes sure the sequence has passed the point where the groups could
        // be hidden.
        QTRY_COMPARE(Child<QLabel>(form, "StatusPanel0")->text(), QStringLiteral(" Not Connected"));
        QVERIFY(!Child<QWidget>(form, "TcpIpGroupBox")->isHidden());
        QVERIFY(!Child<QWidget>(form, "EditHostName")->isHidden());
        QVERIFY(!Child<QWidget>(form, "GBAdditional")->isHidden());
    }

    // An edit enables OK, and Apply too unless a channel was named on the
    // command line, once the window is idle.
    void idleEnablesOkAndApply_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("applyFollows");
        QTest::newRow("wizard") << QStringList{} << true;
        // Naming a channel keeps Apply disabled after an edit, while OK is enabled as in the other
        // row.
        QTest::newRow("usechannel") << QStringList{"-usechannel=3", "-debug"} << false;
    }
    void idleEnablesOkAndApply() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, applyFollows);
        TMainForm form(arguments, TestSnapshot());
        auto* ok = Child<QPushButton>(form, "ButtonOK");
        auto* apply = Child<QPushButton>(form, "ApplyBtn");
        // The first idle period, before any edit, proves that idling alone enables neither button.
        Idle();
        QVERIFY(!ok->isEnabled());
        QVERIFY(!apply->isEnabled());
        QTest::keyClicks(Child<QLineEdit>(form, "EditDeviceName"), QStringLiteral("x"));
        // The key press does not change the buttons by itself; they follow at the next idle
        // period, so the checks must come after it.
        Idle();
        QVERIFY(ok->isEnabled());
        QCOMPARE(apply->isEnabled(), applyFollows);
    }

    void ctrlCCopiesTheInformationList() {
        TMainForm form({}, TestSnapshot());
        auto* list = Child<QTreeWidget>(form, "ListViewConfigInfo");
        list->addTopLevelItem(new QTreeWidgetItem({"Port", "11416", "TCP/IP"}));
        list->addTopLevelItem(new QTreeWidgetItem({"MTU", "1492", "TCP/IP"}));
        auto* edit = Child<QLineEdit>(form, "EditDeviceName");
        QTest::keyClicks(edit, QStringLiteral("typed text"));
        edit->selectAll();

        // The key goes to the edit, not to the list. The window selects both list rows on the way
        // and still lets the edit handle the shortcut.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(list->selectedItems().size(), 2);
        QCOMPARE(edit->selectedText(), QStringLiteral("typed text")); // Ctrl+A passed on

        // Emptied first, so old content cannot make the comparison below succeed.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
        // Each cell is followed by a tab, the last one too, and each row ends with a carriage
        // return and a line feed. Port, 11416 and TCP/IP thus give three tabs and then the line
        // end.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("Port\t11416\tTCP/IP\t\r\nMTU\t1492\tTCP/IP\t\r\n"));
    }

    void cancelClosesWithoutAsking() {
        TMainForm form({}, TestSnapshot());
        form.show();
        // The edit gives the window a change it could ask about; without it, the missing question
        // would prove nothing.
        QTest::keyClicks(Child<QLineEdit>(form, "EditDeviceName"), QStringLiteral("x"));
        QTest::mouseClick(Child<QWidget>(form, "CancelBtn"), Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QVERIFY(boxes->Shown().isEmpty());
    }

    // Settings that no device session is ready to take are not offered.
    void okWithoutADeviceClosesWithoutAsking() {
        TMainForm form({}, TestSnapshot());
        form.show();
        QTest::keyClicks(Child<QLineEdit>(form, "EditDeviceName"), QStringLiteral("x"));
        // OK is enabled only when the window idles, and a click on a disabled button does nothing,
        // so the window would stay open.
        Idle();
        QTest::mouseClick(Child<QWidget>(form, "ButtonOK"), Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QVERIFY(boxes->Shown().isEmpty());
    }

    void messagesWithoutSessionAreHarmless() {
        TMainForm form({}, TestSnapshot());
        Platform::PostWindowMessage(&form, WM_FACTORY_RESET);
        // Returns true because a main window exists, although it has no session;
        // mainWindowTargetFollowsTheWindow shows the other case.
        QVERIFY(Platform::PostToMainWindow(WM_DEVICE_REMOVED));
        Platform::PostWindowMessage(&form, 0x8044);
        // Delivers the three posted messages now. Before this call they are only queued, and the
        // check of the boxes would pass without testing them.
        QCoreApplication::processEvents();
        QVERIFY(boxes->Shown().isEmpty());
    }

    void mainWindowTargetFollowsTheWindow() {
        { TMainForm form({}, TestSnapshot()); }
        // The form lived only in the block above. Its destruction must clear the target, so that
        // posting now reports failure instead of reaching a deleted window.
        QVERIFY(!Platform::PostToMainWindow(WM_DEVICE_REMOVED));
    }

    void unhandledExceptionEndsTheLoop() {
        // The cast is valid because main creates a TApplication, and qApp points to that object.
        auto* application = static_cast<TApplication*>(qApp);
        TThrower thrower;
        QEventLoop loop;
        // Posted rather than sent, so that the exception is thrown inside loop.exec and not in
        // this function. The event queue takes ownership of the event.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        // With no handler set, the exception ends the loop with this exit code after its text has
        // been shown once as an error box.
        QCOMPARE(loop.exec(), UnhandledExceptionExitCode);
        const auto shown = boxes->TakeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
        QCOMPARE(shown[0].text, QStringLiteral("Can not load the CAN driver - is it correctly "
                                               "installed? (Error 0x0000007e)"));
        // A handler that takes the exception keeps the loop running.
        int handled = 0;
        // Returning true marks the exception as handled. The counter is raised first, so the first
        // call already gives 1 > 0.
        application->ExceptionHandler = [&](const std::exception_ptr&) {
            return ++handled > 0;
        };
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        // Polling runs the event loop, which has to survive the exception for the test to reach
        // its end.
        QTRY_COMPARE(handled, 1);
        // The handler refers to the local counter, while the application object outlives this
        // function. It must be removed before the counter goes away.
        application->ExceptionHandler = nullptr;
        QVERIFY(boxes->Shown().isEmpty());
    }
};

// Needs a TApplication rather than a plain QApplication, since unhandledExceptionEndsTheLoop uses
// its handler and its exit code.
int main(int argc, char** argv) {
    TApplication application(argc, argv);
    TestMainForm test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_main_form.moc"
