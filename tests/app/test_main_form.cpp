#include "app/application.h"
#include "app/main_form.h"
#include "app/test_snapshot.h"
#include "core/message_box.h"
#include "core/startup_options.h"
#include "device/device_libraries.h"
#include "editor/accessibility_page.h"
#include "editor/configure_page.h"
#include "editor/network_page.h"
#include "editor/security_page.h"
#include "editor/settings_page.h"
#include "platform/debug_output.h"
#include "platform/window_message.h"
#include "status/info_page.h"
#include "status/status_page.h"
#include "widgets/progress_bar.h"

#include <QClipboard>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

class TThrower : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User)
            throw std::runtime_error(
                "Can not load the CAN driver - is it correctly installed? (Error 0x0000007e)");
        return QObject::event(event);
    }
};

QList<QPair<QString, int>> ComboItems(const QComboBox* box) {
    QList<QPair<QString, int>> items;
    for (int i = 0; i < box->count(); ++i)
        items.append({box->itemText(i), box->itemData(i).toInt()});
    return items;
}

} // namespace

class TestMainForm : public QObject {
    Q_OBJECT

    std::unique_ptr<MessageBox::TTestScope> boxes;

private slots:
    void init() { boxes = std::make_unique<MessageBox::TTestScope>(); }
    void cleanup() {
        boxes.reset();
        Platform::SetTraceEnabled(false);
    }

    void frameAfterCreation() {
        TMainForm form({}, TestSnapshot());
        QCOMPARE(form.windowTitle(), QStringLiteral("Norvel Remote Device Configuration"));
        const QStringList captions = {" Stat&us ",  " &Configuration ", " &Security ",
                                      " &Network ", " &Accessibility ", " Se&ttings ",
                                      " &Info "};
        const QStringList names = {"TabSheetStatus",  "TabSheetConfigure",     "TabSheetSecurity",
                                   "TabSheetNetwork", "TabSheetAccessibility", "TabSheetSettings",
                                   "TabSheetInfo"};
        QCOMPARE(form.PageControlMain->count(), 7);
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(form.PageControlMain->tabText(i), captions[i]);
            QCOMPARE(form.PageControlMain->widget(i)->objectName(), names[i]);
            // The model pages wait for the connect sequence.
            QCOMPARE(form.PageControlMain->isTabVisible(i), i > 2);
        }
        QCOMPARE(form.PageControlMain->currentWidget(), form.TabSheetInfo);
        QVERIFY(form.findChild<QComboBox*>(QStringLiteral("EncrypComboBox")) != nullptr);

        QCOMPARE(ComboItems(form.SecurityPage->EncrypComboBox),
                 (QList<QPair<QString, int>>{{"Open", 0},
                                             {"WEP (64-bit)", 1},
                                             {"WEP (128-bit)", 2},
                                             {"WPA-PSK", 4},
                                             {"WPA2-PSK", 5}}));
        QCOMPARE(form.SecurityPage->EncrypComboBox->currentData().toInt(), 5);
        QCOMPARE(ComboItems(form.ConfigurePage->RegDomainComboBox),
                 (QList<QPair<QString, int>>{{"World", 3},
                                             {"North America (FCC)", 2},
                                             {"Europe (ETSI)", 1},
                                             {"Japan (TELEC)", 0},
                                             {"China (MII)", 4}}));
        QCOMPARE(form.ConfigurePage->RegDomainComboBox->currentIndex(), -1);
        QVERIFY(form.AccessibilityPage->GroupBox6->isHidden());

        QVERIFY(!form.TimerLiveInfo->isActive());
        QVERIFY(!form.TimerReconnect->isActive());
        QCOMPARE(form.TimerLiveInfo->interval(), 1200);
        QCOMPARE(form.TimerReconnect->interval(), 1000);

        QCOMPARE(form.ApplyBtn->x(), 218);
        QCOMPARE(form.ButtonOK->x(), 308);
        QCOMPARE(form.CancelBtn->x(), 398);
        QVERIFY(form.ApplyBtn->isHidden());
        QVERIFY(!form.ApplyBtn->isEnabled());
        QVERIFY(!form.ButtonOK->isEnabled());

        TStatusPage* status = form.StatusPage;
        QCOMPARE(status->StaticConnStatus->text(), QStringLiteral("-"));
        QCOMPARE(status->EditConnSpeed->text(), QStringLiteral("-"));
        QCOMPARE(status->StaticTextRoundtripTime->text(), QStringLiteral("-"));
        QCOMPARE(status->ProgressBarSigStrength->minimum(), -80);
        QCOMPARE(status->ProgressBarSigStrength->maximum(), -35);
        QCOMPARE(status->ProgressBarSigStrength->value(), -80);
        QVERIFY(status->EditMACAddr->isHidden());
        QCOMPARE(form.RttMax, 0);
        QCOMPARE(form.RttMin, 255);
        QVERIFY(!form.SessionReady);
        QVERIFY(form.HelpFile.endsWith(QStringLiteral("/cv_help.chm")));
    }

    void showStartsTheConnectSequence() {
        TMainForm form({}, TestSnapshot());
        form.show();
        QTRY_COMPARE(form.StatusPanelText(0), QStringLiteral(" Not Connected"));
        QVERIFY(RemoteLibraryLoaded());
        QVERIFY(BusLibraryLoaded());
        QVERIFY(form.NetworkPage->TcpIpGroupBox->isHidden());
        QVERIFY(form.SettingsPage->GBAdditional->isHidden());
        QCOMPARE(form.TabSheetSettings->property("HelpContext").toInt(), 10006);
        // Showing again does not start a second connect sequence.
        form.SetStatusPanelText(0, QString());
        form.hide();
        form.show();
        QTest::qWait(50);
        QCOMPARE(form.StatusPanelText(0), QString());
    }

    void debugShowsTheHiddenGroups() {
        TMainForm form({QStringLiteral("-debug")}, TestSnapshot());
        form.show();
        QTRY_COMPARE(form.StatusPanelText(0), QStringLiteral(" Not Connected"));
        QVERIFY(!form.NetworkPage->TcpIpGroupBox->isHidden());
        QVERIFY(!form.NetworkPage->EditHostName->isHidden());
        QVERIFY(!form.SettingsPage->GBAdditional->isHidden());
    }

    void idleEnablesOkAndApply_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("applyFollows");
        QTest::newRow("wizard") << QStringList{} << true;
        QTest::newRow("usechannel") << QStringList{"-usechannel=3", "-debug"} << false;
    }
    void idleEnablesOkAndApply() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, applyFollows);
        TMainForm form(arguments, TestSnapshot());
        form.SettingsChanged = true;
        form.ApplicationEvents1Idle();
        QVERIFY(form.ButtonOK->isEnabled());
        QCOMPARE(form.ApplyBtn->isEnabled(), applyFollows);
        form.SettingsChanged = false;
        form.ApplicationEvents1Idle();
        QVERIFY(!form.ButtonOK->isEnabled());
        QVERIFY(!form.ApplyBtn->isEnabled());
    }

    void ctrlCCopiesTheInformationList() {
        TMainForm form({}, TestSnapshot());
        QTreeWidget* list = form.InfoPage->ListViewConfigInfo;
        list->addTopLevelItem(new QTreeWidgetItem({"Port", "11416", "TCP/IP"}));
        list->addTopLevelItem(new QTreeWidgetItem({"MTU", "1492", "TCP/IP"}));
        QLineEdit* edit = form.NetworkPage->EditDeviceName;
        edit->setText(QStringLiteral("typed text"));
        edit->selectAll();

        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(list->selectedItems().size(), 2);
        QCOMPARE(edit->selectedText(), QStringLiteral("typed text")); // Ctrl+A passed on

        QGuiApplication::clipboard()->clear();
        QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("Port\t11416\tTCP/IP\t\r\nMTU\t1492\tTCP/IP\t\r\n"));
    }

    void cancelClosesWithoutAsking() {
        TMainForm form({}, TestSnapshot());
        form.show();
        form.SettingsChanged = true;
        QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QVERIFY(boxes->Shown().isEmpty());
    }

    void okAsksBeforeClosing() {
        TMainForm form({}, TestSnapshot());
        form.show();
        form.SessionReady = true;
        form.SettingsChanged = true;
        form.ButtonOK->setEnabled(true);
        boxes->QueueAnswer(MessageBox::Result::No);
        QTest::mouseClick(form.ButtonOK, Qt::LeftButton);
        QVERIFY(!form.isVisible());
        const auto shown = boxes->TakeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].buttons, MessageBox::Buttons::YesNo);
        QCOMPARE(shown[0].text, QStringLiteral("Device settings have been changed. Do you want to "
                                               "apply them to the device before the application "
                                               "is closed?"));
    }

    void okStaysOpenWhenTheWriteFails() {
        TMainForm form({}, TestSnapshot());
        form.show();
        form.SessionReady = true;
        form.SettingsChanged = true;
        boxes->QueueAnswer(MessageBox::Result::Yes);
        form.ButtonOKClick(); // no device session: nothing can be written
        QVERIFY(form.isVisible());
        QVERIFY(form.isEnabled());
    }

    // Settings that no device session is ready to take are not offered.
    void okWithoutADeviceClosesWithoutAsking() {
        TMainForm form({}, TestSnapshot());
        form.show();
        form.SettingsChanged = true;
        form.ButtonOKClick();
        QVERIFY(!form.isVisible());
        QVERIFY(boxes->Shown().isEmpty());
    }

    void messagesWithoutSessionAreHarmless() {
        TMainForm form({}, TestSnapshot());
        Platform::PostWindowMessage(&form, WM_FACTORY_RESET);
        QVERIFY(Platform::PostToMainWindow(WM_DEVICE_REMOVED));
        Platform::PostWindowMessage(&form, 0x8044);
        QCoreApplication::processEvents();
        QVERIFY(boxes->Shown().isEmpty());
    }

    void mainWindowTargetFollowsTheWindow() {
        { TMainForm form({}, TestSnapshot()); }
        QVERIFY(!Platform::PostToMainWindow(WM_DEVICE_REMOVED));
    }

    void unhandledExceptionEndsTheLoop() {
        auto* application = static_cast<TApplication*>(qApp);
        TThrower thrower;
        QEventLoop loop;
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCOMPARE(loop.exec(), UnhandledExceptionExitCode);
        const auto shown = boxes->TakeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
        QCOMPARE(shown[0].text, QStringLiteral("Can not load the CAN driver - is it correctly "
                                               "installed? (Error 0x0000007e)"));
        // A handler that takes the exception keeps the loop running.
        int handled = 0;
        application->ExceptionHandler = [&](std::exception_ptr) {
            return ++handled > 0;
        };
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QTRY_COMPARE(handled, 1);
        application->ExceptionHandler = nullptr;
        QVERIFY(boxes->Shown().isEmpty());
    }
};

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    TestMainForm test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_main_form.moc"
