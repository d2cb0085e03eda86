// The selection dialog against the simulated devices.

#include "core/message_box.h"
#include "core/startup_options.h"
#include "device/device_finder.h"
#include "device/device_libraries.h"
#include "device/device_snapshot.h"
#include "device/net_address.h"
#include "devsim/devsim_home.h"
#include "fleet.h"
#include "platform/clock.h"
#include "platform/device_change.h"
#include "select/select_device_dialog.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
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

// The texts of columns 0 to 3 of a list row, in that order, so that a test can compare them by
// name.
struct TRow {
    QString device, serial, location, status;
};

// Channel rows carry their channel number (below 100), discovery rows their
// record, as the journeys tell them apart.
bool IsDiscoveryRow(const QTreeWidgetItem* row) {
    // The boundary itself belongs to the discovery rows: 99 is still a channel, 100 is already a
    // record. A row without a stored number reads as 0 and counts as a channel row.
    return row->data(0, Qt::UserRole).toInt() >= 100;
}

} // namespace

// Drives the real dialog by mouse and keys and checks the controls, the snapshot and the simulated
// devices behind it. The tests share the members below: init() resets them, a test may then change
// the world or anyDevice, and Open() builds the dialog from them. Except for Open() itself, the
// helpers that look at controls need an open dialog. The dialog writes its findings into snapshot,
// which is declared after it and so destroyed first; cleanup() therefore has to destroy the dialog
// while the snapshot still exists.
class TestSelectDeviceDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<TDevsimHome> home;
    std::unique_ptr<MessageBox::TTestScope> boxes;
    std::unique_ptr<TSelectDeviceDlg> dialog;
    TDeviceSnapshot snapshot;
    bool anyDevice = false;

    // Finds a control by its object name and type. A wrong name or type ends the whole run through
    // qFatal, so callers use the result without testing it for null. Renaming a control in the
    // dialog means renaming it here too.
    template <class T = QWidget> T* Child(const char* name) const {
        T* child = dialog->findChild<T*>(QLatin1String(name));
        if (!child)
            qFatal("no control %s", name);
        return child;
    }
    QTreeWidget* List() const { return Child<QTreeWidget>("DeviceList"); }
    // Page 0 holds the device list, page 1 the password entry.
    int Page() const { return Child<QTabWidget>("Wiz")->currentIndex(); }
    // Tells whether the list is refreshing itself, which it does while it is empty or while a
    // connection is awaited.
    bool Refreshing() const { return Child<QTimer>("FindDevicesTimer")->isActive(); }

    // The row of a serial number: its channel row, or its discovery row.
    QTreeWidgetItem* Row(std::uint32_t serial, bool discovery = false) const {
        // Column 1 holds the serial number as decimal text. The same number can belong to a
        // channel row or a discovery row, so the kind has to match too. Tests look a row up again
        // after a refresh instead of keeping the pointer, because a refresh may replace rows.
        QTreeWidget* list = List();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = list->topLevelItem(i);
            if (row->text(1) == QString::number(serial) && IsDiscoveryRow(row) == discovery)
                return row;
        }
        return nullptr;
    }

    // A row that is not there gives four empty texts, so a comparison with real text fails without
    // a null access. A check for an empty text would pass as well, so check a non-empty column of
    // the same row first.
    TRow RowTexts(std::uint32_t serial, bool discovery = false) const {
        const QTreeWidgetItem* row = Row(serial, discovery);
        if (!row)
            return {};
        return {row->text(0), row->text(1), row->text(2), row->text(3)};
    }

    // Scrolls first, because visualItemRect() answers in viewport coordinates and the centre of a
    // row out of view would miss the viewport. The click goes to the viewport, since that is the
    // widget of an item view that receives the mouse.
    void ClickRow(QTreeWidgetItem* row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        List()->scrollToItem(row);
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, modifiers,
                          List()->visualItemRect(row).center());
    }

    // A failed check in here returns from this helper, not from the test that called it: the test
    // is marked as failed but runs on. The same holds for the checks in AskForLanCorvane().
    void Select(std::uint32_t serial, bool discovery = false) {
        QTreeWidgetItem* row = Row(serial, discovery);
        QVERIFY2(row, qPrintable(QString::number(serial)));
        ClickRow(row);
        QCOMPARE(List()->currentItem(), row);
    }

    void Click(const char* name) { QTest::mouseClick(Child(name), Qt::LeftButton); }
    void Next() { Click("NextBtn"); }
    // F5 lists the devices anew, as the list's own refresh does.
    void Refresh() { QTest::keyClick(List(), Qt::Key_F5); }

    void Open() {
        // snapshot and anyDevice are handed over here, so a test has to set anyDevice before it
        // calls Open().
        dialog = std::make_unique<TSelectDeviceDlg>(snapshot, anyDevice);
        dialog->show(); // lists the CAN channels
    }

    void Search() { Click("Button1"); }

    // Searches, chooses the free device that only discovery finds and asks
    // for its connection.
    void AskForLanCorvane() {
        // Next on a discovery row does not leave page 0: it sets the connection request on the
        // device and shows the waiting label. The tests of the waiting phase continue from this
        // state.
        Open();
        Search();
        Select(LanCorvane, true);
        Next();
        QCOMPARE(Page(), 0);
        QVERIFY(Child("LabelConnectDevice")->isVisible());
        QVERIFY(home->Device(LanCorvane).ConnectRequest);
    }

    QMenu* RightClickList() {
        // Aims at the current row, or near the corner of an empty list. The current row can differ
        // from the selected one: it stays current when a Ctrl click takes its selection away.
        const QPoint at = List()->currentItem()
                              ? List()->visualItemRect(List()->currentItem()).center()
                              : QPoint(5, 5);
        // Just the context menu event is sent, without a mouse press, so opening the menu does not
        // alter the selection that decides whether its action is enabled.
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at,
                                     List()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(List()->viewport(), &rightClick);
        auto* menu = Child<QMenu>("PopupMenu1");
        // Gives null when the menu has not appeared within a second; callers check for that before
        // using it.
        return QTest::qWaitFor([&] { return menu->isVisible(); }, 1000) ? menu : nullptr;
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true); // no user settings
        // One simulated home serves the whole run. What a test changes in it stays until init()
        // puts it back.
        home = std::make_unique<TDevsimHome>();
        QVERIFY(home->IsValid());
        // The program's device session loads it before any dialog is shown.
        LoadRemoteLibrary();
    }
    // Runs before every test function and again before each row of a data-driven one, so the rows
    // do not see each other's changes.
    void init() {
        boxes = std::make_unique<MessageBox::TTestScope>();
        snapshot = TDeviceSnapshot{};
        anyDevice = false;
        // Puts back the devices and the timing, and nothing else of the world; a test that changes
        // another part has to restore it or extend this. With all timing at 0 a requested
        // connection is there at the next refresh, and tests that need a slow one set the device's
        // own timing.
        home->Change([](Devsim::TWorld& world) {
            const Devsim::TWorld fresh = Devsim::DefaultWorld();
            world.Devices = fresh.Devices;
            world.Timing.fill(0);
        });
        // Each dialog starts like a new run: the driver enumerates anew.
        UnloadBusLibrary();
    }
    // Runs after a failed test too, so a test need not undo its changes before a check that may
    // return early. The dialog goes before the message box scope, which thus still covers its
    // destruction.
    void cleanup() {
        dialog.reset();
        boxes.reset();
        Platform::SetClock(nullptr);
    }

    void listsTheChannelsOfKnownProducts() {
        Open();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Select Device"));
        // One row per device, however many channels it has.
        int rows10001 = 0;
        // Adding the comparison counts 1 for a match and 0 otherwise. The device has two channels,
        // so a list with a row per channel would give 2.
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            rows10001 += List()->topLevelItem(i)->text(1) == QStringLiteral("10001");
        QCOMPARE(rows10001, 1);
        const TRow usb = RowTexts(UsbCorvanePlus);
        QCOMPARE(usb.device, QStringLiteral("Norvel Corvane Plus"));
        QCOMPARE(usb.location, QStringLiteral("USB port 1"));
        QCOMPARE(usb.status, QString());
        const TRow remote = RowTexts(NetworkTessel);
        QCOMPARE(remote.device, QStringLiteral("Norvel Tessel Light HS (Remote)"));
        // The text for a remote location is not fixed here, just that there is one and that it
        // does not claim a USB port.
        QVERIFY(!remote.location.isEmpty());
        QVERIFY(!remote.location.startsWith(QStringLiteral("USB")));
        // Left out because anyDevice is false; the next test turns it on and finds the same
        // device.
        QVERIFY(Row(UnlistedProduct) == nullptr);
        QVERIFY(Row(LanCorvane, true) == nullptr); // no discovery on a plain show
        // The first row is selected and the list stops refreshing itself.
        QCOMPARE(List()->selectedItems().size(), 1);
        QCOMPARE(List()->indexOfTopLevelItem(List()->selectedItems()[0]), 0);
        QVERIFY(Child("NextBtn")->isEnabled());
        QVERIFY(!Refreshing());
        QVERIFY(!Child("BackBtn")->isEnabled());
        QCOMPARE(Child<QPushButton>("NextBtn")->text(), QStringLiteral("&Next >"));
    }

    void anyDeviceListsTheMakersOtherProducts() {
        anyDevice = true;
        Open();
        QCOMPARE(RowTexts(UnlistedProduct).device, QStringLiteral("(Unknown product name)"));
    }

    void emptyListRefreshesUntilADeviceComes() {
        home->Change([](Devsim::TWorld& world) {
            for (Devsim::TDevice& device : world.Devices)
                device.Plugged = false;
        });
        // The devices are unplugged before the dialog opens, so it starts out empty with its
        // refresh timer running. The first device found is selected and stops the timer.
        Open();
        QCOMPARE(List()->topLevelItemCount(), 0);
        QVERIFY(Refreshing());
        QVERIFY(!Child("NextBtn")->isEnabled());
        home->ChangeDevice(UsbWithPassword, [](Devsim::TDevice& device) { device.Plugged = true; });
        Refresh();
        QCOMPARE(List()->topLevelItemCount(), 1);
        QCOMPARE(List()->selectedItems().size(), 1);
        QVERIFY(!Refreshing());
    }

    void pluggingWithTheControlToolRefreshesTheList() {
        Open();
        QVERIFY(Row(UsbWithPassword) != nullptr);
        QProcess tool;
        tool.start(QStringLiteral(NORVEL_BIN_DIR "/norvel-devsim"),
                   {QStringLiteral("unplug"), QString::number(UsbWithPassword)});
        QVERIFY(tool.waitForFinished(10000));
        QCOMPARE(tool.exitCode(), 0);
        // The list has rows, so its refresh timer is stopped, and no F5 is sent: the row can go
        // only if the dialog notices the change made by the other process. The waiting macro runs
        // the event loop that delivers such a notice, which waitForFinished() does not do.
        QTRY_VERIFY_WITH_TIMEOUT(Row(UsbWithPassword) == nullptr, 1500);
        tool.start(QStringLiteral(NORVEL_BIN_DIR "/norvel-devsim"),
                   {QStringLiteral("plug"), QString::number(UsbWithPassword)});
        QVERIFY(tool.waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(Row(UsbWithPassword) != nullptr, 1500);
    }

    void searchAddsDiscoveryRows() {
        Open();
        Search();
        const TRow lan = RowTexts(LanCorvane, true);
        QCOMPARE(lan.status, QStringLiteral("Free"));
        QVERIFY(!lan.location.isEmpty());
        QVERIFY(snapshot.RemoteDeviceCount > 0);
        // Discovery rows come first, channel rows after them.
        QVERIFY(IsDiscoveryRow(List()->topLevelItem(0)));
        QVERIFY(Row(UsbWithPassword) != nullptr);
        // A device both on USB and on the LAN keeps its channel row only.
        QCOMPARE(RowTexts(UsbCorvanePlus).location, QStringLiteral("USB port 1"));
        QVERIFY(Row(UsbCorvanePlus, true) == nullptr);
    }

    // The list shows the first 64 devices that discovery found, and says how
    // many there are when there are more.
    void discoveryBeyondTheListsRoom() {
        Open();
        Search();
        QVERIFY(!Child("LabelMoreDevices")->isVisible());
        // 80 more on the LAN, each at its own address.
        Devsim::TFleetResult fleet;
        home->Change([&fleet](Devsim::TWorld& world) {
            Devsim::TFleetRequest request;
            request.Count = 80;
            request.Lan = true;
            // A failed check here leaves just the lambda, not the test. The serial numbers stay
            // unset then, and the checks further down fail as well.
            QVERIFY(Devsim::ParseProductNumber(Devsim::FleetDefaultProduct, request.Product));
            QVERIFY(Devsim::AddFleet(world, request, fleet).empty());
        });
        const int first = int(fleet.FirstSerial);
        const int last = int(fleet.LastSerial);
        // Counts the answering devices by a discovery of the test's own, as the expected total for
        // the note. It has to come after the fleet is added and before the world changes again.
        const auto answered = [] {
            int count = 0;
            for (const RemoteDeviceInfo& record : TDeviceFinder::Discover({}).Devices)
                count += (record.PresenceFlags() & PRESENCE_ANSWERED) != 0;
            return count;
        }();
        // More than the 80 added ones, since devices of the default world answer too.
        QVERIFY(answered > 80);
        Search();
        auto* more = Child<QLabel>("LabelMoreDevices");
        QVERIFY(more->isVisible());
        // With 85 answers, for example, the note would begin "64 of 85 devices shown".
        QCOMPARE(more->text(),
                 QStringLiteral("64 of %1 devices shown; narrow the search with Search Hostname")
                     .arg(answered));
        int discoveryRows = 0;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            discoveryRows += IsDiscoveryRow(List()->topLevelItem(i));
        // Not exactly 64: a device that also has a channel row, such as UsbCorvanePlus, takes up a
        // place among the records but gets no discovery row.
        QVERIFY(discoveryRows <= 64);
        QVERIFY(Row(first, true));
        QVERIFY(!Row(last, true));
        // Searched by its address, a device beyond the rows is listed.
        QString address;
        // The address is known to the simulation only after the fleet was added, so it is read
        // from a fresh discovery. If the last device did not answer, the text stays empty and the
        // test ends at the check below.
        for (const RemoteDeviceInfo& record : TDeviceFinder::Discover({}).Devices)
            if (int(record.SerialNumber()) == last)
                address = AddressText(record.Address());
        QVERIFY(!address.isEmpty());
        auto* host = Child<QLineEdit>("EditHostname");
        QTest::keyClicks(host, address);
        QTest::keyClick(host, Qt::Key_Return);
        // The search by address adds to what was found before: the first device keeps its row and
        // the note stays.
        QVERIFY(more->isVisible());
        QVERIFY(Row(last, true));
        QVERIFY(Row(first, true));
        // Otherwise the last Search() below would again ask for this one address instead of the
        // whole LAN.
        host->clear();
        // A device the list shows is connected as before.
        Select(first, true);
        Next();
        QVERIFY(home->Device(fleet.FirstSerial).ConnectRequest);

        // Fewer devices again: the note goes.
        home->Change([&fleet](Devsim::TWorld& world) {
            // Removes every device numbered above the first of the fleet, which brings the total
            // back under the 64 rows.
            std::erase_if(world.Devices, [&fleet](const Devsim::TDevice& device) {
                return device.Serial > fleet.FirstSerial;
            });
        });
        Search();
        QVERIFY(!more->isVisible());
    }

    void connectRequestReplacesTheDiscoveryRow() {
        AskForLanCorvane();
        // The record in the snapshot carries the new request, while the saved value stays 0
        // because the device had none before.
        QVERIFY(snapshot.FindRemoteDevice(LanCorvane)->ConnectRequest() == 1);
        QCOMPARE(snapshot.SavedConnectRequest, 0);
        // While it is awaited, Next waits with it.
        Next();
        QCOMPARE(Page(), 0);
        QVERIFY(dialog->isVisible());
        // The next refresh finds the channel, lists it in the row's place and
        // runs Next on it: the device wants no password.
        Refresh();
        // Accepting hides the dialog but does not destroy it, so its rows and the chosen device
        // can still be read below.
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(!Child("LabelConnectDevice")->isVisible());
        QVERIFY(Row(LanCorvane, true) == nullptr);
        QCOMPARE(RowTexts(LanCorvane).status, QStringLiteral("Connected"));
        QVERIFY(RowTexts(LanCorvane).device.endsWith(QStringLiteral(" (Remote)")));
        TVelm device;
        QVERIFY(dialog->GetSelectedDevice(device));
        QCOMPARE(device.SerialNumber, std::int32_t(LanCorvane));
        QCOMPARE(int(device.IsRemote), 1);
        // The connection stays for the device operations.
        QVERIFY(home->Device(LanCorvane).ConnectRequest);
    }

    void awaitedConnectionGivesUpAfterTwentySeconds() {
        // Time stands still on this clock except for the Sleep() calls, which return at once. The
        // request starts at tick 1000; at 21000 exactly 20000 have passed and the dialog still
        // waits, at 21001 it gives up.
        Platform::TVirtualClock clock;
        Platform::SetClock(&clock);
        clock.Sleep(1000); // the request's start is no zero tick
        home->ChangeDevice(LanCorvane, [](Devsim::TDevice& device) {
            // Far beyond the 21001 ticks this test reaches, so the connection cannot arrive before
            // the limit.
            device.Timing[Devsim::TIME_CONNECT] = 3600000; // not within this test
        });
        AskForLanCorvane();
        Refresh();
        // The timer runs although the list has rows, because the awaited channel has to be
        // noticed.
        QVERIFY(Refreshing());
        clock.Sleep(20000);
        Refresh();
        QVERIFY(boxes->Shown().isEmpty());
        QVERIFY(Child("LabelConnectDevice")->isVisible());
        clock.Sleep(1);
        Refresh();
        QVERIFY(!Child("LabelConnectDevice")->isVisible());
        QVERIFY(!Refreshing());
        const auto shown = boxes->TakeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text,
                 QStringLiteral("Failed to connect to Device %1 with Serial Number: %2")
                     .arg(QString::fromStdString(home->Device(LanCorvane).EffectiveDeviceName()))
                     .arg(LanCorvane));
        QCOMPARE(snapshot.ConnectStartTick, std::uint64_t(0));
        // Given up, the list keeps its selection across refreshes again.
        Select(NetworkTessel);
        Refresh();
        // Compares with a row looked up after the refresh, so the check holds whether the refresh
        // keeps the row object or builds a new one for the same serial number.
        QCOMPARE(List()->currentItem(), Row(NetworkTessel));
        QVERIFY(List()->currentItem()->isSelected());
    }

    // Cancel withdraws a request still awaited, the device had none before;
    // one given up is left as it is.
    void closingWithdrawsAnAwaitedRequest_data() {
        QTest::addColumn<bool>("givenUp");
        QTest::newRow("awaited") << false;
        QTest::newRow("given up") << true;
    }
    void closingWithdrawsAnAwaitedRequest() {
        QFETCH(bool, givenUp);
        Platform::TVirtualClock clock;
        Platform::SetClock(&clock);
        home->ChangeDevice(LanCorvane, [](Devsim::TDevice& device) {
            device.Timing[Devsim::TIME_CONNECT] = 3600000;
        });
        AskForLanCorvane();
        if (givenUp) {
            // The request was made at tick 0 here, so this is one tick past the limit of 20000.
            clock.Sleep(20001);
            Refresh();
            QCOMPARE(boxes->TakeShown().size(), 1);
        }
        Click("CancelBtn");
        QVERIFY(!dialog->isVisible());
        // The expected value equals givenUp: an awaited request is withdrawn and reads false, one
        // given up stays set and reads true.
        QCOMPARE(home->Device(LanCorvane).ConnectRequest, givenUp);
    }

    void discoveryRowInUseDoesNothing() {
        // Usage 2 is what the list shows as "In Use". It is set before Open() so that the search
        // already finds it.
        home->ChangeDevice(LanCorvane, [](Devsim::TDevice& device) { device.Network->Usage = 2; });
        Open();
        Search();
        QCOMPARE(RowTexts(LanCorvane, true).status, QStringLiteral("In Use"));
        Select(LanCorvane, true);
        Next();
        QVERIFY(boxes->Shown().isEmpty());
        QVERIFY(!Child("LabelConnectDevice")->isVisible());
        QVERIFY(!home->Device(LanCorvane).ConnectRequest);
        QCOMPARE(Page(), 0);
    }

    void deviceWithoutPasswordClosesAtOnce() {
        Open();
        Select(UsbCorvanePlus);
        // Text remaining in the hidden password box must not reach a device that wants no
        // password. Next has to empty the box, and the password handed out below has to be empty
        // too.
        Child<QLineEdit>("EditPassword")->setText(QStringLiteral("left over"));
        Next();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(Child<QLineEdit>("EditPassword")->text().isEmpty());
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
        Next();
        QVERIFY(dialog->isVisible());
        QCOMPARE(Page(), 1);
        QCOMPARE(Child<QLabel>("LabelEnterPwd")->text(),
                 QStringLiteral("Enter Password For Device with S/N %1").arg(UsbWithPassword));
        QCOMPARE(Child<QPushButton>("NextBtn")->text(), QStringLiteral("&Finish"));
        QVERIFY(boxes->Shown().isEmpty());
        auto* password = Child<QLineEdit>("EditPassword");
        QTest::keyClicks(password, QStringLiteral("Caf"));
        // Goes in at the cursor, behind the three typed letters, which gives the full password
        // compared at the end.
        password->insert(QStringLiteral("é-Ø")); // keys beyond ASCII cannot be typed here
        Next();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        TVelm device;
        QVERIFY(dialog->GetSelectedDevice(device));
        QCOMPARE(device.Password, QStringLiteral("Café-Ø"));
    }

    void overlongPasswordIsReplaced_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("replaced");
        // The two rows sit on either side of the limit: 31 characters are kept, 32 are replaced.
        QTest::newRow("31") << 31 << false;
        QTest::newRow("32") << 32 << true;
    }
    void overlongPasswordIsReplaced() {
        QFETCH(int, length);
        QFETCH(bool, replaced);
        Open();
        Select(UsbWithPassword);
        Next();
        const QString typed(length, QLatin1Char('k'));
        auto* password = Child<QLineEdit>("EditPassword");
        QTest::keyClicks(password, typed);
        TVelm device;
        // Asked while the password page is still open, without pressing Finish. The replacement
        // has to show in the device and in the box alike, so the user's text and the one used do
        // not differ.
        QVERIFY(dialog->GetSelectedDevice(device));
        QCOMPARE(device.Password, replaced ? QStringLiteral("zeroVovu") : typed);
        QCOMPARE(password->text(), device.Password);
    }

    void backFromTheLoginPage() {
        Open();
        Select(UsbWithPassword);
        Next();
        QCOMPARE(Page(), 1);
        Click("BackBtn");
        QCOMPARE(Page(), 0);
        QVERIFY(Child("NextBtn")->isEnabled());
        QCOMPARE(Child<QPushButton>("NextBtn")->text(), QStringLiteral("&Next >"));
    }

    void hallgardLink3_data() {
        QTest::addColumn<quint32>("serial");
        QTest::addColumn<bool>("search");
        QTest::addColumn<bool>("refused");
        // The device is refused by the way it is reached, not by its product: the same kind of
        // device passes by USB and is refused over the network, with or without a channel.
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
                // Without the request the device has no channel row, which leaves the discovery
                // row that Select() looks for. This has to happen before Open() lists the
                // channels.
                device.ConnectRequest = false;
                device.Network->Usage = 1;
            });
        }
        Open();
        if (search)
            Search();
        // search also chooses the kind of row: after a search the discovery row is wanted,
        // otherwise the channel row.
        Select(serial, search);
        Next();
        const auto shown = boxes->TakeShown();
        if (refused) {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].text,
                     QStringLiteral("Hallgard Link3 is not allowed to set parameters remotely"));
            QCOMPARE(Page(), 0);
            QVERIFY(!Child("LabelConnectDevice")->isVisible());
            // The refusal has to come before the request is made, or the device would be left
            // connected. The channel case is not checked, since that device is connected from the
            // start.
            if (search)
                QVERIFY(!home->Device(serial).ConnectRequest);
        } else {
            QVERIFY(shown.isEmpty());
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
        }
    }

    void probeFailureStaysOnTheDevicePage() {
        // Only USB devices, the Hallgard Link3 on the last channel.
        home->Change([](Devsim::TWorld& world) {
            // Removing the network part leaves USB channels alone. Together with the unplugged
            // device below this puts the Hallgard Link3 last: were another device behind it, that
            // one could move up to its channel number and the probe would reach it instead of
            // failing.
            for (Devsim::TDevice& device : world.Devices) {
                device.Network.reset();
                device.ConnectRequest = false;
            }
        });
        home->ChangeDevice(UnlistedProduct,
                           [](Devsim::TDevice& device) { device.Plugged = false; });
        Open();
        Select(UsbHallgard);
        // Gone before the probe: its channel no longer exists.
        home->ChangeDevice(UsbHallgard, [](Devsim::TDevice& device) { device.Plugged = false; });
        // No F5 comes between the unplugging and this click, so Next works on a row whose device
        // is gone.
        Next();
        const auto shown = boxes->TakeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(
            shown[0].text.startsWith(QStringLiteral("Device communication failure. Error Code ")));
        QCOMPARE(Page(), 0);
        QVERIFY(dialog->isVisible());
    }

    void locateHardwareFlashesTheLeds() {
        Open();
        Select(UsbCorvanePlus);
        QMenu* menu = RightClickList();
        QVERIFY(menu);
        QAction* locate = menu->actions().first();
        QCOMPARE(locate->text(), QStringLiteral("Locate Hardware (Flash LEDs)"));
        QVERIFY(locate->isEnabled());
        // Installed after the menu is open, so the ticks counted below belong to the flashing
        // alone.
        Platform::TVirtualClock clock;
        Platform::SetClock(&clock);
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                          menu->actionGeometry(locate).center());
        // Ten steps of 300 ticks make 3000. The click returns after the last step, so the count is
        // complete here, and the virtual clock spares the test three seconds of real waiting.
        QCOMPARE(clock.TickCount(), std::uint64_t(10 * 300));
        const auto flashes = home->Device(UsbCorvanePlus).Flashes;
        QCOMPARE(int(flashes.size()), 10);
        QCOMPARE(flashes.front().Action, 0);
        QCOMPARE(flashes.back().Action, 1);
        // With no row selected there is nothing to locate.
        ClickRow(List()->currentItem(), Qt::ControlModifier);
        // A Ctrl click on a selected row takes it out of the selection but leaves it current, so
        // the next right click lands on the same row and still finds nothing selected.
        QVERIFY(List()->selectedItems().isEmpty());
        menu = RightClickList();
        QVERIFY(menu);
        QVERIFY(!menu->actions().first()->isEnabled());
    }

    void hostNameSearch() {
        Open();
        auto* host = Child<QLineEdit>("EditHostname");
        QTest::keyClicks(host, QStringLiteral("localhost"));
        // Enter searches, as the button beside does; it does not press Next.
        QTest::keyClick(host, Qt::Key_Return);
        QVERIFY(dialog->isVisible());
        // The search writes the resolved address behind the name, into the same box.
        QCOMPARE(host->text(), QStringLiteral("localhost 127.0.0.1"));
        QVERIFY(snapshot.RemoteDeviceCount > 0);
        // Searching again with the box left so does not resolve.
        Search();
        // The whole text, name and address together, is now taken as one host name. It cannot be
        // resolved, and the box says so behind the text.
        QCOMPARE(host->text(), QStringLiteral("localhost 127.0.0.1 not found"));
    }
};

// Creates a QApplication, which the widgets need, and runs the private slots as tests, with
// initTestCase() first and init() and cleanup() around each. A slot ending in _data supplies the
// rows of the test it is named after.
QTEST_MAIN(TestSelectDeviceDialog)
#include "test_select_device_dialog.moc"
