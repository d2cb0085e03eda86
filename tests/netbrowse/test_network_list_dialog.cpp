// The wireless network browser against the simulated devices, and against the
// scripted library where a test needs exact control over the scan results.

#include "core/message_box.h"
#include "core/startup_options.h"
#include "device/session_fixture.h"
#include "device/session_wait.h"
#include "device/velm_flash.h"
#include "device/wireless_network.h"
#include "devsim/devsim_calls.h"
#include "devsim/devsim_home.h"
#include "netbrowse/network_list_dialog.h"
#include "netbrowse/signal_sparkline.h"
#include "platform/clock.h"
#include "status/rssi_box_filter.h"
#include "widgets/screen_cursor.h"
#include "widgets/user_input.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <memory>

namespace {

constexpr std::uint32_t UsbCorvanePlus = 10001; // wireless, no password
constexpr int RegionEurope = 1;                 // channels 1 to 13
constexpr int RegionNorthAmerica = 2;           // channels 1 to 11
constexpr int Infrastructure = 0x0011;          // protected access point
constexpr int Adhoc = 0x0002;

// Compared with the whole box text in confirmTheChoice, so the line ends, the blank before them
// and the quotes all count; %1 takes the network's name.
const QString Question = QStringLiteral(
    "You have selected the network \"%1\". \n\r\n\rSome of its network properties will now be "
    "copied to the configuration settings.");

// Time that runs only while the scripted library holds a call: a wait for a
// held call gives up after a few rounds, every other wait has all the time it
// needs, however slow the machine.
class THeldCallClock : public Platform::TClock {
public:
    explicit THeldCallClock(TFakeLibrary& fake) : FFake(fake) {}
    std::uint64_t TickCount() override {
        // Each look at the clock during a held call costs 1000 ms, so a wait of 5000 ms would give
        // up after about five looks. With no held call, or before the library has set BlockedNow,
        // the time stands still.
        if (FFake.BlockedNow && FFake.BlockedNow() > 0)
            FNow += 1000;
        return FNow;
    }
    void Sleep(std::uint32_t milliseconds) override { FNow += milliseconds; }

private:
    TFakeLibrary& FFake;
    // Atomic because the clock is installed for the whole process, and the thread that waits for a
    // held call is not the one stuck in it.
    std::atomic<std::uint64_t> FNow{0};
};

// The row must not be null. A column without an image index reads as 0.
int Image(const QTreeWidgetItem* row, int column) {
    return row->data(column, TFormNetworkList::ImageIndexRole).toInt();
}

} // namespace

class TestNetworkListDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<TDevsimHome> home;
    // Declared before the clock that keeps a reference to it, so that it is built first and
    // destroyed last.
    TFakeLibrary fake;
    std::unique_ptr<MessageBox::TTestScope> boxes;
    Platform::TVirtualClock clock;
    THeldCallClock heldCallClock{fake};
    bool fakeInUse = false;
    std::unique_ptr<TVelmFlash> session;
    // Holds a plain pointer to the session, so it is declared after it and is also the first to go
    // in cleanup.
    std::unique_ptr<TFormNetworkList> form;
    // Handed to the form by ShowForm, so a test has to set it before that call.
    bool debugDisplay = false;

    // A session with the configuration of a simulated device open.
    bool UseDevsim() {
        Platform::SetLibraryDirectoryForTesting(std::string());
        home = StartDevsimCase();
        if (!home)
            return false;
        return OpenSession(DevsimChannel(UsbCorvanePlus));
    }

    // A session on the scripted library, whose scan start succeeds.
    bool UseFake() {
        // The order matters: Reset clears scripted statuses, queued results and call counts, so
        // the status for the scan start is set after it. Counts in a test therefore begin at zero.
        if (!fake.Load())
            return false;
        fakeInUse = true;
        fake.Reset();
        fake.SetStatus("nvrWlanStartScan", NVR_OK);
        return OpenSession(1);
    }

    // Whether the configuration opened is known only after the session has finished its work, so
    // the handle is asked for after the wait.
    bool OpenSession(std::int32_t channel) {
        session = std::make_unique<TVelmFlash>();
        session->Channel = channel;
        session->Open();
        return WaitForSession(*session) && session->HasHandle();
    }

    void CreateForm(int region = RegionEurope) {
        form = std::make_unique<TFormNetworkList>();
        form->SetDebugDisplay(debugDisplay);
        form->SetSession(session.get());
        form->SetRegionCode(region);
    }
    // Shown with its first tick done: one scan cycle has run.
    void ShowForm(int region = RegionEurope, bool firstTick = true) {
        CreateForm(region);
        form->show();
        if (firstTick)
            Tick();
    }
    // The window's timer runs out.
    void Tick() { QVERIFY(UserInput::Elapse(form->Timer1)); }
    // The end of a scan cycle shows: no status text and no hourglass.
    bool CycleOver() const { return form->StatusPanelText().isEmpty() && !HourglassShown(); }

    // Scripted networks, told apart by the last byte of their address.
    void Queue(const char* ssid, int macLast, int rssi = -60, int capability = Infrastructure) {
        // The address decides which row a result belongs to: the same macLast updates a row, a new
        // one adds a row, whatever the name.
        fake.QueueScanResult(NVR_OK, ssid, macLast, rssi, capability);
    }
    // Ends a cycle's fetching. The end is an answer to a request of its own, so one network and
    // the end make two calls of nvrWlanGetScanResults.
    void QueueEnd() { fake.QueueScanResult(NVR_ERR_END_OF_LIST, nullptr, 0, 0, 0); }

    QTreeWidgetItem* Row(const QString& caption) const {
        // When several rows share a name, this is the first of them; null when there is none.
        const auto rows = form->ListViewNetworks->findItems(caption, Qt::MatchExactly);
        return rows.isEmpty() ? nullptr : rows.first();
    }
    QStringList Captions() const {
        QStringList captions;
        for (int i = 0; i < form->ListViewNetworks->topLevelItemCount(); ++i)
            captions << form->ListViewNetworks->topLevelItem(i)->text(0);
        return captions;
    }
    QString Detail(const QString& item) const {
        const auto rows = form->ListViewDetails->findItems(item, Qt::MatchExactly);
        // A visible placeholder, so that a missing item is not mistaken for one whose value is
        // empty.
        return rows.isEmpty() ? QStringLiteral("<none>") : rows.first()->text(1);
    }
    QStringList DetailItems() const {
        QStringList items;
        for (int i = 0; i < form->ListViewDetails->topLevelItemCount(); ++i)
            items << form->ListViewDetails->topLevelItem(i)->text(0);
        return items;
    }

    // Runs once when the network list gets its n-th row, from the next
    // round of messages, as a user's action during the scan would.
    void WhenRows(int count, const std::function<void()>& action) {
        auto* model = form->ListViewNetworks->model();
        // Shared through a pointer because the slot is a const lambda that cannot change its own
        // copy. It keeps the action to one run even if the list reaches the same count again.
        auto fired = std::make_shared<bool>(false);
        connect(model, &QAbstractItemModel::rowsInserted, form.get(), [=, this] {
            if (*fired || form->ListViewNetworks->topLevelItemCount() != count)
                return;
            *fired = true;
            // Not run inside rowsInserted, where the form is still busy with the new row. The zero
            // timer lets it run when the scan cycle next processes events.
            QTimer::singleShot(0, form.get(), action);
        });
    }

private slots:
    void init() {
        boxes = std::make_unique<MessageBox::TTestScope>();
        // Virtual time: the pauses of a cycle, up to 10 seconds when no result comes, take no real
        // time.
        Platform::SetClock(&clock);
    }
    void cleanup() {
        // The form goes first because it points at the session. A held call is then released
        // before the wait, so the session can finish it, and the simulated devices end only after
        // the session that uses them.
        form.reset();
        if (fakeInUse && session) {
            fake.Release(nullptr); // a test that failed early may have left a call held
            WaitForSession(*session);
        }
        fakeInUse = false;
        session.reset();
        if (home)
            FinishDevsimCase(home);
        boxes.reset();
        RestoreCursor();
        // Last among the users of time: the waits above still run on the test's clock.
        Platform::SetClock(nullptr);
        debugDisplay = false;
    }

    void scanListsTheNetworksInRange_data() {
        QTest::addColumn<int>("region");
        QTest::addColumn<bool>("channel13");
        QTest::newRow("Europe") << RegionEurope << true;
        QTest::newRow("North America") << RegionNorthAmerica << false;
    }
    void scanListsTheNetworksInRange() {
        QFETCH(int, region);
        QFETCH(bool, channel13);
        QVERIFY(UseDevsim());
        ShowForm(region, false);
        QVERIFY(HourglassShown()); // from the showing until the first scan ends
        Tick();

        QStringList expected{"NorvelLab",
                             "NorvelLab", // the same name, another address: a row of its own
                             "Warehouse",
                             "GuestWiFi",
                             "Workshop-Legacy",
                             "MixedMode",
                             "Corp-Secure",
                             "TestBench-AdHoc",
                             "Norvel-Field-Test-Network-32chr!"};
        if (channel13)
            expected << "Hafen-Kanal-13";
        QStringList captions = Captions();
        captions.sort();
        expected.sort();
        QCOMPARE(captions, expected);
        QVERIFY(CycleOver());

        QCOMPARE(Image(Row("TestBench-AdHoc"), 0), int(TFormNetworkList::ImageAdhoc));
        QCOMPARE(Image(Row("GuestWiFi"), 0), int(TFormNetworkList::ImageInfrastructure));
        // The signal cell and its image tell the same clamped reading.
        for (int i = 0; i < form->ListViewNetworks->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = form->ListViewNetworks->topLevelItem(i);
            const QString signal = row->text(1);
            QVERIFY2(signal.endsWith(QStringLiteral(" dBm")), qPrintable(signal));
            const int dbm = signal.chopped(4).toInt();
            QVERIFY(dbm >= -90 && dbm <= -35);
            TRSSIBoxFilter filter(1, -35, -90);
            filter.AddSample(std::int8_t(dbm));
            QCOMPARE(Image(row, 1), TFormNetworkList::SignalImageIndex(filter.GetPercent()));
        }

        // Another cycle finds the same networks: the rows stay as they are.
        const QStringList before = Captions();
        QTest::keyClick(form->ListViewNetworks, Qt::Key_F5);
        QCOMPARE(Captions(), before);
    }

    void detailsOfTheSelectedNetwork() {
        QVERIFY(UseDevsim());
        ShowForm();
        QVERIFY(!form->ButtonSelect->isEnabled());
        form->ListViewNetworks->setCurrentItem(Row("Corp-Secure"));

        // The labels are matched to the letter here and in Detail, including the blank at the end
        // of "Channel " and "MAC Address ".
        QCOMPARE(DetailItems(), (QStringList{"SSID", "Signal Strength", "Channel ", "MAC Address ",
                                             "Operational Mode", "Security"}));
        QCOMPARE(Detail("SSID"), QStringLiteral("Corp-Secure"));
        QCOMPARE(Detail("Signal Strength"), Row("Corp-Secure")->text(1));
        QCOMPARE(Detail("Channel "), QStringLiteral("1"));
        // Upper-cased so that the case of the hexadecimal digits does not matter.
        QCOMPARE(Detail("MAC Address ").toUpper(), QStringLiteral("00:1A:2B:3C:4D:50"));
        QCOMPARE(Detail("Operational Mode"), QStringLiteral("Infrastruture"));
        QVERIFY2(Detail("Security").contains(QStringLiteral("WPA2")),
                 qPrintable(Detail("Security")));
        QVERIFY(form->ButtonSelect->isEnabled());
        TWirelessNetwork chosen;
        QVERIFY(form->GetSelectedNetwork(chosen));
        QCOMPARE(chosen.SSID, QStringLiteral("Corp-Secure"));

        // Clearing the selection has to empty the details, disable Select and make
        // GetSelectedNetwork return false, so that no earlier choice lingers.
        form->ListViewNetworks->clearSelection();
        QCOMPARE(form->ListViewDetails->topLevelItemCount(), 0);
        QVERIFY(!form->ButtonSelect->isEnabled());
        QVERIFY(!form->GetSelectedNetwork(chosen));
    }

    void advancedDetailsOnlyWithDebug_data() {
        QTest::addColumn<bool>("debug");
        QTest::newRow("plain") << false;
        QTest::newRow("-debug") << true;
    }
    void advancedDetailsOnlyWithDebug() {
        QFETCH(bool, debug);
        debugDisplay = debug;
        QVERIFY(UseFake());
        Queue("Alpha", 1, -60, 0x0011);
        QueueEnd();
        ShowForm();
        QCOMPARE(form->CheckBoxActiveScan->isVisible(), debug);
        QCOMPARE(form->CheckBoxAdvanced->isVisible(), debug);
        form->ListViewNetworks->setCurrentItem(Row("Alpha"));
        QCOMPARE(form->ListViewDetails->topLevelItemCount(), 6);

        // Without debug the box is hidden but can still be checked from code. The six basic rows
        // must stay alone then, so the advanced ones need both the flag and the check mark.
        form->CheckBoxAdvanced->setChecked(true); // rebuilds the details
        if (!debug) {
            QCOMPARE(form->ListViewDetails->topLevelItemCount(), 6);
            return;
        }
        // The advanced rows follow the six basic ones, so everything from index 6 on is theirs.
        const QStringList advanced = DetailItems().mid(6);
        QCOMPARE(advanced,
                 (QStringList{"typeWPA", "groupCipherWPA", "groupCipherRSN", "listCipherAuthWPA",
                              "listCipherAuthRSN", "bssType", "capabilityWPA", "capabilityRSN",
                              "Privacy ", "Capability "}));
        // The scripted result: WPA element absent, RSN element {1, 0x0c, 4, 0x4A}.
        QStringList values;
        for (int i = 6; i < form->ListViewDetails->topLevelItemCount(); ++i)
            values << form->ListViewDetails->topLevelItem(i)->text(1);
        // In the order of the names above. The absent WPA element shows as FF, 00000000 and 0000;
        // the RSN element's 4, 0x4A and 0x0c show as 04, 0000004A and 000C.
        QCOMPARE(values, (QStringList{"03", "FF", "04", "00000000", "0000004A", "01", "0000",
                                      "000C", "Protected", "0x0011"}));
    }

    void noScanWithoutAnOpenConfiguration_data() {
        QTest::addColumn<bool>("withSession");
        QTest::newRow("no session") << false;
        QTest::newRow("closed session") << true;
    }
    void noScanWithoutAnOpenConfiguration() {
        QFETCH(bool, withSession);
        QVERIFY(UseFake());
        session->Close();
        QVERIFY(WaitForSession(*session));
        QVERIFY(!session->HasHandle());
        CreateForm();
        form->SetSession(withSession ? session.get() : nullptr);
        form->show();
        Tick();
        // Nothing to wait for: the hourglass of the showing does not stay.
        QVERIFY(!HourglassShown());
        form->ButtonUpdate->click();
        QTest::keyClick(form->ListViewNetworks, Qt::Key_F5);
        QCOMPARE(fake.Calls("nvrWlanStartScan"), 0);
        QCOMPARE(form->ListViewNetworks->topLevelItemCount(), 0);
        QCOMPARE(form->ListViewDetails->topLevelItemCount(), 0);
    }

    void scanStartParametersAndStatus_data() {
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("region");
        QTest::addColumn<int>("startStatus");
        QTest::addColumn<bool>("fetches");
        QTest::newRow("active, started") << true << 3 << int(NVR_OK) << true;
        QTest::newRow("passive, no result yet") << false << 0 << int(NVR_ERR_NO_RESULT) << true;
        QTest::newRow("refused") << true << 4 << int(NVR_ERR_BAD_HANDLE) << false;
        QTest::newRow("busy") << true << 2 << int(NVR_ERR_BUSY) << false;
    }
    void scanStartParametersAndStatus() {
        QFETCH(bool, active);
        QFETCH(int, region);
        QFETCH(int, startStatus);
        QFETCH(bool, fetches);
        QVERIFY(UseFake());
        fake.SetStatus("nvrWlanStartScan", startStatus);
        Queue("Alpha", 1);
        QueueEnd();
        ShowForm(region, false);
        form->CheckBoxActiveScan->setChecked(active);
        Tick();

        int activeFlag = -1, band = -1, regionCode = -1;
        fake.LastScanStart(&activeFlag, &band, &regionCode);
        QCOMPARE(activeFlag, active ? 1 : 0);
        QCOMPARE(band, 2);
        QCOMPARE(regionCode, region);
        QCOMPARE(fake.Calls("nvrWlanGetScanResults"), fetches ? 2 : 0);
        QCOMPARE(Captions(), fetches ? QStringList{"Alpha"} : QStringList{});
        QVERIFY(CycleOver());
    }

    void sameAddressUpdatesItsRowInPlace() {
        QVERIFY(UseFake());
        Queue("Alpha", 1, -60);
        Queue("Beta", 2, -70);
        Queue("Beta", 3, -80); // the same name at another address
        QueueEnd();
        ShowForm();
        QCOMPARE(Captions(), (QStringList{"Alpha", "Beta", "Beta"}));
        form->ListViewNetworks->setCurrentItem(Row("Alpha"));
        QCOMPARE(Detail("SSID"), QStringLiteral("Alpha"));

        // Heard again, now stronger, named otherwise and as an ad hoc network.
        Queue("Alpha-renamed", 1, -40, Adhoc);
        QueueEnd();
        form->ButtonUpdate->click();
        QCOMPARE(Captions(), (QStringList{"Alpha", "Beta", "Beta"}));
        // The caption and the network image keep what was first heard at the address, while the
        // signal and the details follow the newest result. That is why the row still says Alpha
        // after the rename.
        const QTreeWidgetItem* alpha = form->ListViewNetworks->topLevelItem(0);
        QCOMPARE(Image(alpha, 0), int(TFormNetworkList::ImageInfrastructure));
        QCOMPARE(alpha->text(1), QStringLiteral("-40 dBm"));
        // From -90, a reading of -40 is 50 of the band's 55 dB, or 91 percent, which falls into
        // the range from 86 to 100.
        QCOMPARE(Image(alpha, 1), 7); // 91 percent
        // The selected row's details follow the latest result.
        QCOMPARE(Detail("SSID"), QStringLiteral("Alpha-renamed"));
        QCOMPARE(Detail("Signal Strength"), QStringLiteral("-40 dBm"));
        QCOMPARE(Detail("Operational Mode"), QStringLiteral("Adhoc"));
        TWirelessNetwork chosen;
        QVERIFY(form->GetSelectedNetwork(chosen));
        QCOMPARE(chosen.SSID, QStringLiteral("Alpha-renamed"));
    }

    // The rows stand as the scans found them until a header is clicked:
    // names from A (whatever their case), the signal from the strongest,
    // and again the other way round; a new scan keeps the order chosen. A
    // row's tooltip tells what the columns do not.
    void headersSortAndRowsTellTheirDetails() {
        QVERIFY(UseFake());
        Queue("beta", 1, -50);
        Queue("Alpha", 2, -70);
        Queue("gamma", 3, -60);
        QueueEnd();
        ShowForm();
        QCOMPARE(Captions(), (QStringList{"beta", "Alpha", "gamma"}));
        QHeaderView* header = form->ListViewNetworks->header();
        const auto clickHeader = [header](int column) {
            QTest::mouseClick(
                header->viewport(), Qt::LeftButton, Qt::NoModifier,
                QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        };
        clickHeader(1);
        QCOMPARE(Captions(), (QStringList{"beta", "gamma", "Alpha"}));
        clickHeader(1);
        QCOMPARE(Captions(), (QStringList{"Alpha", "gamma", "beta"}));
        clickHeader(0);
        QCOMPARE(Captions(), (QStringList{"Alpha", "beta", "gamma"}));

        Queue("Delta", 4, -40);
        Queue("beta", 1, -45);
        QueueEnd();
        form->ButtonUpdate->click();
        QCOMPARE(Captions(), (QStringList{"Alpha", "beta", "Delta", "gamma"}));

        const QString tooltip = Row("gamma")->toolTip(0);
        QVERIFY2(tooltip.startsWith(QStringLiteral("gamma\nChannel ")), qPrintable(tooltip));
        QVERIFY2(tooltip.contains(QStringLiteral("\nBSSID ")), qPrintable(tooltip));
        QCOMPARE(Row("gamma")->toolTip(1), tooltip);
    }

    void signalReadings_data() {
        QTest::addColumn<int>("rssi");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("image");
        // A reading of 0 means that there is none and is shown as the weakest value of the band,
        // not as a very strong signal.
        QTest::newRow("no reading") << 0 << "-90 dBm" << 2;
        QTest::newRow("stronger than the band") << -20 << "-35 dBm" << 7;
        // 30 of 55 dB is 54.5, rounded to 55 percent and image 5. Below, -62 gives 28 of 55, or 51
        // percent, which is still image 4, so the two rows sit on either side of a step.
        QTest::newRow("55 percent") << -60 << "-60 dBm" << 5;
        QTest::newRow("weaker than the band") << -95 << "-90 dBm" << 2;
        QTest::newRow("51 percent") << -62 << "-62 dBm" << 4;
    }
    void signalReadings() {
        QFETCH(int, rssi);
        QFETCH(QString, shown);
        QFETCH(int, image);
        QVERIFY(UseFake());
        Queue("Alpha", 1, rssi);
        QueueEnd();
        ShowForm();
        QTreeWidgetItem* row = Row("Alpha");
        QVERIFY(row);
        QCOMPARE(row->text(1), shown);
        QCOMPARE(Image(row, 1), image);
        form->ListViewNetworks->setCurrentItem(row);
        QCOMPARE(Detail("Signal Strength"), shown);
    }

    // The sparkline below the details follows the selected network over the
    // scans of this window: a gap where a scan did not hear it or heard it
    // without a reading, the readings as the list shows them.
    void signalPerScanOfTheSelectedNetwork() {
        QVERIFY(UseFake());
        using TSignals = QList<std::optional<int>>;
        Queue("Alpha", 1, -60);
        Queue("Beta", 2, -70);
        QueueEnd();
        ShowForm();
        QVERIFY(form->SignalSparkline->Signals().isEmpty()); // nothing selected
        QCOMPARE(form->SignalSparkline->accessibleName(),
                 QStringLiteral("Signal of the selected network per scan"));
        form->ListViewNetworks->setCurrentItem(Row("Alpha"));
        QCOMPARE(form->SignalSparkline->Signals(), (TSignals{-60}));

        Queue("Alpha", 1, -20); // stronger than the band the list shows
        QueueEnd();             // Beta not heard
        form->ButtonUpdate->click();
        Queue("Beta", 2, -75);
        Queue("Alpha", 1, 0); // no reading
        QueueEnd();
        QTest::keyClick(form->ListViewNetworks, Qt::Key_F5);
        // The sparkline takes -20 as -35, the clamped value of the list. The reading of 0 becomes
        // a gap here, although the list shows it as -90 dBm.
        QCOMPARE(form->SignalSparkline->Signals(), (TSignals{-60, -35, std::nullopt}));
        QCOMPARE(
            form->SignalSparkline->accessibleDescription(),
            QStringLiteral(
                "No reading in the last scan. Over 3 scans: -60 to -35 dBm, no reading in 1."));

        form->ListViewNetworks->setCurrentItem(Row("Beta"));
        // Beta was not selected during these scans, so the history has to be kept for each network
        // heard and not just for the selected one.
        QCOMPARE(form->SignalSparkline->Signals(), (TSignals{-70, std::nullopt, -75}));
        // A scan that does not hear the selected network shows its gap once
        // the scan is over; a refused scan start is no scan.
        QueueEnd();
        form->ButtonUpdate->click();
        QCOMPARE(form->SignalSparkline->Signals(),
                 (TSignals{-70, std::nullopt, -75, std::nullopt}));
        fake.SetStatus("nvrWlanStartScan", NVR_ERR_BUSY);
        form->ButtonUpdate->click();
        // Still four entries, because the busy answer kept the scan from starting.
        QCOMPARE(form->SignalSparkline->Signals().size(), 4);

        form->ListViewNetworks->clearSelection();
        QVERIFY(form->SignalSparkline->Signals().isEmpty());
    }

    void signalImageBands_data() {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("image");
        // Each step is tested on both sides, such as 52 and 53 percent for images 4 and 5. Values
        // outside 0 to 100 fall back to image 2.
        const int table[][2] = {{-1, 2}, {0, 2},  {15, 2}, {16, 3}, {34, 3}, {35, 4},  {52, 4},
                                {53, 5}, {70, 5}, {71, 6}, {85, 6}, {86, 7}, {100, 7}, {101, 2}};
        for (const auto& [percent, image] : table)
            QTest::addRow("%d%%", percent) << percent << image;
    }
    void signalImageBands() {
        QFETCH(int, percent);
        QTEST(TFormNetworkList::SignalImageIndex(percent), "image");
    }

    void fetchingBudgetsAndErrors() {
        QVERIFY(UseFake());
        // No result yet, on every request: the cycle gives up after 100
        // requests, each answer costing a pause of 100 ms.
        fake.SetStatus("nvrWlanGetScanResults", NVR_ERR_NO_RESULT);
        const std::uint64_t start = clock.TickCount();
        ShowForm();
        QCOMPARE(fake.Calls("nvrWlanGetScanResults"), 100);
        QCOMPARE(clock.TickCount() - start, std::uint64_t(100 * 100));
        QCOMPARE(form->ListViewNetworks->topLevelItemCount(), 0);

        // At most 48 results are merged in one cycle.
        fake.SetStatus("nvrWlanGetScanResults", NVR_OK);
        for (int i = 0; i < 60; ++i)
            Queue(qPrintable(QStringLiteral("Net%1").arg(i)), i);
        QTest::keyClick(form->ListViewNetworks, Qt::Key_F5);
        QCOMPARE(fake.Calls("nvrWlanGetScanResults"), 100 + 48);
        QCOMPARE(form->ListViewNetworks->topLevelItemCount(), 48);

        // An error ends this cycle's fetching; what was merged stays, and the
        // next cycle goes on.
        fake.Reset();
        fake.SetStatus("nvrWlanStartScan", NVR_OK);
        Queue("After", 100);
        fake.QueueScanResult(NVR_ERR_GENERIC, nullptr, 0, 0, 0);
        Queue("Late", 101);
        QueueEnd();
        QTest::keyClick(form->ListViewNetworks, Qt::Key_F5);
        QCOMPARE(fake.Calls("nvrWlanGetScanResults"), 2);
        QCOMPARE(form->ListViewNetworks->topLevelItemCount(), 49);
        QTest::keyClick(form->ListViewNetworks, Qt::Key_F5);
        QVERIFY(Row("Late"));
        QVERIFY(CycleOver());
    }

    void aRequestGivenUpOnBringsNoRow_data() {
        QTest::addColumn<QByteArray>("blocked");
        QTest::addColumn<int>("resultRequests");
        QTest::newRow("scan start") << QByteArray("nvrWlanStartScan") << 0;
        QTest::newRow("result") << QByteArray("nvrWlanGetScanResults") << 1;
    }
    void aRequestGivenUpOnBringsNoRow() {
        QFETCH(QByteArray, blocked);
        QFETCH(int, resultRequests);
        QVERIFY(UseFake());
        Platform::SetClock(&heldCallClock);
        fake.Block(blocked.constData());
        ShowForm();
        // The session still holds the last finished item's status 0; the
        // window does not take that for the answer it gave up on.
        QCOMPARE(session->LastStatus(), NVR_OK);
        QCOMPARE(form->ListViewNetworks->topLevelItemCount(), 0);
        QVERIFY(CycleOver());

        fake.Release(nullptr);
        QVERIFY(WaitForSession(*session));
        QCOMPARE(fake.Calls("nvrWlanGetScanResults"), resultRequests);
        QCOMPARE(form->ListViewNetworks->topLevelItemCount(), 0);
        QVERIFY(session->NetworkTarget() == nullptr);
    }

    void closeDuringFetchingEndsTheCycle() {
        QVERIFY(UseDevsim());
        ShowForm(RegionEurope, false);
        WhenRows(3, [this] { QTest::mouseClick(form->ButtonCancel, Qt::LeftButton); });
        Tick();
        // The click came while the third result was being merged; the cycle
        // ended at its next request and the window closed.
        QCOMPARE(form->ListViewNetworks->topLevelItemCount(), 3);
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QVERIFY(!form->isVisible());
        QVERIFY(!form->Timer1->isActive());
        QVERIFY(CycleOver());
    }

    void chosenWhileResultsAreOutstanding() {
        QVERIFY(UseFake());
        Queue("Alpha", 1);
        fake.SetStatus("nvrWlanGetScanResults", NVR_ERR_NO_RESULT); // then nothing yet
        boxes->QueueAnswer(MessageBox::Result::Ok);
        ShowForm(RegionEurope, false);
        WhenRows(1, [this] {
            form->ListViewNetworks->setCurrentItem(Row("Alpha"));
            QTest::mouseClick(form->ButtonSelect, Qt::LeftButton);
        });
        Tick();
        // Fetching stopped at the next "no result yet" instead of going on
        // for 100 requests; the window closed once the cycle had ended.
        QCOMPARE(fake.Calls("nvrWlanGetScanResults"), 2);
        QCOMPARE(boxes->Shown().size(), 1);
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QVERIFY(!form->isVisible());
    }

    void confirmTheChoice_data() {
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("Select, OK") << false << true;
        QTest::newRow("Select, Cancel") << false << false;
        QTest::newRow("double click, OK") << true << true;
        QTest::newRow("double click, Cancel") << true << false;
    }
    void confirmTheChoice() {
        QFETCH(bool, doubleClick);
        QFETCH(bool, confirm);
        QVERIFY(UseDevsim());
        ShowForm();
        form->CheckBoxAutoUpdate->setChecked(false);
        QVERIFY(!form->Timer1->isActive());
        QTreeWidgetItem* guest = Row("GuestWiFi");
        QVERIFY(guest);
        form->ListViewNetworks->scrollToItem(guest);
        const QPoint at = form->ListViewNetworks->visualItemRect(guest).center();
        boxes->QueueAnswer(confirm ? MessageBox::Result::Ok : MessageBox::Result::Cancel);
        if (doubleClick) {
            // The view takes a double click for its row only after a press on it.
            QTest::mouseClick(form->ListViewNetworks->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(form->ListViewNetworks->viewport(), Qt::LeftButton, {}, at);
        } else {
            form->ListViewNetworks->setCurrentItem(guest);
            QTest::mouseClick(form->ButtonSelect, Qt::LeftButton);
        }

        const QList<MessageBox::TShown> shown = boxes->TakeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Kind::Plain);
        QCOMPARE(shown[0].buttons, MessageBox::Buttons::OkCancel);
        QCOMPARE(shown[0].text, Question.arg(QStringLiteral("GuestWiFi")));
        if (confirm) {
            QVERIFY(!form->isVisible());
            QCOMPARE(form->result(), int(QDialog::Accepted));
            TWirelessNetwork chosen;
            QVERIFY(form->GetSelectedNetwork(chosen));
            QCOMPARE(chosen.SSID, QStringLiteral("GuestWiFi"));
            QCOMPARE(chosen.Channel, std::uint8_t(11));
        } else {
            // The window stays, and the timer runs again even though
            // "Automatic Update" is not checked.
            QVERIFY(form->isVisible());
            QVERIFY(form->Timer1->isActive());
            // The choice is gone: a whole scan cycle ends without closing
            // the window or asking again.
            QTest::mouseClick(form->ButtonUpdate, Qt::LeftButton);
            QVERIFY(form->isVisible());
            QVERIFY(boxes->Shown().isEmpty());
        }
    }

    // A choice the user took back does not cut the next scan short: it
    // fetches while the device has no result yet, up to its budget.
    void aRefusedChoiceIsForgotten() {
        QVERIFY(UseFake());
        Queue("Alpha", 1);
        QueueEnd();
        ShowForm();
        form->ListViewNetworks->setCurrentItem(Row("Alpha"));
        boxes->QueueAnswer(MessageBox::Result::Cancel);
        QTest::mouseClick(form->ButtonSelect, Qt::LeftButton);
        QCOMPARE(boxes->TakeShown().size(), 1);
        QVERIFY(form->isVisible());

        fake.SetStatus("nvrWlanGetScanResults", NVR_ERR_NO_RESULT);
        const int before = fake.Calls("nvrWlanGetScanResults");
        QTest::mouseClick(form->ButtonUpdate, Qt::LeftButton);
        QCOMPARE(fake.Calls("nvrWlanGetScanResults") - before, 100);
        QVERIFY(form->isVisible());
    }

    void closeWithoutAChoiceAsksNothing() {
        QVERIFY(UseDevsim());
        ShowForm();
        // A network is selected on purpose: Escape must close the window without the question,
        // even though there is something to choose.
        form->ListViewNetworks->setCurrentItem(Row("GuestWiFi"));
        QTest::keyClick(form->ListViewNetworks, Qt::Key_Escape);
        QVERIFY(boxes->Shown().isEmpty());
        QVERIFY(!form->isVisible());
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QVERIFY(!form->Timer1->isActive());
    }

    void timerTicks_data() {
        QTest::addColumn<bool>("debug");
        QTest::addColumn<bool>("autoUpdate");
        QTest::addColumn<int>("interval");
        QTest::newRow("automatic") << false << true << 10000;
        QTest::newRow("-debug, automatic") << true << true << 5000;
        QTest::newRow("by hand") << false << false << 10000;
    }
    void timerTicks() {
        QFETCH(bool, debug);
        QFETCH(bool, autoUpdate);
        QFETCH(int, interval);
        debugDisplay = debug;
        QVERIFY(UseFake());
        CreateForm();
        // Set before the window shows: the first tick still comes.
        form->CheckBoxAutoUpdate->setChecked(autoUpdate);
        form->show();
        QVERIFY(form->Timer1->isActive());
        QCOMPARE(form->Timer1->interval(), 200);

        // A tick while a cycle runs does nothing, not even the first tick's
        // settings.
        Queue("Alpha", 1);
        QueueEnd();
        bool ticked = false;
        WhenRows(1, [&] { ticked = UserInput::Elapse(form->Timer1); });
        QTest::mouseClick(form->ButtonUpdate, Qt::LeftButton);
        QVERIFY(ticked);
        QCOMPARE(form->Timer1->interval(), 200);
        QCOMPARE(fake.Calls("nvrWlanStartScan"), 1);

        QueueEnd();
        Tick();
        QCOMPARE(form->Timer1->interval(), interval);
        QCOMPARE(form->Timer1->isActive(), autoUpdate);
        QCOMPARE(fake.Calls("nvrWlanStartScan"), 2);
        if (autoUpdate) {
            QueueEnd();
            Tick();
            QCOMPARE(fake.Calls("nvrWlanStartScan"), 3);
            QVERIFY(form->Timer1->isActive());
        }
        // The box starts and stops the automatic updates.
        form->CheckBoxAutoUpdate->setChecked(!autoUpdate);
        QCOMPARE(form->Timer1->isActive(), !autoUpdate);
    }

    void keysAndMenus() {
        QVERIFY(UseFake());
        Queue("Alpha", 1, -60);
        QueueEnd();
        ShowForm();
        QCOMPARE(form->objectName(), QStringLiteral("FormNetworkList"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Available Wireless Networks"));
        for (const char* name :
             {"ListViewNetworks", "ListViewDetails", "CheckBoxAutoUpdate", "ButtonUpdate",
              "CheckBoxActiveScan", "CheckBoxAdvanced", "ButtonSelect", "ButtonCancel", "Timer1",
              "PopupMenuNetwork", "PopupMenuDetails"})
            QVERIFY2(form->findChild<QObject*>(QLatin1String(name)), name);
        form->ListViewNetworks->setCurrentItem(Row("Alpha"));
        // A selected network is not enough: copying takes the selected rows of the details, and
        // there are none yet.
        QVERIFY(!form->MenuItemCopy->isEnabled());

        // F5 runs one cycle, whichever control has the key.
        QueueEnd();
        QTest::keyClick(form->ListViewDetails, Qt::Key_F5);
        QCOMPARE(fake.Calls("nvrWlanStartScan"), 2);
        // One end of list for each of the two menu commands, as each runs a whole cycle; the count
        // goes from 2 to 4.
        QueueEnd();
        QueueEnd();
        form->Update1->trigger();
        form->Update2->trigger();
        QCOMPARE(fake.Calls("nvrWlanStartScan"), 4);

        // A known text on the clipboard shows that copying with nothing selected leaves it alone
        // instead of emptying it.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(form->ListViewNetworks, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before")); // none selected
        // The key goes to the network list, but it selects the rows of the details, which are what
        // Ctrl+C copies.
        QTest::keyClick(form->ListViewNetworks, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(form->ListViewDetails->selectedItems().size(), 6);
        QVERIFY(form->MenuItemCopy->isEnabled());
        QTest::keyClick(form->ListViewNetworks, Qt::Key_C, Qt::ControlModifier);
        const QString copied = QGuiApplication::clipboard()->text();
        // Each cell is followed by a tab, the last one too, and each row by a carriage return and
        // line feed. Six detail rows therefore give six line ends.
        QVERIFY2(
            copied.startsWith(QStringLiteral("SSID\tAlpha\t\r\nSignal Strength\t-60 dBm\t\r\n")),
            qPrintable(copied));
        QCOMPARE(copied.count(QStringLiteral("\r\n")), 6);

        // The menu item has to follow the selection in both directions, and Select All from the
        // menu must do the same as the key.
        form->ListViewDetails->clearSelection();
        QVERIFY(!form->MenuItemCopy->isEnabled());
        form->MenuItemSelectAll->trigger();
        QCOMPARE(form->ListViewDetails->selectedItems().size(), 6);
    }
};

// Starts a GUI application and runs the private slots; init and cleanup surround each data row, so
// each row gets its own session and form.
QTEST_MAIN(TestNetworkListDialog)
#include "test_network_list_dialog.moc"
