// The device operations without a window: connecting and reading, writing and
// restarting, the factory reset and the connection test, against the
// simulated devices, with pauses that cost nothing.

#include "config/config_document.h"
#include "device/channel_facts.h"
#include "device/device_snapshot.h"
#include "device/net_address.h"
#include "device/velm_exceptions.h"
#include "device/velm_flash.h"
#include "device_model.h"
#include "devsim/devsim_calls.h"
#include "devsim/devsim_home.h"
#include "platform/clock.h"
#include "platform/device_lock.h"
#include "service/device_service.h"
#include "service/service_host.h"
#include "settings/editor_settings.h"

#include <QTest>

#include <atomic>
#include <functional>
#include <memory>

namespace CD = ConfigDocument;

namespace {

// Serials of the simulated devices. Channel numbers follow from which devices are plugged in: once
// 10002 is unplugged and the channels are numbered anew, the later ones move down by one, so
// Hallgard goes from 6 to 5 and UnlistedProduct takes over 6. The renumbering cases rest on that,
// as the old number then leads to a different device.
constexpr std::uint32_t UsbCorvanePlus = 10001; // group B, WPA2 on "NorvelLab"
constexpr std::uint32_t UsbWithPassword = 10002;
constexpr std::uint32_t UsbTeslBlank = 10003; // group D
constexpr std::uint32_t UsbDamaged = 10004;
constexpr std::uint32_t NetworkTessel = 10005;   // network channel, group D
constexpr std::uint32_t Hallgard = 10009;        // channel 6 until 10002 goes
constexpr std::uint32_t UnlistedProduct = 10011; // channel 7, then 6

// The operations' host in code: it records every progress text in order,
// the check results, whether input was taken away, and what the operations
// asked, told and failed with; it answers the questions as set.
class TTestHost : public TServiceHost {
public:
    QString Progress() const override { return FProgress; }
    // An empty text replaces the current one but is not recorded, so Texts holds just what a user
    // could have read. OnProgress runs inside the operation that reported the text, also for an
    // empty one, which lets a case change the simulated world at a known step.
    void SetProgress(const QString& text) override {
        FProgress = text;
        if (!text.isEmpty())
            Texts << text;
        if (OnProgress)
            OnProgress(text);
    }
    // Counts nested busy states instead of keeping a flag, so a case that finds 0 at the end knows
    // that each ShowBusy had its EndBusy.
    void ShowBusy() override { ++Busy; }
    void EndBusy() override { --Busy; }
    void SetInputEnabled(bool enabled) override { InputStates << enabled; }
    // One entry for each call, its lines joined, so the size of CheckResults counts how often a
    // check result was shown, not how many errors it held.
    void ShowCheckResult(const QStringList& lines) override { CheckResults << lines.join('\n'); }
    bool AcceptUnknownProduct(const QString& question) override {
        Said << question;
        return AcceptUnknown;
    }
    // The request is kept beside the question because it tells the two kinds of reset apart,
    // KeptFirst and Unread, without a comparison of the wording.
    bool ConfirmFactoryReset(TResetRequest request, const QString& question) override {
        Said << question;
        ResetRequests << request;
        return ConfirmReset;
    }
    // Answers no whatever is asked; unlike the other two questions, no case can set this answer.
    bool RestartAfterRemoval(const QString& question) override {
        Said << question;
        return false;
    }
    void Tell(TMessageKind, const QString& text) override { Said << text; }
    // A failure goes into both lists. An empty Said therefore also shows that no failure was told,
    // while Failures keeps the step and status for closer checks.
    void TellFailure(const TDeviceFailure& failure) override {
        Said << failure.Text;
        Failures << failure;
    }

    QStringList Texts;
    QStringList CheckResults;
    QList<bool> InputStates;
    // Back at 0 when an operation has ended properly.
    int Busy = 0;
    // The questions, messages and failures' texts in order.
    QStringList Said;
    QList<TDeviceFailure> Failures;
    QList<TResetRequest> ResetRequests;
    // The defaults let an unknown product through but decline a factory reset, so a case that
    // wants a device erased has to set ConfirmReset itself.
    bool AcceptUnknown = true;
    bool ConfirmReset = false;
    // Runs when the operation shows a progress text: what happens meanwhile.
    std::function<void(const QString&)> OnProgress;

private:
    QString FProgress;
};

// Time that passes only through pauses, on whichever thread pauses; after
// each pause OnPause runs with the time now.
class TPausedTimeClock : public Platform::TClock {
public:
    std::uint64_t TickCount() override { return FNow.load(); }
    // fetch_add returns the time before the addition, so the pause is added once more to get the
    // time after it: at 1000, a pause of 5000 hands 6000 to OnPause. The callback runs on the
    // pausing thread, before Sleep returns, so what it changes is in place when the waiting code
    // looks again.
    void Sleep(std::uint32_t milliseconds) override {
        const std::uint64_t now = FNow.fetch_add(milliseconds) + milliseconds;
        if (OnPause)
            OnPause(now);
    }
    std::function<void(std::uint64_t)> OnPause;

private:
    // Atomic because one thread may read the time while another pauses. It is not set back between
    // cases, so cases compare differences and not absolute times.
    std::atomic<std::uint64_t> FNow{1000};
};

} // namespace

// Each case gets a fresh simulated home, options, snapshot and recording host from init, then
// usually calls Connect, which builds the service around them and opens a device. The case then
// runs an operation on the service and checks three sides: the outcome returned, what the host
// recorded, and what the simulated device holds, read from the home past the service. Time comes
// from the process-wide platform clock, so a case that measures it must read its start from the
// clock that is installed then.
class TestDeviceService : public QObject {
    Q_OBJECT

    std::unique_ptr<TDevsimHome> home;
    // The clock that init installs for each case. SlowRestart replaces it with pausedTime where a
    // case has to act at a certain moment of a wait.
    Platform::TInstantPauseClock clock;
    TStartupOptions options;
    TDeviceSnapshot snapshot;
    std::unique_ptr<TTestHost> display;
    std::unique_ptr<TDeviceService> service;
    TPausedTimeClock pausedTime;

    // What the operations asked and told since the last call.
    QStringList Said() { return std::exchange(display->Said, {}); }

    // Reads the document straight from the simulated device, so a check does not depend on what
    // the service believes it wrote. The bytes are taken as Latin-1, which is what makes names
    // with accents compare correctly.
    QString Stored(std::uint32_t serial) {
        return QString::fromLatin1(home->Device(serial).Document);
    }

    // The device chosen as the selection hands it over, opened and read.
    TDeviceService::TConnectOutcome Connect(std::uint32_t serial, bool remote = false,
                                            const QString& password = {}) {
        // A second Connect in the same case destroys the earlier service here, before the new one
        // creates its session. The new service is stored in the member before anything is opened,
        // so it can still be examined when OpenAndRead throws.
        service = std::make_unique<TDeviceService>(options, snapshot, *display);
        service->CreateSession();
        // Without a device on that channel the caller gets a default outcome and OpenAndRead does
        // not run.
        std::optional<TVelm> device = ReadChannelDevice(DevsimChannel(serial, remote));
        if (!device)
            return {};
        // The password has to be in the device before OpenAndRead, which is where a wrong one
        // raises TVelmPasswordException.
        device->Password = password;
        service->Device() = *device;
        return service->OpenAndRead();
    }

    // Settings that the simulated device takes: the network it is on, its
    // keys kept, DHCP.
    static TEditorSettings Settings() {
        // A complete set that passes the program's check and the device's. Cases change single
        // fields of it, so a refusal can be traced to the field they changed. The values suit the
        // USB device 10001; cases for the network device switch the SSID off and give another host
        // name.
        TEditorSettings s;
        s.Ssid = QStringLiteral("NorvelLab");
        s.OperationMode = CD::OperationMode::Infrastructure;
        s.Channel = 6;
        s.RegionCode = CD::Region::EuropeEtsi;
        s.DeviceName = QStringLiteral("Bench");
        s.HostName = QStringLiteral("corvane-10001");
        s.PortText = QStringLiteral("11416");
        s.MtuText = QStringLiteral("1492");
        s.EncryptionMode = EncryptionMode::Wpa2;
        s.GroupCipher = CD::Cipher::Aes;
        s.PairwiseCipher = CD::Cipher::Aes;
        s.KeyPlaceholder = true;
        return s;
    }

private slots:
    void init() {
        home = StartDevsimCase();
        QVERIFY(home);
        // In place before any service exists, so that no operation of the case pauses in real
        // time.
        Platform::SetClock(&clock);
        options = TStartupOptions{};
        snapshot = TDeviceSnapshot{};
        display = std::make_unique<TTestHost>();
    }
    void cleanup() {
        // The service goes first because it was given the host, the snapshot and the options, and
        // works on the simulated home; all of them must still exist while it is destroyed. The
        // clock is taken out next, which also ends the use of pausedTime after a case with
        // SlowRestart.
        service.reset();
        Platform::SetClock(nullptr);
        FinishDevsimCase(home);
    }

    void usbDeviceIsRead() {
        const auto outcome = Connect(UsbCorvanePlus);
        QCOMPARE(outcome.Result, TDeviceService::TConnectOutcome::Read);
        QVERIFY(service->SessionReady());
        QVERIFY(!outcome.DefaultsInUse);
        QVERIFY(service->ConnectionTestAllowed());
        QVERIFY(Said().isEmpty());
        QVERIFY(service->Session()->ConfigText().contains("<NORVEL>"));
        QCOMPARE(AddressText(service->AddressInfo().Address), QStringLiteral("192.168.1.21"));
        // The exact list fixes the order of the steps as well as their wording; an additional text
        // would fail the case too.
        QCOMPARE(display->Texts, (QStringList{"Opening device...", "Reading parameters...",
                                              "Reading Device Information..."}));
        // Reading leaves its last text standing; it does not clear the progress when it is done.
        QCOMPARE(display->Progress(), QStringLiteral("Reading Device Information..."));
        QCOMPARE(display->Busy, 0);
        // Group B: all pages and the CAN encryption password.
        QVERIFY(outcome.Pages.ShowModelPages);
        QVERIFY(outcome.Pages.ShowCanEncryption);
        QVERIFY(outcome.Pages.SsidEditable);
    }

    void networkFamilyKeepsItsWirelessPagesHidden_data() {
        QTest::addColumn<bool>("debug");
        QTest::newRow("plain") << false;
        QTest::newRow("-debug") << true;
    }
    void networkFamilyKeepsItsWirelessPagesHidden() {
        QFETCH(bool, debug);
        // Set before Connect, because the service is built from the options there.
        options.TraceEnabled = debug;
        const auto outcome = Connect(NetworkTessel, true);
        QCOMPARE(outcome.Result, TDeviceService::TConnectOutcome::Read);
        QCOMPARE(int(service->Device().IsRemote), 1);
        // Only the model pages follow the trace option. The CAN encryption page and the SSID field
        // stay off in both rows, so the option does not make them available for this device.
        QCOMPARE(outcome.Pages.ShowModelPages, debug);
        QVERIFY(!outcome.Pages.ShowCanEncryption);
        QVERIFY(!outcome.Pages.SsidEditable);
    }

    void blankAndDamagedAreasGiveDefaults_data() {
        QTest::addColumn<uint>("serial");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank") << uint(UsbTeslBlank)
                               << "The parameter area is blank. This is a normal condition for new "
                                  "devices. Default settings will be used.";
        QTest::newRow("damaged") << uint(UsbDamaged)
                                 << "The checksum of the parameter area is not correct. No "
                                    "parameters can be retrieved. Default settings will be used.";
    }
    // An area without usable parameters still counts as Read, not as a failure: the user gets one
    // message, DefaultsInUse is set, and the session holds no document. The connection test stays
    // barred, since the device has no parameters to connect with.
    void blankAndDamagedAreasGiveDefaults() {
        QFETCH(uint, serial);
        QFETCH(QString, message);
        const auto outcome = Connect(serial);
        QCOMPARE(outcome.Result, TDeviceService::TConnectOutcome::Read);
        QVERIFY(outcome.DefaultsInUse);
        QCOMPARE(Said(), QStringList{message});
        QVERIFY(service->Session()->ConfigTextEmpty());
        QVERIFY(!service->ConnectionTestAllowed());
    }

    void refusedPasswordRaises() {
        // The exception leaves Connect after the service was stored, so the next line can check
        // that the refused session is not ready. The second Connect starts over with a new service
        // and the right password.
        QVERIFY_THROWS_EXCEPTION(TVelmPasswordException, Connect(UsbWithPassword));
        QVERIFY(!service->SessionReady());
        QCOMPARE(Connect(UsbWithPassword, false, QStringLiteral("norvel")).Result,
                 TDeviceService::TConnectOutcome::Read);
    }

    void unknownProductAsks_data() {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("result");
        QTest::newRow("ok") << true << int(TDeviceService::TConnectOutcome::Read);
        QTest::newRow("abort") << false << int(TDeviceService::TConnectOutcome::Aborted);
    }
    void unknownProductAsks() {
        QFETCH(bool, accept);
        QFETCH(int, result);
        // Has to be set before Connect, as the question comes up while the device is being opened
        // and read.
        display->AcceptUnknown = accept;
        const auto outcome = Connect(UnlistedProduct);
        QVERIFY(Said().contains(QStringLiteral("Unknown device! Turning can encryption off?")));
        QCOMPARE(int(outcome.Result), result);
        // Holds for both answers: accepting an unknown product opens it for use but does not bring
        // the model pages.
        QVERIFY(!outcome.Pages.ShowModelPages);
        // Only a device the host took is ready to be written.
        QCOMPARE(service->SessionReady(), accept);
    }

    void writeReopensAndShowsWhatItDoes() {
        QCOMPARE(Connect(UsbCorvanePlus).Result, TDeviceService::TConnectOutcome::Read);
        display->Texts.clear();
        // The text stands for what the window showed before the write. Setting it records it,
        // hence the second clear; its appearance at the end of the expected list then proves that
        // WriteSettings put it back.
        display->SetProgress(QStringLiteral(" Configuring"));
        display->Texts.clear();
        TEditorSettings settings = Settings();
        // Characters outside ASCII show that the name reaches the device in the encoding the
        // document uses.
        settings.Ssid = QStringLiteral("Café-Ø");
        const auto outcome = service->WriteSettings(settings, TRestartPolicy::Reopen);
        QCOMPARE(outcome.Result, TDeviceService::TWriteResult::Written);
        QVERIFY(outcome.Reached());
        QVERIFY(!outcome.Failure);
        QVERIFY(display->CheckResults.isEmpty());
        QVERIFY(Said().isEmpty());
        QVERIFY(Stored(UsbCorvanePlus).contains(QStringLiteral("ssid=\"Café-Ø\"")));
        QCOMPARE(service->Session()->OpenState(), std::uint8_t(OpenReading));
        // The text read back is compared only up to the first accented letter; the whole name was
        // compared on the device above.
        QVERIFY(service->Session()->ConfigText().contains("Caf"));
        QCOMPARE(display->Texts, (QStringList{"Reopening device...", "Writing parameters...",
                                              "Restarting device...", "Reading parameters back...",
                                              " Configuring"}));
        QCOMPARE(display->Busy, 0);
    }

    // Another process had the channels numbered anew after the device was
    // chosen: its channel number leads to another device now. The device is
    // read on the channel it has now, and nothing of the other one.
    void deviceChosenBeforeARenumberingIsReadOnItsNewChannel() {
        // The steps of Connect are written out here because the renumbering has to fall between
        // choosing the device and OpenAndRead.
        service = std::make_unique<TDeviceService>(options, snapshot, *display);
        service->CreateSession();
        const std::int32_t chosen = DevsimChannel(Hallgard);
        std::optional<TVelm> device = ReadChannelDevice(chosen);
        QVERIFY(device);
        service->Device() = *device;
        // Unplugging alone does not give the other devices new numbers; the list the driver works
        // with is replaced in the same change. The chosen number now belongs to another device.
        home->Change([](Devsim::TWorld& world) {
            world.FindDevice(UsbWithPassword)->Plugged = false;
            world.DriverChannels = Devsim::EnumerateChannels(world, Devsim::NowMs());
        });
        QCOMPARE(service->OpenAndRead().Result, TDeviceService::TConnectOutcome::Read);
        QVERIFY(Said().isEmpty());
        // The service corrected its own device entry as well, from channel 6 to 5, and the serial
        // confirms that it is the same device.
        QCOMPARE(service->Device().Channel, chosen - 1);
        QCOMPARE(service->Session()->OpenedSerial(), Hallgard);
        QCOMPARE(QString::fromLatin1(service->HeldDocument()), Stored(Hallgard));
    }

    // The channels are numbered anew by another process while the device
    // restarts: the reopen that meets another device on the old channel
    // number follows the chosen one to its new channel.
    void reopenAfterTheRestartFollowsTheDevice_data() {
        QTest::addColumn<TRestartWait>("wait");
        QTest::newRow("pauses") << TRestartWait::FixedPauses;
        QTest::newRow("asked") << TRestartWait::AskUntilAnswered;
    }
    void reopenAfterTheRestartFollowsTheDevice() {
        QFETCH(TRestartWait, wait);
        QCOMPARE(Connect(Hallgard).Result, TDeviceService::TConnectOutcome::Read);
        // Both are noted before the write: the old channel to measure the move against, and the
        // document of the device that will inherit this channel, to show later that it was not
        // touched.
        const std::int32_t oldChannel = service->Session()->Channel;
        const QString other = Stored(UnlistedProduct);
        // Acts on the restart text alone, so the settings have been written on the old channel and
        // only the reopening meets the new numbers.
        display->OnProgress = [this](const QString& text) {
            if (text != QLatin1String("Restarting device..."))
                return;
            home->Change([](Devsim::TWorld& world) {
                world.FindDevice(UsbWithPassword)->Plugged = false;
                world.DriverChannels = Devsim::EnumerateChannels(world, Devsim::NowMs());
            });
        };
        TEditorSettings settings = Settings();
        settings.DeviceName = QStringLiteral("Bench 9");
        const auto outcome = service->WriteSettings(settings, {TRestartPolicy::Reopen, wait});
        QCOMPARE(outcome.Result, TDeviceService::TWriteResult::Written);
        QVERIFY(Said().isEmpty());
        QVERIFY(Stored(Hallgard).contains(QStringLiteral("device_name=\"Bench 9\"")));
        // The device now on the old channel number kept its document, so the write did not go
        // astray.
        QCOMPARE(Stored(UnlistedProduct), other);
        QCOMPARE(service->Session()->Channel, oldChannel - 1);
        QCOMPARE(service->Session()->OpenState(), std::uint8_t(OpenReading));
    }

    // A device that restarts for longer than the program waits; once
    // backAfterMs of the program's time have passed since the restart began,
    // it comes back (never when backAfterMs is 0). Settings it takes.
    TEditorSettings SlowRestart(std::uint32_t serial, std::uint64_t backAfterMs) {
        // 600000 ms are ten minutes, far beyond the waits under test, so the restart ends only
        // when OnPause ends it. The device must have been connected before this call, since the
        // clock is changed here too.
        home->ChangeDevice(
            serial, [](Devsim::TDevice& device) { device.Timing[Devsim::TIME_RESTART] = 600000; });
        Platform::SetClock(&pausedTime);
        // Shared by the two callbacks, which outlive this function; a local variable would be gone
        // by the time they run. It stays empty until the restart is announced.
        auto restartedAt = std::make_shared<std::optional<std::uint64_t>>();
        display->OnProgress = [restartedAt](const QString& text) {
            if (text == QLatin1String("Restarting device..."))
                *restartedAt = Platform::Clock().TickCount();
        };
        // With the restart announced at 1000 and backAfterMs of 1000, a pause ending at 1500
        // changes nothing and one ending at 2000 brings the device back. With 0 it returns at once
        // each time, and the device stays away.
        pausedTime.OnPause = [this, serial, backAfterMs, restartedAt](std::uint64_t now) {
            if (backAfterMs == 0 || !*restartedAt || now - **restartedAt < backAfterMs)
                return;
            // Two clocks meet here: the wait is measured in the program's time, the restart in the
            // simulator's. Only a restart still running is cut short, so later pauses leave a
            // device that is back alone.
            if (home->Device(serial).RestartUntilMs > Devsim::NowMs())
                home->ChangeDevice(serial, [](Devsim::TDevice& device) {
                    device.RestartUntilMs = Devsim::NowMs();
                });
        };
        TEditorSettings settings = Settings();
        // The SSID of the network device is not editable, so it is left out of the check and the
        // write.
        if (serial == NetworkTessel) {
            settings.SsidEnabled = false;
            settings.HostName = QStringLiteral("tessel-lab");
        }
        settings.DeviceName = QStringLiteral("Back again");
        return settings;
    }

    // The window pauses 5 s for the restart and then opens the device every
    // second; asked, the device is taken as soon as it answers after its
    // restart, never before, and read back on the channel it has then.
    void restartIsWaitedForAsTheCallerChooses_data() {
        QTest::addColumn<std::uint32_t>("serial");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<std::uint64_t>("atLeastMs");
        QTest::addColumn<std::uint64_t>("atMostMs");
        // Must equal the time that the case passes to SlowRestart, or the limits of the asked rows
        // no longer fit.
        const std::uint64_t back = 1000;
        // The pauses, then the opens a second apart within 20 s.
        const std::uint64_t paused = 6000;
        // 26000 ms: the 5 s pause, the 20 s of opening attempts and one more second for the last
        // of them.
        const std::uint64_t pausedAtMost = 5000 + 20000 + 1000;
        QTest::newRow("USB, pauses") << UsbCorvanePlus << false << paused << pausedAtMost;
        // The device comes back at some point between two questions, so it may be noticed up to
        // one poll interval late, but not before it is back.
        QTest::newRow("USB, asked") << UsbCorvanePlus << true << back << back + RestartPollMs;
        QTest::newRow("network, pauses") << NetworkTessel << false << paused << pausedAtMost;
        QTest::newRow("network, asked") << NetworkTessel << true << back << back + RestartPollMs;
    }
    void restartIsWaitedForAsTheCallerChooses() {
        QFETCH(std::uint32_t, serial);
        QFETCH(bool, asked);
        QFETCH(std::uint64_t, atLeastMs);
        QFETCH(std::uint64_t, atMostMs);
        QCOMPARE(Connect(serial, serial == NetworkTessel).Result,
                 TDeviceService::TConnectOutcome::Read);
        const TEditorSettings settings = SlowRestart(serial, 1000);
        // Read after SlowRestart, which has just installed the clock that is being measured.
        const std::uint64_t start = Platform::Clock().TickCount();
        const auto outcome = service->WriteSettings(
            settings, {TRestartPolicy::Reopen,
                       asked ? TRestartWait::AskUntilAnswered : TRestartWait::FixedPauses});
        const std::uint64_t spent = Platform::Clock().TickCount() - start;
        QCOMPARE(outcome.Result, TDeviceService::TWriteResult::Written);
        // The time covers all pauses of the write, not only the wait for the restart, so a pause
        // added elsewhere in it would count too. The measured value is printed on failure.
        QVERIFY2(spent >= atLeastMs && spent <= atMostMs, qPrintable(QString::number(spent)));
        QVERIFY(Said().isEmpty());
        QVERIFY(Stored(serial).contains(QStringLiteral("device_name=\"Back again\"")));
        QCOMPARE(service->Session()->OpenState(), std::uint8_t(OpenReading));
        QCOMPARE(service->Session()->OpenedSerial(), serial);
    }

    // Asked for 20 s without an answer, the device did not come back: the
    // write's outcome is not confirmed.
    void deviceThatIsNotBackIn20sWhenAsked_data() {
        QTest::addColumn<std::uint32_t>("serial");
        QTest::addColumn<TDeviceService::TWriteResult>("result");
        // The same silence ends differently by channel: NotBack for the USB device, Gone for the
        // network one.
        QTest::newRow("USB") << UsbCorvanePlus << TDeviceService::TWriteResult::NotBack;
        QTest::newRow("network") << NetworkTessel << TDeviceService::TWriteResult::Gone;
    }
    void deviceThatIsNotBackIn20sWhenAsked() {
        QFETCH(std::uint32_t, serial);
        QFETCH(TDeviceService::TWriteResult, result);
        QCOMPARE(Connect(serial, serial == NetworkTessel).Result,
                 TDeviceService::TConnectOutcome::Read);
        // With 0 the device does not come back, so the wait runs to its limit.
        const TEditorSettings settings = SlowRestart(serial, 0);
        const std::uint64_t start = Platform::Clock().TickCount();
        const auto outcome = service->WriteSettings(
            settings, {TRestartPolicy::Reopen, TRestartWait::AskUntilAnswered});
        const std::uint64_t spent = Platform::Clock().TickCount() - start;
        QCOMPARE(outcome.Result, result);
        QVERIFY2(spent >= 20000 && spent <= 20000 + RestartPollMs,
                 qPrintable(QString::number(spent)));
        // Reads as an implication: if the outcome counts as reached, its problem text has to
        // mention the restart. An outcome that was not reached passes without that text.
        QVERIFY(!outcome.Reached() || outcome.Problem.contains(QStringLiteral("after its "
                                                                              "restart")));
        QVERIFY(outcome.Failure && outcome.Failure->Step == TDeviceStep::Restart);
        // What was written is on the device; what it holds was not read back.
        QVERIFY(Stored(serial).contains(QStringLiteral("device_name=\"Back again\"")));
    }

    void newDevicePasswordTakesEffect() {
        Connect(UsbCorvanePlus);
        TEditorSettings settings = Settings();
        settings.NoDevicePassword = false;
        // The new password travels in the service's device and not in the settings, which only say
        // through NoDevicePassword that there is one. The session must take it over for the
        // reopening, because the device asks for it after the write.
        service->Device().Password = QStringLiteral("n3w-pass");
        QCOMPARE(service->WriteSettings(settings, TRestartPolicy::HandBack).Result,
                 TDeviceService::TWriteResult::Written);
        QVERIFY(display->CheckResults.isEmpty());
        QCOMPARE(home->Device(UsbCorvanePlus).Password, std::string("n3w-pass"));
        QCOMPARE(service->Session()->Password, QStringLiteral("n3w-pass"));
        QVERIFY(!service->Session()->Failed()); // reopened with it
    }

    // OK on a network device: written, released and its connection request
    // renewed (5 s pause), not reopened.
    void networkDeviceIsHandedBackToTheLibrary() {
        Connect(NetworkTessel, true);
        TEditorSettings settings = Settings();
        settings.SsidEnabled = false;
        settings.HostName = QStringLiteral("tessel-lab");
        settings.DeviceName = QStringLiteral("Renamed");
        const std::uint64_t start = Platform::Clock().TickCount();
        const auto outcome = service->WriteSettings(settings, TRestartPolicy::HandBack);
        QCOMPARE(outcome.Result, TDeviceService::TWriteResult::Written);
        // The pause shows in the clock's time although it costs none.
        QVERIFY(Platform::Clock().TickCount() - start >= 5000);
        QVERIFY(Stored(NetworkTessel).contains(QStringLiteral("device_name=\"Renamed\"")));
        // Closed, not waited for, and not opened again.
        QVERIFY(service->WaitIdle());
        // Looked at only after WaitIdle, as the closing may still be under way when WriteSettings
        // returns.
        QCOMPARE(service->Session()->OpenState(), std::uint8_t(OpenClosed));
    }

    void rejectedDocumentIsNeverWritten() {
        Connect(UsbCorvanePlus);
        const QString before = Stored(UsbCorvanePlus);
        // The program's own check lets port 0 pass; the device does not.
        TEditorSettings settings = Settings();
        settings.PortText = QStringLiteral("0");
        const auto outcome = service->WriteSettings(settings, TRestartPolicy::HandBack);
        QCOMPARE(outcome.Result, TDeviceService::TWriteResult::Refused);
        QVERIFY(!outcome.Reached());
        // The device's refusal reaches the user in the same place as the program's own check
        // results, told apart by the name of the failed call in its text.
        QCOMPARE(display->CheckResults.size(), 1);
        QVERIFY(display->CheckResults[0].startsWith(QStringLiteral("Error: nvrConfigSet failed:")));
        QCOMPARE(Stored(UsbCorvanePlus), before);
        // A refusal leaves the session open for reading, so the user can correct the settings and
        // write again.
        QCOMPARE(service->Session()->OpenState(), std::uint8_t(OpenReading));
    }

    void failedCheckWritesNothing() {
        Connect(UsbCorvanePlus);
        const QString before = Stored(UsbCorvanePlus);
        TEditorSettings settings = Settings();
        // An empty SSID is stopped by the program's own check, unlike port 0 in the case above,
        // which only the device refuses.
        settings.Ssid.clear();
        QCOMPARE(service->WriteSettings(settings, TRestartPolicy::HandBack).Result,
                 TDeviceService::TWriteResult::Refused);
        QCOMPARE(display->CheckResults.size(), 1);
        QVERIFY(display->CheckResults[0].contains(
            QStringLiteral("The SSID appears to be incorrect (Configuration Tab).")));
        QCOMPARE(Stored(UsbCorvanePlus), before);
    }

    void writingNeedsAReadySession() {
        // A device that the host refused is open, but not ready.
        display->AcceptUnknown = false;
        Connect(UnlistedProduct);
        QVERIFY(service->HasSession());
        // No check result appears, so the write was turned down for the session's state before the
        // settings were examined.
        QVERIFY(!service->WriteSettings(Settings(), TRestartPolicy::Reopen).Reached());
        QVERIFY(display->CheckResults.isEmpty());
    }

    void factoryResetErases() {
        Connect(UsbCorvanePlus);
        // ConfirmReset is still false here, so the question is asked and declined, and the device
        // keeps its document.
        QCOMPARE(service->FactoryReset(TRestartPolicy::HandBack).Result,
                 TDeviceService::TResetResult::Declined);
        QCOMPARE(home->Device(UsbCorvanePlus).Area, Devsim::TAreaState::Document);
        // Empties the record so that the comparison at the end sees the second attempt alone.
        // ResetRequests is not emptied and therefore holds both.
        Said();
        display->ConfirmReset = true;
        QCOMPARE(service->FactoryReset(TRestartPolicy::HandBack).Result,
                 TDeviceService::TResetResult::Erased);
        // A device that was read has what it held kept first.
        QCOMPARE(display->ResetRequests,
                 (QList<TResetRequest>{TResetRequest::KeptFirst, TResetRequest::KeptFirst}));
        QCOMPARE(home->Device(UsbCorvanePlus).Area, Devsim::TAreaState::Blank);
        QVERIFY(service->Session()->Password.isEmpty());
        QVERIFY(!service->ConnectionTestAllowed());
        // A single entry for two attempts: the declined one did not touch the input, and after an
        // erasure it stays off, as the message announces that the application will close.
        QCOMPARE(display->InputStates, QList<bool>{false});
        QCOMPARE(
            Said(),
            (QStringList{QStringLiteral("This will erase all settings in the device, including "
                                        "the password.\rThe current configuration is kept in "
                                        "History and can be restored from there.\rDo you want to "
                                        "continue?"),
                         QStringLiteral("The reset operation will commence now. When it is "
                                        "finished, this application will close as you will lose "
                                        "contact with device. ")}));
    }

    // The password was refused: the device is erased unread, and the
    // question says that this cannot be undone.
    void factoryResetOfAnUnreadDevice() {
        QVERIFY_THROWS_EXCEPTION(TVelmPasswordException, Connect(UsbWithPassword));
        Said();
        // Counted before the reset and compared after it: nothing was read, so no version may be
        // added to the history.
        const std::size_t kept = service->History().Versions(UsbWithPassword).size();
        display->ConfirmReset = true;
        QCOMPARE(service->FactoryReset(TRestartPolicy::HandBack).Result,
                 TDeviceService::TResetResult::Erased);
        QCOMPARE(display->ResetRequests, QList<TResetRequest>{TResetRequest::Unread});
        QCOMPARE(Said().first(), QStringLiteral("This will erase all settings in the device, "
                                                "including the password.\rThe operation can not "
                                                "be undone.\rDo you want to continue?"));
        QCOMPARE(home->Device(UsbWithPassword).Area, Devsim::TAreaState::Blank);
        QCOMPARE(service->History().Versions(UsbWithPassword).size(), kept);
    }

    void factoryResetThatFailsGivesTheInputBack() {
        Connect(UsbCorvanePlus);
        // Unplugged after it was read, so the reset is confirmed and begun and then fails when it
        // opens the device again.
        home->ChangeDevice(UsbCorvanePlus, [](Devsim::TDevice& device) { device.Plugged = false; });
        display->ConfirmReset = true;
        const auto outcome = service->FactoryReset(TRestartPolicy::HandBack);
        QCOMPARE(outcome.Result, TDeviceService::TResetResult::Failed);
        // The input is taken away for the reset and given back on failure, because the application
        // stays open in this case.
        QCOMPARE(display->InputStates, (QList<bool>{false, true}));
        QVERIFY(Said().last().startsWith(
            QStringLiteral("Failed to connect to Norvel Remote Interface.")));
        // The outcome carries the failure the host was told.
        QVERIFY(outcome.Failure);
        QCOMPARE(outcome.Failure->Step, TDeviceStep::Reopen);
        QCOMPARE(outcome.Failure->Status, NVR_ERR_NOT_FOUND);
        QCOMPARE(display->Failures.size(), 1);
    }

    // The connection test runs only while the parameters allow it: round-trip
    // samples come only then.
    void connectionTestFollowsTheParameters() {
        Connect(UsbCorvanePlus);
        service->EstablishConnection();
        // Starts as zeros, so a sample other than 0 can only come from the read. It is examined
        // after WaitIdle, and it has to stay alive until then in case the read is still running.
        LiveLinkInfo live{};
        service->Session()->ReadLiveInfo(&live);
        QVERIFY(service->WaitIdle());
        QVERIFY(live.RttSamples[0] != 0);

        Connect(UsbTeslBlank);
        QVERIFY(!service->ConnectionTestAllowed());
        // Called although the test is not allowed, to show that the service itself holds back and
        // does not rely on its caller to ask first.
        service->EstablishConnection();
        LiveLinkInfo none{};
        service->Session()->ReadLiveInfo(&none);
        QVERIFY(service->WaitIdle());
        QCOMPARE(none.RttSamples[0], std::uint8_t(0));
    }

    // Another program of the user has the device open: it is not opened,
    // and once that program lets it go, it is.
    void deviceOpenElsewhereIsLeftAlone() {
        // A lock held by the test plays the other program. Connect checks the lock before it opens
        // anything, so the refusal comes without a single progress text.
        auto elsewhere = std::make_unique<Platform::TDeviceLock>(UsbCorvanePlus);
        QVERIFY(elsewhere->Acquired());
        const auto refused = Connect(UsbCorvanePlus);
        QCOMPARE(refused.Result, TDeviceService::TConnectOutcome::Stopped);
        QVERIFY(refused.Failure && refused.Failure->Step == TDeviceStep::Lock);
        QVERIFY(Said().first().contains(QStringLiteral("is in use by another program")));
        QVERIFY(display->Texts.isEmpty()); // nothing was opened
        // Destroying the lock releases it, and the next Connect succeeds. The lock tried
        // afterwards fails because the service now holds it.
        elsewhere.reset();
        QCOMPARE(Connect(UsbCorvanePlus).Result, TDeviceService::TConnectOutcome::Read);
        // Now this one has it.
        QVERIFY(!Platform::TDeviceLock(UsbCorvanePlus).Acquired());
    }

    void releaseWithdrawsTheConnectionRequest() {
        Connect(UsbCorvanePlus);
        service->Disconnect();
        QVERIFY(!service->HasSession());
        QVERIFY(!service->SessionReady());
        // Disconnect gave the device up: a new lock on it can be acquired, and this temporary one
        // is released again at the end of the statement.
        QVERIFY(Platform::TDeviceLock(UsbCorvanePlus).Acquired());
    }
};

// Runs the cases under a QCoreApplication, so no display is needed. The moc file has to be
// included below because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestDeviceService)
#include "test_device_service.moc"
