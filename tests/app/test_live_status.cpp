// The information list, the live status and the reconnect against the
// simulated devices.

#include "app/application.h"
#include "app/main_form.h"
#include "app/run_application.h"
#include "core/message_box.h"
#include "core/startup_options.h"
#include "device/device_snapshot.h"
#include "device/session_wait.h"
#include "device/velm_flash.h"
#include "devsim/devsim_calls.h"
#include "devsim/devsim_home.h"
#include "devsim_case.h"
#include "editor/security_page.h"
#include "platform/clock.h"
#include "platform/window_message.h"
#include "status/info_page.h"
#include "status/status_page.h"
#include "widgets/progress_bar.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

constexpr std::uint32_t UsbCorvanePlus = 10001;
constexpr std::uint32_t NetworkTessel = 10005; // hardware type 70

// Returns column 0 of each row from top to bottom. The order is kept because the tests compare the
// first rows by position.
QStringList Settings(const TInfoPage* page) {
    QStringList settings;
    for (int row = 0; row < page->ListViewConfigInfo->topLevelItemCount(); ++row)
        settings << page->ListViewConfigInfo->topLevelItem(row)->text(0);
    return settings;
}

} // namespace

// Uses the same simulated devices as the connect tests, but looks at what follows the connect: the
// information list, the values each live tick brings, and the end of the program when the device
// is pulled out. Timer handlers are called directly, so the tests do not wait for intervals to
// pass.
class TestLiveStatus : public QObject {
    Q_OBJECT

    TDevsimCase devsim;
    // Borrowed from devsim, as is boxes, and valid only between init and cleanup.
    TDevsimHome* home = nullptr;
    MessageBox::TTestScope* boxes = nullptr;

    // One live tick once the request of the tick before has come back.
    void Tick(TMainForm& form) {
        // A failed check here leaves only this helper. The failure is recorded, but the calling
        // test carries on with its next line.
        QVERIFY(WaitForSession(*form.Session));
        // Shows the answer that has arrived and leaves a new request for the next tick, so new
        // data appears one tick after it was asked for.
        form.TimerLiveInfoTimer();
    }

private slots:
    void init() {
        // Each test and each data row starts the simulation anew, so an unplugged device or a
        // forced link state does not carry over.
        QVERIFY(devsim.Start());
        home = devsim.Home.get();
        boxes = devsim.Boxes.get();
    }
    void cleanup() { devsim.Stop(); }

    void informationListOfAWirelessDevice() {
        auto form = StartMainForm({UseChannel(UsbCorvanePlus)});
        QVERIFY(form->SessionReady);
        const TInfoPage* info = form->InfoPage;
        const QStringList settings = Settings(info);
        // Without -debug the list begins with the EAN; debugRowsAndNetworkKind shows the two rows
        // that otherwise come before it.
        QCOMPARE(settings.first(), QStringLiteral("Device EAN"));
        QVERIFY(settings.contains(QStringLiteral("Config Version")));
        QVERIFY(!settings.contains(QStringLiteral("RoundtripTime")));
        // The address row is left out when the device gets its address by DHCP; the Network
        // Setting row below says so instead.
        QVERIFY(!settings.contains(QStringLiteral("Network IP"))); // DHCP
        QCOMPARE(info->FindInfoValue(QStringLiteral("Device EAN")),
                 QStringLiteral("20-55510-00104-5"));
        QCOMPARE(info->FindInfoValue(QStringLiteral("Device Serial number")),
                 QStringLiteral("10001"));
        QCOMPARE(info->FindInfoValue(QStringLiteral("Firmware Version")),
                 QStringLiteral("3.4.210"));
        QCOMPARE(info->FindInfoValue(QStringLiteral("SSID")), QStringLiteral("NorvelLab"));
        QCOMPARE(info->FindInfoValue(QStringLiteral("Encryption")),
                 QStringLiteral("WPA2-PSK (G-AES | AES)"));
        QCOMPARE(info->FindInfoValue(QStringLiteral("Network Setting")), QStringLiteral("DHCP"));
        // Compared in upper case, so the case of the hexadecimal digits in the list does not
        // matter.
        QCOMPARE(info->FindInfoValue(QStringLiteral("Mac Address")).toUpper(),
                 QStringLiteral("00:0C:6E:10:00:01"));
        QCOMPARE(info->FindInfoValue(QStringLiteral("Parameter Password")), QStringLiteral("No"));
        // The Status page's current settings come from the list.
        QCOMPARE(form->StatusPage->FPConnectEdit->text(), QStringLiteral("NorvelLab"));
        QCOMPARE(form->StatusPage->FPencryptionEdit->text(),
                 QStringLiteral("WPA2-PSK (G-AES | AES)"));
    }

    void debugRowsAndNetworkKind() {
        auto form = StartMainForm({QStringLiteral("-debug"), UseChannel(NetworkTessel, true)});
        QVERIFY(form->SessionReady);
        const QStringList settings = Settings(form->InfoPage);
        // With -debug two rows are put in front of Device EAN, so position matters here and the
        // first three rows are compared as a block.
        QCOMPARE(settings.mid(0, 3), (QStringList{"Device HWtype", "Profile name", "Device EAN"}));
        QCOMPARE(form->InfoPage->FindInfoValue(QStringLiteral("Device HWtype")),
                 QStringLiteral("5"));
        QVERIFY(settings.contains(QStringLiteral("RoundtripTime")));
        // These rows do not apply to the network device and must be missing even with -debug.
        // Passing the name to QVERIFY2 makes a failure say which row was found.
        for (const char* absent :
             {"Config Version", "SSID", "Using Channel", "Link Adaption", "Encryption"})
            QVERIFY2(!settings.contains(QLatin1String(absent)), absent);
    }

    void liveTickShowsTheLink() {
        auto form = StartMainForm({UseChannel(UsbCorvanePlus)});
        QVERIFY(form->TimerLiveInfo->isActive());
        Tick(*form); // shows what the connect sequence's request brought
        QCOMPARE(form->StatusPage->StaticConnStatus->text(), QStringLiteral("Connected"));
        QCOMPARE(form->StatusPanelText(0), QStringLiteral(" Connected"));
        // The speed is not fixed by the test, so only the unit is checked; the signal level below
        // is treated the same way.
        QVERIFY(form->StatusPage->EditConnSpeed->text().endsWith(QStringLiteral(" Mbit/s")));
        QCOMPARE(form->ChannelText, QStringLiteral("6"));
        QCOMPARE(form->InfoPage->FindInfoValue(QStringLiteral("Using Channel")),
                 QStringLiteral("6"));
        QCOMPARE(form->InfoPage->FindInfoValue(QStringLiteral("Device IP Address")),
                 QStringLiteral("192.168.1.21"));
        QCOMPARE(form->InfoPage->FindInfoValue(QStringLiteral("Device Uses DHCP")),
                 QStringLiteral("Yes"));
        QVERIFY(form->StatusPage->SignalStLabel2->text().endsWith(QStringLiteral(" dBm")));
        // The bar is created with the value -80, its minimum, so anything above it proves that a
        // reading has arrived.
        QVERIFY(form->StatusPage->ProgressBarSigStrength->value() > -80);
        // Round-trip samples come while the connection test runs: the first
        // reconnect tick starts it once, whatever the state.
        QVERIFY(form->FirstConnectionTestPending);
        // Calls the handler directly. The pending flag is true before this call and false after
        // it, which makes the start of the test a single event.
        form->TimerReconnectTimer();
        QVERIFY(!form->FirstConnectionTestPending);
        // A new form has an interval of 1000 ms; after the first reconnect tick it is 7000 ms.
        QCOMPARE(form->TimerReconnect->interval(), 7000);
        // Two ticks are needed: the first shows the answer to a request made before the connection
        // test began, the second the answer to a request made while it runs.
        Tick(*form);
        Tick(*form);
        QVERIFY(form->StatusPage->StaticTextRoundtripTime->text().endsWith(
            QStringLiteral("(max/min)")));
        // Equal values are allowed, since a single sample is both the largest and the smallest.
        QVERIFY(form->RttMax >= form->RttMin);
    }

    void linkDownShowsDashes() {
        // The link state is forced before the form starts, so the request made during the connect
        // already reports it and one tick is enough.
        home->ChangeDevice(UsbCorvanePlus,
                           [](Devsim::TDevice& device) { device.LinkOverride = 4; });
        auto form = StartMainForm({UseChannel(UsbCorvanePlus)});
        Tick(*form);
        QCOMPARE(form->StatusPage->StaticConnStatus->text(), QStringLiteral("Not connected"));
        // Without a link a dash replaces the speed and the channel, so no value from an earlier
        // state stays on the screen.
        QCOMPARE(form->StatusPage->EditConnSpeed->text(), QStringLiteral("-"));
        QCOMPARE(form->ChannelText, QStringLiteral("-"));
    }

    // The answer to the removal message decides only whether a restart is requested; the window
    // closes in both rows.
    void removalEndsTheProgram_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("restart");
        QTest::newRow("no") << int(MessageBox::Result::No) << false;
        QTest::newRow("yes") << int(MessageBox::Result::Yes) << true;
    }
    void removalEndsTheProgram() {
        QFETCH(int, answer);
        QFETCH(bool, restart);
        auto form = StartMainForm({UseChannel(UsbCorvanePlus)});
        QVERIFY(form->SessionReady);
        // Empties the record so that the count of one below covers the removal message alone.
        boxes->TakeShown();
        home->ChangeDevice(UsbCorvanePlus, [](Devsim::TDevice& device) { device.Plugged = false; });
        // Queued before the operation that meets the removal, so the answer is ready whenever the
        // box appears.
        boxes->QueueAnswer(MessageBox::Result(answer));
        // The next device operation meets the removal; the worker reports it once.
        form->Session->ReadConfig();
        // The end of the operation and the closing of the window are separate steps, so the window
        // is polled afterwards while events are handled.
        QVERIFY(WaitForSession(*form->Session));
        QTRY_VERIFY(!form->isVisible());
        const auto shown = boxes->TakeShown();
        // Exactly one box, even though the read fails and the removal is reported as well.
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.startsWith(
            QStringLiteral("The device was removed. The program will now terminate.")));
        // The request stays readable after the window has closed, which lets code outside the form
        // act on it.
        QCOMPARE(RestartAfterExitRequested(), restart);
    }
};

// The application object comes first because the forms in the tests are widgets. The result of
// qExec becomes the exit code.
int main(int argc, char** argv) {
    TApplication application(argc, argv);
    TestLiveStatus test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_live_status.moc"
