// The selection dialog against the simulated devices.

#include "core/message_box.h"
#include "core/startup_options.h"
#include "device/device_libraries.h"
#include "device/device_snapshot.h"
#include "devsim/devsim_home.h"
#include "platform/clock.h"
#include "platform/device_change.h"
#include "select/select_device_dialog.h"
#include "select/wizard_page_control.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

// Serial numbers of the default world.
constexpr std::uint32_t UsbCorvanePlus = 10001; // two channels, also on the LAN
constexpr std::uint32_t UsbWithPassword = 10002;
constexpr std::uint32_t NetworkTessel = 10005; // hardware type 70
constexpr std::uint32_t LanCorvane = 10006;    // discovery only, free
constexpr std::uint32_t UsbHallgard = 10009;
constexpr std::uint32_t NetworkHallgard = 10010; // network channel
constexpr std::uint32_t UnlistedProduct = 10011; // the maker's, outside the table

// Texts of list columns 0 to 3 of one row, in that order. All four are empty when the row does not
// exist.
struct TRow {
    QString device, serial, location, status;
};

} // namespace

// The simulated world lives as long as the test object, while init() gives each test its default
// devices and an empty snapshot. A test first changes the world or anyDevice, then calls Open(),
// because the dialog takes these in when it is built and shown. Later changes reach the list only
// with a refresh or a search.
class TestSelectDeviceDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<TDevsimHome> home;
    // Records the message boxes that the dialog shows, so a test can check their texts without
    // anyone closing them.
    std::unique_ptr<MessageBox::TTestScope> boxes;
    std::unique_ptr<TSelectDeviceDlg> dialog;
    // The dialog works on this very object: after a search the tests read the discovered devices
    // and the state of a connect request from it.
    TDeviceSnapshot snapshot;
    bool anyDevice = false;

    // Finds a row by its serial number, shown in decimal in column 1, and returns the first match
    // or null. The item belongs to the list and a refresh may delete it, so look it up again after
    // each refresh or search instead of keeping the pointer.
    QTreeWidgetItem* Row(std::uint32_t serial) {
        for (int i = 0; i < dialog->DeviceList->topLevelItemCount(); ++i)
            if (dialog->DeviceList->topLevelItem(i)->text(1) == QString::number(serial))
                return dialog->DeviceList->topLevelItem(i);
        return nullptr;
    }

    // For a missing row each text is empty, so comparing with a non-empty text fails instead of
    // crashing. An expected empty text proves nothing alone: check another column too, as
    // listsTheChannelsOfKnownProducts() does with the device name before the status.
    TRow RowTexts(std::uint32_t serial) {
        const QTreeWidgetItem* row = Row(serial);
        if (!row)
            return {};
        return {row->text(0), row->text(1), row->text(2), row->text(3)};
    }

    // Makes the row the current one, which in this list also selects it. A failed QVERIFY2 leaves
    // only this helper; the calling test goes on with its next line.
    void Select(std::uint32_t serial) {
        QTreeWidgetItem* row = Row(serial);
        QVERIFY2(row, qPrintable(QString::number(serial)));
        dialog->DeviceList->setCurrentItem(row);
    }

    // Everything the first listing depends on, such as plugged devices, anyDevice or a virtual
    // clock for timeouts, must be set before this call.
    void Open() {
        dialog = std::make_unique<TSelectDeviceDlg>(snapshot, anyDevice);
        dialog->show(); // lists the CAN channels
    }

    // Clicks the real button. The tests read rows and snapshot straight afterwards, so the search
    // has to be complete when the click returns.
    void Search() { QTest::mouseClick(dialog->Button1, Qt::LeftButton); }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true); // no user settings
        home = std::make_unique<TDevsimHome>();
        // When this check fails, Qt Test skips all the test functions, since none of them can work
        // without the simulated home.
        QVERIFY(home->IsValid());
        // The program's device session loads it before any dialog is shown.
        LoadRemoteLibrary();
    }
    void init() {
        boxes = std::make_unique<MessageBox::TTestScope>();
        snapshot = TDeviceSnapshot{};
        anyDevice = false;
        home->Change([](Devsim::TWorld& world) {
            // Only the devices and the timing are put back. A test that changes another part of
            // the world leaves that change to the tests after it.
            const Devsim::TWorld fresh = Devsim::DefaultWorld();
            world.Devices = fresh.Devices;
            world.Timing.fill(0);
        });
        // Each dialog starts like a new run: the driver enumerates anew.
        UnloadBusLibrary();
    }
    void cleanup() {
        // The dialog goes before the recorder of message boxes, so the recorder is in place for
        // the dialog's whole life.
        dialog.reset();
        boxes.reset();
        Platform::SetClock(nullptr);
    }

    void listsTheChannelsOfKnownProducts() {
        Open();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Select Device"));
        // One row per device, however many channels it has.
        int rows10001 = 0;
        // Row() stops at the first match and could not reveal a duplicate, so the rows are counted
        // here: each comparison adds 0 or 1.
        for (int i = 0; i < dialog->DeviceList->topLevelItemCount(); ++i)
            rows10001 += dialog->DeviceList->topLevelItem(i)->text(1) == QStringLiteral("10001");
        QCOMPARE(rows10001, 1);
        const TRow usb = RowTexts(UsbCorvanePlus);
        QCOMPARE(usb.device, QStringLiteral("Norvel Corvane Plus"));
        QCOMPARE(usb.location, QStringLiteral("USB port 1"));
        QCOMPARE(usb.status, QString());
        const TRow remote = RowTexts(NetworkTessel);
        // The suffix belongs to channels reached over the network; the USB row above has the bare
        // product name.
        QCOMPARE(remote.device, QStringLiteral("Norvel Tessel Light HS (Remote)"));
        QVERIFY(!remote.location.isEmpty());
        QVERIFY(!remote.location.startsWith(QStringLiteral("USB")));
        // Left out because anyDevice is false; the next test lists the same device with the flag
        // set.
        QVERIFY(Row(UnlistedProduct) == nullptr);
        QVERIFY(Row(LanCorvane) == nullptr); // no discovery on a plain show
        // The first row is selected and the list stops refreshing itself.
        QCOMPARE(dialog->DeviceList->selectedItems().size(), 1);
        QCOMPARE(dialog->DeviceList->indexOfTopLevelItem(dialog->DeviceList->selectedItems()[0]),
                 0);
        QVERIFY(dialog->NextBtn->isEnabled());
        QVERIFY(!dialog->FindDevicesTimer->isActive());
        QVERIFY(!dialog->BackBtn->isEnabled());
        QCOMPARE(dialog->NextBtn->text(), QStringLiteral("&Next >"));
    }

    void anyDeviceListsTheMakersOtherProducts() {
        // Has to come before Open(), which hands the flag to the dialog's constructor.
        anyDevice = true;
        Open();
        QCOMPARE(RowTexts(UnlistedProduct).device, QStringLiteral("(Unknown product name)"));
    }

    void emptyListRefreshesUntilADeviceComes() {
        // Unplugs the network devices as well as the USB ones; a single one left would fill the
        // list and stop the timer.
        home->Change([](Devsim::TWorld& world) {
            for (Devsim::TDevice& device : world.Devices)
                device.Plugged = false;
        });
        Open();
        QCOMPARE(dialog->DeviceList->topLevelItemCount(), 0);
        QVERIFY(dialog->FindDevicesTimer->isActive());
        QVERIFY(!dialog->NextBtn->isEnabled());
        home->ChangeDevice(UsbWithPassword, [](Devsim::TDevice& device) { device.Plugged = true; });
        // Calls the timer's handler directly, so the test does not depend on the timer's interval.
        dialog->FindDevicesTimerTimer();
        QCOMPARE(dialog->DeviceList->topLevelItemCount(), 1);
        QCOMPARE(dialog->DeviceList->selectedItems().size(), 1);
        // The new row was selected at once, and with a selected row the periodic refresh ends.
        QVERIFY(!dialog->FindDevicesTimer->isActive());
    }

    // The change comes from another process. Rows are listed, so the refresh timer is stopped and
    // the dialog has to notice the change by other means while the event loop runs inside the QTRY
    // macros. No handler is called here.
    void pluggingWithTheControlToolRefreshesTheList() {
        Open();
        QVERIFY(Row(UsbWithPassword) != nullptr);
        QProcess tool;
        tool.start(QStringLiteral(NORVEL_BIN_DIR "/norvel-devsim"),
                   {QStringLiteral("unplug"), QString::number(UsbWithPassword)});
        // The tool must have ended before the 1500 ms for the list begin, so a slow process start
        // does not use up that time.
        QVERIFY(tool.waitForFinished(10000));
        QCOMPARE(tool.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(Row(UsbWithPassword) == nullptr, 1500);
        tool.start(QStringLiteral(NORVEL_BIN_DIR "/norvel-devsim"),
                   {QStringLiteral("plug"), QString::number(UsbWithPassword)});
        QVERIFY(tool.waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(Row(UsbWithPassword) != nullptr, 1500);
    }

    void searchAddsDiscoveryRows() {
        Open();
        Search();
        const TRow lan = RowTexts(LanCorvane);
        QCOMPARE(lan.status, QStringLiteral("Free"));
        QVERIFY(!lan.location.isEmpty());
        QVERIFY(snapshot.RemoteDeviceCount > 0);
        // Discovery rows come first, channel rows after them.
        QVERIFY(!TSelectDeviceDlg::IsChannelRow(dialog->DeviceList->topLevelItem(0)));
        QVERIFY(TSelectDeviceDlg::IsChannelRow(Row(UsbWithPassword)));
        // A device both on USB and on the LAN keeps its channel row only.
        QCOMPARE(RowTexts(UsbCorvanePlus).location, QStringLiteral("USB port 1"));
    }

    void connectRequestReplacesTheDiscoveryRow() {
        Open();
        Search();
        Select(LanCorvane);
        QVERIFY(!TSelectDeviceDlg::IsChannelRow(Row(LanCorvane)));
        // Next on a discovery row does not turn the page. It sends a connect request, shows the
        // waiting label and remembers the serial number until a refresh finds the channel.
        QTest::mouseClick(dialog->NextBtn, Qt::LeftButton);
        QCOMPARE(dialog->Wiz->currentIndex(), 0);
        QVERIFY(dialog->LabelConnectDevice->isVisible());
        QCOMPARE(dialog->PendingSerial, std::int32_t(LanCorvane));
        QVERIFY(snapshot.FindRemoteDevice(LanCorvane)->ConnectRequest() == 1);
        // The snapshot holds the dialog's view; this checks that the request also reached the
        // simulated device.
        QVERIFY(home->Device(LanCorvane).ConnectRequest);
        QCOMPARE(snapshot.SavedConnectRequest, 0);
        // The next refresh finds the channel, lists it in the row's place and
        // runs Next on it: the device wants no password.
        dialog->FindDevicesTimerTimer();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // 0 after a connection that succeeded; a request given up or never made leaves -1, as the
        // next two tests check.
        QCOMPARE(dialog->PendingSerial, 0);
        // The dialog is only hidden, not destroyed, so its rows and its selection can still be
        // read.
        QCOMPARE(RowTexts(LanCorvane).status, QStringLiteral("Connected"));
        QVERIFY(RowTexts(LanCorvane).device.endsWith(QStringLiteral(" (Remote)")));
        TVelm device;
        QVERIFY(dialog->GetSelectedDevice(device));
        QCOMPARE(device.SerialNumber, std::int32_t(LanCorvane));
        QCOMPARE(int(device.IsRemote), 1);
    }

    void awaitedConnectionGivesUpAfterTwentySeconds() {
        // The clock has to be in place before the request starts, so that the start and the later
        // checks are measured on the same clock.
        Platform::TVirtualClock clock;
        Platform::SetClock(&clock);
        home->ChangeDevice(LanCorvane, [](Devsim::TDevice& device) {
            device.Timing[Devsim::TIME_CONNECT] = 3600000; // not within this test
        });
        Open();
        Search();
        Select(LanCorvane);
        dialog->RunNextStep();
        // No virtual time has passed yet: the request stays pending and no box appears.
        dialog->FindDevicesTimerTimer();
        QCOMPARE(dialog->PendingSerial, std::int32_t(LanCorvane));
        QVERIFY(boxes->Shown().isEmpty());
        // Just past the limit of twenty seconds, that is 20000 ms, without really waiting. The
        // refresh after it gives up.
        clock.Sleep(20001);
        dialog->FindDevicesTimerTimer();
        QCOMPARE(dialog->PendingSerial, -1);
        QVERIFY(!dialog->LabelConnectDevice->isVisible());
        const auto shown = boxes->TakeShown();
        QCOMPARE(shown.size(), 1);
        // The expected text takes the name from the simulated device, so it follows a change of
        // the default world.
        QCOMPARE(shown[0].text,
                 QStringLiteral("Failed to connect to Device %1 with Serial Number: %2")
                     .arg(QString::fromStdString(home->Device(LanCorvane).EffectiveDeviceName()))
                     .arg(LanCorvane));
        QCOMPARE(snapshot.ConnectStartTick, std::uint64_t(0));
        // Closing withdraws nothing more: the request was the program's own.
        dialog->reject();
    }

    void discoveryRowInUseDoesNothing() {
        home->ChangeDevice(LanCorvane, [](Devsim::TDevice& device) { device.Network->Usage = 2; });
        Open();
        Search();
        QCOMPARE(RowTexts(LanCorvane).status, QStringLiteral("In Use"));
        Select(LanCorvane);
        // The row can be selected, but Next on it sends no request, shows no box and stays on page
        // 0.
        dialog->RunNextStep();
        QVERIFY(boxes->Shown().isEmpty());
        QCOMPARE(dialog->PendingSerial, -1);
        QVERIFY(!dialog->LabelConnectDevice->isVisible());
        QCOMPARE(dialog->Wiz->currentIndex(), 0);
    }

    void deviceWithoutPasswordClosesAtOnce() {
        Open();
        Select(UsbCorvanePlus);
        // Text left in the password box must not be passed on for a device that wants no password;
        // both the box and the result have to be empty.
        dialog->EditPassword->setText(QStringLiteral("left over"));
        QTest::mouseClick(dialog->NextBtn, Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(dialog->EditPassword->text().isEmpty());
        TVelm device;
        QVERIFY(dialog->GetSelectedDevice(device));
        QCOMPARE(device.SerialNumber, std::int32_t(UsbCorvanePlus));
        QCOMPARE(device.Description, QStringLiteral("Norvel Corvane Plus"));
        QCOMPARE(device.EanHigh, 0x20555u);
        QCOMPARE(device.EanLow, 0x10001045u);
        QCOMPARE(device.Password, QString());
        QCOMPARE(int(device.IsRemote), 0);
    }

    void deviceWithPasswordAsksForIt() {
        Open();
        Select(UsbWithPassword);
        QTest::mouseClick(dialog->NextBtn, Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->Wiz->currentWidget(), dialog->LoginSheet);
        QCOMPARE(dialog->LabelEnterPwd->text(),
                 QStringLiteral("Enter Password For Device with S/N %1").arg(UsbWithPassword));
        QCOMPARE(dialog->NextBtn->text(), QStringLiteral("&Finish"));
        QVERIFY(boxes->Shown().isEmpty());
        // The typed part and the inserted part join at the cursor: "Caf" and "é-Ø" give "Café-Ø",
        // which must come back unchanged.
        QTest::keyClicks(dialog->EditPassword, QStringLiteral("Caf"));
        dialog->EditPassword->insert(
            QStringLiteral("é-Ø")); // keys beyond ASCII cannot be typed here
        QTest::mouseClick(dialog->NextBtn, Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        TVelm device;
        QVERIFY(dialog->GetSelectedDevice(device));
        QCOMPARE(device.Password, QStringLiteral("Café-Ø"));
    }

    // The two lengths on either side of the limit: 31 characters are kept, 32 are replaced.
    void overlongPasswordIsReplaced_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("31") << 31 << false;
        QTest::newRow("32") << 32 << true;
    }
    void overlongPasswordIsReplaced() {
        QFETCH(int, length);
        QFETCH(bool, replaced);
        Open();
        Select(UsbWithPassword);
        dialog->RunNextStep();
        const QString typed(length, QLatin1Char('k'));
        dialog->EditPassword->setText(typed);
        TVelm device;
        // This call does more than read: for a password that is too long it returns a fixed text
        // and also writes it into the edit box, so the two stay equal.
        QVERIFY(dialog->GetSelectedDevice(device));
        QCOMPARE(device.Password, replaced ? QStringLiteral("zeroVovu") : typed);
        QCOMPARE(dialog->EditPassword->text(), device.Password);
    }

    void backFromTheLoginPage() {
        Open();
        Select(UsbWithPassword);
        dialog->RunNextStep();
        QCOMPARE(dialog->Wiz->currentWidget(), dialog->LoginSheet);
        QTest::mouseClick(dialog->BackBtn, Qt::LeftButton);
        QCOMPARE(dialog->Wiz->currentWidget(), dialog->DeviceSheet);
        QVERIFY(dialog->NextBtn->isEnabled());
        QCOMPARE(dialog->NextBtn->text(), QStringLiteral("&Next >"));
    }

    // The same product is accepted by USB and refused over the network, whether its row is a
    // channel or a discovery row.
    void hallgardLink3_data() {
        QTest::addColumn<quint32>("serial");
        QTest::addColumn<bool>("search");
        QTest::addColumn<bool>("refused");
        QTest::newRow("by USB") << quint32(UsbHallgard) << false << false;
        QTest::newRow("network channel") << quint32(NetworkHallgard) << false << true;
        QTest::newRow("discovery row") << quint32(NetworkHallgard) << true << true;
    }
    void hallgardLink3() {
        QFETCH(quint32, serial);
        QFETCH(bool, search);
        QFETCH(bool, refused);
        if (search) {
            // Only on the LAN, not yet connected through the driver.
            home->ChangeDevice(serial, [](Devsim::TDevice& device) {
                device.ConnectRequest = false;
                device.Network->Usage = 1;
            });
        }
        Open();
        if (search)
            Search();
        Select(serial);
        // Makes sure the setup gave the intended kind of row; otherwise two table lines could test
        // the same path.
        QCOMPARE(TSelectDeviceDlg::IsChannelRow(Row(serial)), !search);
        dialog->RunNextStep();
        const auto shown = boxes->TakeShown();
        if (refused) {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].text,
                     QStringLiteral("Hallgard Link3 is not allowed to set parameters remotely"));
            QCOMPARE(dialog->Wiz->currentIndex(), 0);
            // The refusal comes before any connect request, so nothing is pending.
            QCOMPARE(dialog->PendingSerial, -1);
        } else {
            QVERIFY(shown.isEmpty());
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
        }
    }

    void probeFailureStaysOnTheDevicePage() {
        // Only USB devices, the Hallgard Link3 on the last channel.
        home->Change([](Devsim::TWorld& world) {
            // Without their network part the devices can be reached by USB only, so no network
            // channel follows the one under test.
            for (Devsim::TDevice& device : world.Devices) {
                device.Network.reset();
                device.ConnectRequest = false;
            }
        });
        // This device would also have a channel. With another channel behind the tested one, the
        // probe might reach a different device instead of failing.
        home->ChangeDevice(UnlistedProduct,
                           [](Devsim::TDevice& device) { device.Plugged = false; });
        Open();
        Select(UsbHallgard);
        // Gone before the probe: its channel no longer exists.
        home->ChangeDevice(UsbHallgard, [](Devsim::TDevice& device) { device.Plugged = false; });
        dialog->RunNextStep();
        const auto shown = boxes->TakeShown();
        QCOMPARE(shown.size(), 1);
        // Only the start is compared, so the error number may be any.
        QVERIFY(
            shown[0].text.startsWith(QStringLiteral("Device communication failure. Error Code ")));
        QCOMPARE(dialog->Wiz->currentIndex(), 0);
        QVERIFY(dialog->isVisible());
    }

    void locateHardwareFlashesTheLeds() {
        Open();
        Select(UsbCorvanePlus);
        // Opening the menu is what updates its entry: enabled with a selected row, disabled after
        // the selection is cleared below.
        dialog->PopupMenu1Popup();
        QVERIFY(dialog->MenuLocateHardware->isEnabled());
        Platform::TVirtualClock clock;
        Platform::SetClock(&clock);
        dialog->LocateHardwareFlashLEDs();
        // The pauses pass on the virtual clock: 10 flashes of 300 ms make 3000 ms, and the test
        // itself does not wait.
        QCOMPARE(clock.TickCount(), std::uint64_t(10 * 300));
        const auto flashes = home->Device(UsbCorvanePlus).Flashes;
        QCOMPARE(int(flashes.size()), 10);
        // The sequence starts with action 0 and ends with action 1; the flashes between them are
        // not checked.
        QCOMPARE(flashes.front().Action, 0);
        QCOMPARE(flashes.back().Action, 1);
        dialog->DeviceList->clearSelection();
        dialog->PopupMenu1Popup();
        QVERIFY(!dialog->MenuLocateHardware->isEnabled());
    }

    void hostNameSearch() {
        Open();
        dialog->EditHostname->setText(QStringLiteral("localhost"));
        Search();
        // The search writes the resolved address behind the name. The second search takes the box
        // as it stands and appends only its result.
        QCOMPARE(dialog->EditHostname->text(), QStringLiteral("localhost 127.0.0.1"));
        // Searching again with the box left so does not resolve.
        Search();
        QCOMPARE(dialog->EditHostname->text(), QStringLiteral("localhost 127.0.0.1 not found"));
    }
};

QTEST_MAIN(TestSelectDeviceDialog)
#include "test_select_device_dialog.moc"
