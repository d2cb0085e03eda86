// Apply, OK and the factory reset against the simulated devices.

#include "app/application.h"
#include "app/main_form.h"
#include "core/message_box.h"
#include "core/startup_options.h"
#include "device/device_snapshot.h"
#include "device/session_wait.h"
#include "device/velm_flash.h"
#include "devsim/devsim_calls.h"
#include "devsim/devsim_home.h"
#include "devsim_case.h"
#include "editor/accessibility_page.h"
#include "editor/check_config_result_dialog.h"
#include "editor/configure_page.h"
#include "editor/network_page.h"
#include "platform/clock.h"
#include "platform/window_message.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <memory>

namespace {

// Drives the main window through writes and a factory reset, then checks both sides: the state of
// the form and the document that the simulated device holds. init() starts a new case and takes
// the world and the message box scope from it; cleanup() ends it. Answers to message boxes are
// queued before the call that asks for them, and check result windows are closed by a handler that
// keeps their text in dialogs. The cases call the button and idle handlers directly instead of
// sending clicks.
constexpr std::uint32_t UsbCorvanePlus = 10001;
constexpr std::uint32_t NetworkTessel = 10005; // network channel, Ethernet family

} // namespace

class TestWriteSequence : public QObject {
    Q_OBJECT

    TDevsimCase devsim;
    // Both are borrowed from devsim, which holds the owning pointers; init() sets them anew for
    // each case.
    TDevsimHome* home = nullptr;
    MessageBox::TTestScope* boxes = nullptr;
    QStringList dialogs; // texts shown in check result windows

    // Starts the form on the channel of the given device and drops the boxes shown on the way, so
    // that a case sees only those of its own steps.
    std::unique_ptr<TMainForm> Connect(std::uint32_t serial, bool remote = false) {
        auto form = StartMainForm({UseChannel(serial, remote)});
        boxes->TakeShown();
        return form;
    }

    // The device holds bytes in Latin-1, where é and Ø are one byte each. Read as UTF-8, the SSID
    // with accents would not compare equal.
    QString StoredDocument(std::uint32_t serial) {
        return QString::fromLatin1(home->Device(serial).Document);
    }

private slots:
    void init() {
        QVERIFY(devsim.Start());
        home = devsim.Home.get();
        boxes = devsim.Boxes.get();
        dialogs.clear();
        // Dialogs get the answer Rejected without being shown to anyone, so none can block the
        // test. Only the text of check result windows is kept.
        boxes->SetDialogHandler([this](QObject* dialog) {
            if (auto* result = qobject_cast<TCheckConfigResultDlg*>(dialog))
                dialogs << result->findChild<QTextBrowser*>()->toPlainText();
            return int(QDialog::Rejected);
        });
    }
    void cleanup() { devsim.Stop(); }

    void applyWritesAndComesBack() {
        auto form = Connect(UsbCorvanePlus);
        QVERIFY(form->SessionReady);
        form->ConfigurePage->SSIDEdit->setText(QStringLiteral("Café-Ø"));
        // Called by hand, because no event loop runs between the edit and the checks of the
        // buttons.
        form->ApplicationEvents1Idle();
        QVERIFY(form->ButtonOK->isEnabled());
        QVERIFY(!form->ApplyBtn->isEnabled()); // -usechannel= never enables Apply
        // The handler is called and not the button's click(), which does nothing while the button
        // is disabled.
        form->ApplyBtnClick();
        QVERIFY(dialogs.isEmpty());
        QVERIFY(boxes->Shown().isEmpty());
        QVERIFY(StoredDocument(UsbCorvanePlus).contains(QStringLiteral("ssid=\"Café-Ø\"")));
        QVERIFY(!form->SettingsChanged);
        // The write is over and the session is open for reading again. The cast gives both sides
        // of QCOMPARE the same type.
        QCOMPARE(form->Session->OpenState(), std::uint8_t(OpenReading));
        QCOMPARE(form->ConfigurePage->SSIDEdit->text(), QStringLiteral("Café-Ø"));
        QVERIFY(form->TimerLiveInfo->isActive());
        // With the change written there is nothing left to save, so OK has to go off as well.
        form->ApplicationEvents1Idle();
        QVERIFY(!form->ApplyBtn->isEnabled());
        QVERIFY(!form->ButtonOK->isEnabled());
    }

    void newDevicePasswordTakesEffect() {
        auto form = Connect(UsbCorvanePlus);
        form->AccessibilityPage->RadioButtonProtectPwd->setChecked(true);
        form->Device.Password = QStringLiteral("n3w-pass");
        form->ApplyBtnClick();
        QVERIFY(dialogs.isEmpty());
        // The device and the session have to agree on the new password: a session that kept the
        // old one would be refused when it is reopened.
        QCOMPARE(home->Device(UsbCorvanePlus).Password, std::string("n3w-pass"));
        QCOMPARE(form->Session->Password, QStringLiteral("n3w-pass"));
        QVERIFY(!form->Session->Failed()); // reopened with it
    }

    void okOnANetworkDeviceWritesAndCloses() {
        auto form = Connect(NetworkTessel, true);
        QVERIFY(form->SessionReady);
        QCOMPARE(int(form->Device.IsRemote), 1);
        form->NetworkPage->EditDeviceName->setText(QStringLiteral("Renamed"));
        // Queued beforehand, since the question comes up inside ButtonOKClick() and is answered
        // there.
        boxes->QueueAnswer(MessageBox::Result::Yes);
        const std::uint64_t start = Platform::Clock().TickCount();
        form->ButtonOKClick();
        QVERIFY(Platform::Clock().TickCount() - start >= 5000); // the connection was renewed
        QVERIFY(StoredDocument(NetworkTessel).contains(QStringLiteral("device_name=\"Renamed\"")));
        // The question answered with Yes comes before the closing message, so the last box is the
        // one to compare.
        const auto shown = boxes->TakeShown();
        QCOMPARE(shown.last().text,
                 QStringLiteral("Norvel Remote Interface settings were successfully "
                                "updated. Application will be closed now."));
        QVERIFY(!form->isVisible());
    }

    void rejectedDocumentIsNeverWritten() {
        auto form = Connect(UsbCorvanePlus);
        const QString before = StoredDocument(UsbCorvanePlus);
        // The program's own check lets port 0 pass; the device does not.
        form->NetworkPage->IpPortNumber->setText(QStringLiteral("0"));
        // The refusal comes from the device library, after the program's own check has passed. The
        // user gets one window with the reason, the document stays as it was, and the session
        // returns to reading so that the value can be corrected.
        QVERIFY(!form->WriteSettings());
        QCOMPARE(dialogs.size(), 1);
        QVERIFY(dialogs[0].startsWith(QStringLiteral("Error: nvrConfigSet failed:")));
        QCOMPARE(StoredDocument(UsbCorvanePlus), before);
        QCOMPARE(form->Session->OpenState(), std::uint8_t(OpenReading));
    }

    void failedCheckWritesNothing() {
        auto form = Connect(UsbCorvanePlus);
        const QString before = StoredDocument(UsbCorvanePlus);
        // Here the program's own check stops the write, as the text with the name of the tab
        // shows.
        form->ConfigurePage->SSIDEdit->clear();
        QVERIFY(!form->WriteSettings());
        QCOMPARE(dialogs.size(), 1);
        QVERIFY(dialogs[0].contains(
            QStringLiteral("The SSID appears to be incorrect (Configuration Tab).")));
        QCOMPARE(StoredDocument(UsbCorvanePlus), before);
    }

    void factoryResetThatFailsKeepsTheWindow() {
        auto form = Connect(UsbCorvanePlus);
        // Unplugged only after the window has connected, so the reset begins with a session whose
        // device has gone.
        home->ChangeDevice(UsbCorvanePlus, [](Devsim::TDevice& device) { device.Plugged = false; });
        boxes->QueueAnswer(MessageBox::Result::Yes);
        QVERIFY(!form->FactoryReset());
        QVERIFY(form->isEnabled());
        QVERIFY(form->isVisible());
        QVERIFY(boxes->TakeShown().last().text.startsWith(
            QStringLiteral("Failed to connect to Norvel Remote Interface.")));
        // The removal that the worker reported during the operation comes
        // after it, and ends the program.
        boxes->QueueAnswer(MessageBox::Result::No);
        // Runs the event loop while it waits, which lets the worker's report reach the window.
        QTRY_VERIFY(!form->isVisible());
        QVERIFY(
            boxes->TakeShown().last().text.startsWith(QStringLiteral("The device was removed.")));
        QVERIFY(!form->Session);
    }
};

// A main of its own, because the windows need a TApplication and the usual Qt Test macro would
// make a plain QApplication. The test object is made after it and destroyed before it.
int main(int argc, char** argv) {
    TApplication application(argc, argv);
    TestWriteSequence test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_write_sequence.moc"
