// The connect sequence, the factory reset and the login failure handling
// against the simulated devices.

#include "app/application.h"
#include "app/main_form.h"
#include "app/test_snapshot.h"
#include "core/message_box.h"
#include "core/startup_options.h"
#include "core/window_messages.h"
#include "device/device_snapshot.h"
#include "device/velm_exceptions.h"
#include "device/velm_flash.h"
#include "devsim/devsim_calls.h"
#include "devsim/devsim_home.h"
#include "devsim_case.h"
#include "editor/accessibility_page.h"
#include "editor/configure_page.h"
#include "platform/clock.h"
#include "platform/window_message.h"
#include "select/select_device_dialog.h"
#include "select/wrong_password_dialog.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

constexpr std::uint32_t UsbCorvanePlus = 10001; // group B, no password
constexpr std::uint32_t UsbWithPassword = 10002;
constexpr std::uint32_t UsbTeslBlank = 10003;   // group D, blank area
constexpr std::uint32_t UsbDamaged = 10004;     // group C, damaged area
constexpr std::uint32_t NetworkTessel = 10005;  // network channel
// Firmware 1.8.765 lies one step below 1.8.766, the version that oldFirmwareIsRefused later sees
// accepted, so this device sits right at the limit.
constexpr std::uint32_t LegacyFirmware = 10008; // hardware type 48, firmware 1.8.765
constexpr std::uint32_t UnlistedProduct = 10011;

} // namespace

// Runs the connect sequence once per simulated device and checks both the form and the device
// behind it. Every test function, and every data row, gets its own start and stop of the
// simulation, so an erased area or a changed firmware does not reach the next test.
class TestConnectSequence : public QObject {
    Q_OBJECT

    TDevsimCase devsim;
    // Borrowed from devsim, like boxes: both are fetched again in init and must not be used once
    // cleanup has stopped the simulation.
    TDevsimHome* home = nullptr;
    MessageBox::TTestScope* boxes = nullptr;

    // Hands over the texts of the message boxes shown so far and empties the record, so a second
    // call returns only what came later. Keep the result in a variable when more than one check
    // needs it.
    QStringList Texts() {
        QStringList texts;
        for (const auto& shown : boxes->TakeShown())
            texts << shown.text;
        return texts;
    }

private slots:
    // Qt Test calls this before each test function and data row. The pointers can be fetched only
    // after Start has succeeded; a failed QVERIFY leaves init at once and the test body is
    // skipped.
    void init() {
        QVERIFY(devsim.Start());
        home = devsim.Home.get();
        boxes = devsim.Boxes.get();
    }
    // Runs after a failed test too. The forms are local to the test functions, so they are gone
    // before the simulation stops.
    void cleanup() { devsim.Stop(); }

    void usbDeviceIsReadAndShown() {
        auto form = StartMainForm({UseChannel(UsbCorvanePlus)});
        QVERIFY(form->SessionReady);
        QVERIFY(form->ConnectionTestAllowed);
        // A device with a readable area and no password connects without a single message box.
        QVERIFY(Texts().isEmpty());
        // QCOMPARE wants the same type on both sides, hence the cast of the unsigned constant to
        // the signed type of the field.
        QCOMPARE(form->Device.SerialNumber, std::int32_t(UsbCorvanePlus));
        QVERIFY(form->Session->ConfigText().contains("<NORVEL>"));
        QCOMPARE(AddressText(form->AddressInfo.Address), QStringLiteral("192.168.1.21"));
        // The live-info start cleared the status text again.
        QCOMPARE(form->StatusPanelText(1), QString());
        // Group B: all pages and the CAN encryption password.
        QVERIFY(form->IsTabVisible(form->TabSheetConfigure));
        QVERIFY(form->IsTabVisible(form->TabSheetSecurity));
        QCOMPARE(form->PageControlMain->currentWidget(), form->TabSheetStatus);
        QVERIFY(!form->AccessibilityPage->GroupBox6->isHidden());
        // USB: OK, Cancel, Apply (disabled).
        QVERIFY(form->ButtonOK->x() < form->CancelBtn->x());
        // Only the order from left to right is checked here, not the exact positions.
        QVERIFY(form->CancelBtn->x() < form->ApplyBtn->x());
        QVERIFY(!form->ApplyBtn->isHidden());
        // Apply is shown but stays disabled because nothing has been edited yet, which the check
        // of SettingsChanged confirms.
        QVERIFY(!form->ApplyBtn->isEnabled());
        QVERIFY(!form->SettingsChanged);
        QVERIFY(form->TimerLiveInfo->isActive());
        // A completed connect leaves both timers running; a newly created form has them stopped.
        QVERIFY(form->TimerReconnect->isActive());
    }

    void networkDeviceHasNoApply() {
        auto form = StartMainForm({UseChannel(NetworkTessel, true)});
        QVERIFY(form->SessionReady);
        QCOMPARE(int(form->Device.IsRemote), 1);
        QVERIFY(form->ApplyBtn->isHidden());
        // With Apply hidden, OK stands at 308, the same place it has in a form that has not
        // connected.
        QCOMPARE(form->ButtonOK->x(), 308);
        // Group D without -debug keeps the wireless pages hidden.
        QVERIFY(!form->IsTabVisible(form->TabSheetConfigure));
        // The field is disabled as well as hidden with its page, so the two states are checked
        // separately.
        QVERIFY(!form->ConfigurePage->SSIDEdit->isEnabled());
    }

    // Both rows expect the connection test to be refused, in contrast to usbDeviceIsReadAndShown,
    // where a readable area allows it.
    void blankAndDamagedAreasGiveDefaults_data() {
        QTest::addColumn<quint32>("serial");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("testAllowed");
        QTest::newRow("blank") << quint32(UsbTeslBlank)
                               << "The parameter area is blank. This is a normal condition for new "
                                  "devices. Default settings will be used."
                               << false;
        QTest::newRow("damaged") << quint32(UsbDamaged)
                                 << "The checksum of the parameter area is not correct. No "
                                    "parameters can be retrieved. Default settings will be used."
                                 << false;
    }
    void blankAndDamagedAreasGiveDefaults() {
        QFETCH(quint32, serial);
        QFETCH(QString, message);
        QFETCH(bool, testAllowed);
        auto form = StartMainForm({UseChannel(serial)});
        // Unreadable parameters do not fail the connect: the session becomes ready, only with an
        // empty configuration text.
        QVERIFY(form->SessionReady);
        // Comparing the whole list also proves that exactly one box was shown.
        QCOMPARE(Texts(), QStringList{message});
        QVERIFY(form->Session->ConfigTextEmpty());
        QCOMPARE(form->ConnectionTestAllowed, testAllowed);
    }

    // Builds the form by hand and calls ConnectAndRead directly, so that the exception arrives in
    // this test and its type can be checked.
    void refusedPasswordRaises() {
        auto form =
            std::make_unique<TMainForm>(QStringList{UseChannel(UsbWithPassword)}, TestSnapshot());
        QVERIFY_THROWS_EXCEPTION(TVelmPasswordException, form->ConnectAndRead());
        // The exception leaves the form without a ready session.
        QVERIFY(!form->SessionReady);
    }

    void oldFirmwareIsRefused() {
        auto form = StartMainForm({UseChannel(LegacyFirmware)});
        // The text ends in a space, and the comparison is exact.
        QCOMPARE(Texts(), QStringList{QStringLiteral(
                              "This device is using an old firmware and needs to be updated before "
                              "it can be used with this application. ")});
        QVERIFY(!form->isVisible());
        QVERIFY(!form->SessionReady);
        // 1.8.766 passes.
        home->ChangeDevice(LegacyFirmware, [](Devsim::TDevice& device) {
            // Raises only the last part, from 765 to 766, so the second start differs from the
            // first in nothing but the firmware version.
            device.Firmware = {1, 8, 766};
        });
        // The right side runs first: the second form connects while the refused one still exists,
        // and only the assignment releases the old one.
        form = StartMainForm({UseChannel(LegacyFirmware)});
        QVERIFY(form->SessionReady);
    }

    // The answer travels as an int because the column needs a type that Qt can store in its test
    // table; the test turns it back into the enumeration.
    void unknownProductAsks_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("ok") << int(MessageBox::Result::Ok) << true;
        QTest::newRow("abort") << int(MessageBox::Result::Abort) << false;
    }
    void unknownProductAsks() {
        QFETCH(int, answer);
        QFETCH(bool, goesOn);
        // Answers are used up in the order they are queued. The notice about the blank area comes
        // before the question about the product, so it needs its own answer first; without it, the
        // row's answer would go to the wrong box.
        boxes->QueueAnswer(MessageBox::Result::Ok); // its parameter area is blank
        boxes->QueueAnswer(MessageBox::Result(answer));
        auto form = StartMainForm({UseChannel(UnlistedProduct)});
        // Taken once into a variable, since Texts empties the record.
        const QStringList texts = Texts();
        // Only checks that the question is among the texts, because the notice about the blank
        // area is there too.
        QVERIFY(texts.contains(QStringLiteral("Unknown device! Turning can encryption off?")));
        QCOMPARE(form->SessionReady, goesOn);
        // Ok keeps the window open with a ready session, Abort closes it with none. The
        // Configuration page stays hidden either way.
        QCOMPARE(form->isVisible(), goesOn);
        QVERIFY(!form->IsTabVisible(form->TabSheetConfigure));
    }

    // A channel that cannot be opened ends with a closed window and no session, and no exception
    // reaches the caller.
    void channelThatDoesNotExistCloses() {
        auto form = StartMainForm({QStringLiteral("-usechannel=99")});
        QVERIFY(!form->isVisible());
        QVERIFY(!form->SessionReady);
    }

    void wizardChoosesTheDevice() {
        // The handler stands in for the user of a modal dialog: it receives the dialog object and
        // returns the result code the caller will see.
        boxes->SetDialogHandler([](QObject* object) {
            auto* dialog = qobject_cast<TSelectDeviceDlg*>(object);
            // Any dialog other than the device selection is rejected, so an unexpected one cannot
            // pass as a choice.
            if (!dialog)
                return int(QDialog::Rejected);
            dialog->show();
            // Column 1 holds the serial number. If no row matched, the current item would stay as
            // it was, and the check of the serial number below would show the wrong choice.
            for (int i = 0; i < dialog->DeviceList->topLevelItemCount(); ++i)
                if (dialog->DeviceList->topLevelItem(i)->text(1) == QStringLiteral("10001"))
                    dialog->DeviceList->setCurrentItem(dialog->DeviceList->topLevelItem(i));
            QTest::mouseClick(dialog->NextBtn, Qt::LeftButton);
            // The click on Next sets the result, so the test returns what the dialog itself
            // decided rather than a fixed code.
            return dialog->result();
        });
        auto form = StartMainForm({});
        QVERIFY(form->SessionReady);
        QCOMPARE(form->Device.SerialNumber, std::int32_t(UsbCorvanePlus));
        // Cancelling the wizard closes the main window.
        boxes->SetDialogHandler([](QObject*) { return int(QDialog::Rejected); });
        form = StartMainForm({});
        QVERIFY(!form->isVisible());
    }

    void factoryResetErasesAndCloses() {
        auto form = StartMainForm({UseChannel(UsbCorvanePlus)});
        QVERIFY(form->SessionReady);
        // The declined attempt comes first, because it must find the area intact: FactoryReset
        // returns false and the document stays.
        boxes->QueueAnswer(MessageBox::Result::No);
        QVERIFY(!form->FactoryReset());
        QCOMPARE(home->Device(UsbCorvanePlus).Area, Devsim::TAreaState::Document);
        // Drops the question of the declined attempt; otherwise the list compared at the end would
        // hold three texts instead of two.
        boxes->TakeShown();
        boxes->QueueAnswer(MessageBox::Result::Yes);
        QVERIFY(form->FactoryReset());
        QCOMPARE(home->Device(UsbCorvanePlus).Area, Devsim::TAreaState::Blank);
        QVERIFY(!form->isVisible());
        QVERIFY(!form->Session); // closing released the session
        QCOMPARE(
            Texts(),
            (QStringList{QStringLiteral("This will erase all settings in the device, including "
                                        "the password.\rThe operation can not be undone.\rDo you "
                                        "want to continue?"),
                         QStringLiteral("The reset operation will commence now. When it is "
                                        "finished, this application will close as you will lose "
                                        "contact with device. ")}));
    }

    void factoryResetRequestFromOutside() {
        auto form = StartMainForm({UseChannel(UsbCorvanePlus)});
        boxes->QueueAnswer(MessageBox::Result::No);
        // Posting only queues the message. It is handled when QTRY_COMPARE runs the event loop
        // while it waits.
        Platform::PostWindowMessage(form.get(), WM_FACTORY_RESET);
        // Shown leaves the record in place, which repeated polling and the text check after it
        // rely on; TakeShown would empty it at the first look.
        QTRY_COMPARE(boxes->Shown().size(), 1);
        QVERIFY(boxes->Shown()[0].text.startsWith(QStringLiteral("This will erase all settings")));
    }

    void loginFailureOffersTheReset() {
        auto form =
            std::make_unique<TMainForm>(QStringList{UseChannel(UsbWithPassword)}, TestSnapshot());
        // Keeps the exception alive beyond the catch block, so it can be handed to the handlers of
        // two different forms.
        std::exception_ptr refused;
        try {
            form->ConnectAndRead();
        } catch (...) {
            refused = std::current_exception();
        }
        // Null here would mean that ConnectAndRead did not throw and the rest would test nothing.
        QVERIFY(refused);
        // "Reset Device", then Yes: the device is erased whatever its password.
        boxes->SetDialogHandler([](QObject* dialog) {
            // Only the wrong password dialog is accepted, so the reset can be reached through that
            // dialog alone.
            return qobject_cast<TWrongPasswordDlg*>(dialog) ? int(QDialog::Accepted)
                                                            : int(QDialog::Rejected);
        });
        boxes->QueueAnswer(MessageBox::Result::Yes);
        // A true result means the exception has been dealt with. It is true for the reset and for
        // the cancelled dialog below alike.
        QVERIFY(form->ApplicationEvents1Exception(refused));
        QCOMPARE(home->Device(UsbWithPassword).Area, Devsim::TAreaState::Blank);
        QVERIFY(Texts().contains(QStringLiteral("Device reset, please restart application.")));
        // Cancel closes the window.
        auto other = std::make_unique<TMainForm>(QStringList{}, TestSnapshot());
        // This form never connects. It is shown first so that the final check can prove the
        // handler closed it.
        other->show();
        boxes->SetDialogHandler([](QObject*) { return int(QDialog::Rejected); });
        QVERIFY(other->ApplicationEvents1Exception(refused));
        QVERIFY(!other->isVisible());
    }
};

// Widgets need the application object, so it is created before the test object. The exit code of
// the program is the result of qExec, which is zero when all tests pass.
int main(int argc, char** argv) {
    TApplication application(argc, argv);
    TestConnectSequence test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_connect_sequence.moc"
