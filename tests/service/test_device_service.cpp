// The device operations without a window: connecting and reading, writing and
// restarting, the factory reset and the connection test, against the
// simulated devices, with pauses that cost nothing.

#include "config/config_document.h"
#include "core/message_box.h"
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
#include "service/operation_display.h"
#include "settings/editor_settings.h"

#include <QTest>

#include <functional>
#include <memory>

namespace CD = ConfigDocument;

namespace {

constexpr std::uint32_t UsbCorvanePlus = 10001; // group B, WPA2 on "NorvelLab"
constexpr std::uint32_t UsbWithPassword = 10002;
constexpr std::uint32_t UsbTeslBlank = 10003; // group D
constexpr std::uint32_t UsbDamaged = 10004;
constexpr std::uint32_t NetworkTessel = 10005;   // network channel, group D
constexpr std::uint32_t Hallgard = 10009;        // channel 6 until 10002 goes
constexpr std::uint32_t UnlistedProduct = 10011; // channel 7, then 6

// What the operations showed: every progress text in order, the check
// results, and whether input was taken away.
class TRecordingDisplay : public TOperationDisplay {
public:
    QString Progress() const override { return FProgress; }
    void SetProgress(const QString& text) override {
        FProgress = text;
        if (!text.isEmpty())
            Texts << text;
        if (OnProgress)
            OnProgress(text);
    }
    void ShowBusy() override { ++Busy; }
    void EndBusy() override { --Busy; }
    void SetInputEnabled(bool enabled) override { InputStates << enabled; }
    void ShowCheckResult(const QStringList& lines) override { CheckResults << lines.join('\n'); }

    QStringList Texts;
    QStringList CheckResults;
    QList<bool> InputStates;
    int Busy = 0;
    // Runs when the operation shows a progress text: what happens meanwhile.
    std::function<void(const QString&)> OnProgress;

private:
    QString FProgress;
};

} // namespace

class TestDeviceService : public QObject {
    Q_OBJECT

    std::unique_ptr<TDevsimHome> home;
    std::unique_ptr<MessageBox::TTestScope> boxes;
    Platform::TInstantPauseClock clock;
    TStartupOptions options;
    TDeviceSnapshot snapshot;
    std::unique_ptr<TRecordingDisplay> display;
    std::unique_ptr<TDeviceService> service;

    QStringList Boxes() {
        QStringList texts;
        for (const auto& shown : boxes->TakeShown())
            texts << shown.text;
        return texts;
    }

    QString Stored(std::uint32_t serial) {
        return QString::fromLatin1(home->Device(serial).Document);
    }

    // The device chosen as the selection hands it over, opened and read.
    TDeviceService::TConnectOutcome Connect(std::uint32_t serial, bool remote = false,
                                            const QString& password = {}) {
        service = std::make_unique<TDeviceService>(options, snapshot, *display);
        service->CreateSession();
        std::optional<TVelm> device = ReadChannelDevice(DevsimChannel(serial, remote));
        if (!device)
            return {};
        device->Password = password;
        service->Device() = *device;
        const TDeviceService::TConnectOutcome outcome = service->OpenAndRead();
        service->SetSessionReady(outcome.Result == TDeviceService::TConnectOutcome::Read);
        return outcome;
    }

    // Settings that the simulated device takes: the network it is on, its
    // keys kept, DHCP.
    static TEditorSettings Settings() {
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
        boxes = std::make_unique<MessageBox::TTestScope>();
        Platform::SetClock(&clock);
        options = TStartupOptions{};
        snapshot = TDeviceSnapshot{};
        display = std::make_unique<TRecordingDisplay>();
    }
    void cleanup() {
        service.reset();
        boxes.reset();
        Platform::SetClock(nullptr);
        FinishDevsimCase(home);
    }

    void usbDeviceIsRead() {
        const auto outcome = Connect(UsbCorvanePlus);
        QCOMPARE(outcome.Result, TDeviceService::TConnectOutcome::Read);
        QVERIFY(!outcome.DefaultsInUse);
        QVERIFY(service->ConnectionTestAllowed());
        QVERIFY(Boxes().isEmpty());
        QVERIFY(service->Session()->ConfigText().contains("<NORVEL>"));
        QCOMPARE(AddressText(service->AddressInfo().Address), QStringLiteral("192.168.1.21"));
        QCOMPARE(display->Texts, (QStringList{"Opening device...", "Reading parameters...",
                                              "Reading Device Information..."}));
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
        options.TraceEnabled = debug;
        const auto outcome = Connect(NetworkTessel, true);
        QCOMPARE(outcome.Result, TDeviceService::TConnectOutcome::Read);
        QCOMPARE(int(service->Device().IsRemote), 1);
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
    void blankAndDamagedAreasGiveDefaults() {
        QFETCH(uint, serial);
        QFETCH(QString, message);
        const auto outcome = Connect(serial);
        QCOMPARE(outcome.Result, TDeviceService::TConnectOutcome::Read);
        QVERIFY(outcome.DefaultsInUse);
        QCOMPARE(Boxes(), QStringList{message});
        QVERIFY(service->Session()->ConfigTextEmpty());
        QVERIFY(!service->ConnectionTestAllowed());
    }

    void refusedPasswordRaises() {
        QVERIFY_THROWS_EXCEPTION(TVelmPasswordException, Connect(UsbWithPassword));
        QVERIFY(!service->SessionReady());
        QCOMPARE(Connect(UsbWithPassword, false, QStringLiteral("norvel")).Result,
                 TDeviceService::TConnectOutcome::Read);
    }

    void unknownProductAsks_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("ok") << int(MessageBox::Result::Ok)
                            << int(TDeviceService::TConnectOutcome::Read);
        QTest::newRow("abort") << int(MessageBox::Result::Abort)
                               << int(TDeviceService::TConnectOutcome::Aborted);
    }
    void unknownProductAsks() {
        QFETCH(int, answer);
        QFETCH(int, result);
        boxes->QueueAnswer(MessageBox::Result::Ok); // its parameter area is blank
        boxes->QueueAnswer(MessageBox::Result(answer));
        const auto outcome = Connect(UnlistedProduct);
        QVERIFY(Boxes().contains(QStringLiteral("Unknown device! Turning can encryption off?")));
        QCOMPARE(int(outcome.Result), result);
        QVERIFY(!outcome.Pages.ShowModelPages);
    }

    void writeReopensAndShowsWhatItDoes() {
        QCOMPARE(Connect(UsbCorvanePlus).Result, TDeviceService::TConnectOutcome::Read);
        display->Texts.clear();
        display->SetProgress(QStringLiteral(" Configuring"));
        display->Texts.clear();
        service->SetApplyInProgress(true);
        TEditorSettings settings = Settings();
        settings.Ssid = QStringLiteral("Café-Ø");
        const auto outcome = service->WriteSettings(settings);
        QVERIFY(outcome.Written);
        QVERIFY(outcome.Reached);
        QVERIFY(!outcome.CloseWindow);
        QVERIFY(display->CheckResults.isEmpty());
        QVERIFY(Boxes().isEmpty());
        QVERIFY(Stored(UsbCorvanePlus).contains(QStringLiteral("ssid=\"Café-Ø\"")));
        QCOMPARE(service->Session()->OpenState(), std::uint8_t(OpenReading));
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
        service = std::make_unique<TDeviceService>(options, snapshot, *display);
        service->CreateSession();
        const std::int32_t chosen = DevsimChannel(Hallgard);
        std::optional<TVelm> device = ReadChannelDevice(chosen);
        QVERIFY(device);
        service->Device() = *device;
        home->Change([](Devsim::TWorld& world) {
            world.FindDevice(UsbWithPassword)->Plugged = false;
            world.DriverChannels = Devsim::EnumerateChannels(world, Devsim::NowMs());
        });
        QCOMPARE(service->OpenAndRead().Result, TDeviceService::TConnectOutcome::Read);
        QVERIFY(Boxes().isEmpty());
        QCOMPARE(service->Device().Channel, chosen - 1);
        QCOMPARE(service->Session()->OpenedSerial(), Hallgard);
        QCOMPARE(QString::fromLatin1(service->HeldDocument()), Stored(Hallgard));
    }

    // The channels are numbered anew by another process while the device
    // restarts: the reopen that meets another device on the old channel
    // number follows the chosen one to its new channel.
    void reopenAfterTheRestartFollowsTheDevice() {
        QCOMPARE(Connect(Hallgard).Result, TDeviceService::TConnectOutcome::Read);
        service->SetApplyInProgress(true);
        const std::int32_t oldChannel = service->Session()->Channel;
        const QString other = Stored(UnlistedProduct);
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
        const auto outcome = service->WriteSettings(settings);
        QVERIFY(outcome.Written);
        QVERIFY(Boxes().isEmpty());
        QVERIFY(Stored(Hallgard).contains(QStringLiteral("device_name=\"Bench 9\"")));
        QCOMPARE(Stored(UnlistedProduct), other);
        QCOMPARE(service->Session()->Channel, oldChannel - 1);
        QCOMPARE(service->Session()->OpenState(), std::uint8_t(OpenReading));
    }

    void newDevicePasswordTakesEffect() {
        Connect(UsbCorvanePlus);
        TEditorSettings settings = Settings();
        settings.NoDevicePassword = false;
        service->Device().Password = QStringLiteral("n3w-pass");
        QVERIFY(service->WriteSettings(settings).Written);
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
        const auto outcome = service->WriteSettings(settings);
        QVERIFY(outcome.Written);
        QVERIFY(Platform::Clock().TickCount() - start >= 5000);
        QVERIFY(Stored(NetworkTessel).contains(QStringLiteral("device_name=\"Renamed\"")));
        // Closed, not waited for, and not opened again.
        QVERIFY(service->WaitIdle());
        QCOMPARE(service->Session()->OpenState(), std::uint8_t(OpenClosed));
    }

    void rejectedDocumentIsNeverWritten() {
        Connect(UsbCorvanePlus);
        const QString before = Stored(UsbCorvanePlus);
        // The program's own check lets port 0 pass; the device does not.
        TEditorSettings settings = Settings();
        settings.PortText = QStringLiteral("0");
        const auto outcome = service->WriteSettings(settings);
        QVERIFY(!outcome.Written);
        QVERIFY(!outcome.Reached);
        QCOMPARE(display->CheckResults.size(), 1);
        QVERIFY(display->CheckResults[0].startsWith(QStringLiteral("Error: nvrConfigSet failed:")));
        QCOMPARE(Stored(UsbCorvanePlus), before);
        QCOMPARE(service->Session()->OpenState(), std::uint8_t(OpenReading));
    }

    void failedCheckWritesNothing() {
        Connect(UsbCorvanePlus);
        const QString before = Stored(UsbCorvanePlus);
        TEditorSettings settings = Settings();
        settings.Ssid.clear();
        QVERIFY(!service->WriteSettings(settings).Written);
        QCOMPARE(display->CheckResults.size(), 1);
        QVERIFY(display->CheckResults[0].contains(
            QStringLiteral("The SSID appears to be incorrect (Configuration Tab).")));
        QCOMPARE(Stored(UsbCorvanePlus), before);
    }

    void writingNeedsAReadySession() {
        Connect(UsbCorvanePlus);
        service->SetSessionReady(false);
        QVERIFY(!service->WriteSettings(Settings()).Reached);
        QVERIFY(display->CheckResults.isEmpty());
    }

    void factoryResetErases() {
        Connect(UsbCorvanePlus);
        boxes->QueueAnswer(MessageBox::Result::No);
        QCOMPARE(service->FactoryReset(), TDeviceService::TResetOutcome::Declined);
        QCOMPARE(home->Device(UsbCorvanePlus).Area, Devsim::TAreaState::Document);
        Boxes();
        boxes->QueueAnswer(MessageBox::Result::Yes);
        QCOMPARE(service->FactoryReset(), TDeviceService::TResetOutcome::Erased);
        QCOMPARE(home->Device(UsbCorvanePlus).Area, Devsim::TAreaState::Blank);
        QVERIFY(service->Session()->Password.isEmpty());
        QVERIFY(!service->ConnectionTestAllowed());
        QCOMPARE(display->InputStates, QList<bool>{false});
        QCOMPARE(
            Boxes(),
            (QStringList{QStringLiteral("This will erase all settings in the device, including "
                                        "the password.\rThe current configuration is kept in "
                                        "History and can be restored from there.\rDo you want to "
                                        "continue?"),
                         QStringLiteral("The reset operation will commence now. When it is "
                                        "finished, this application will close as you will lose "
                                        "contact with device. ")}));
    }

    void factoryResetThatFailsGivesTheInputBack() {
        Connect(UsbCorvanePlus);
        home->ChangeDevice(UsbCorvanePlus, [](Devsim::TDevice& device) { device.Plugged = false; });
        boxes->QueueAnswer(MessageBox::Result::Yes);
        QCOMPARE(service->FactoryReset(), TDeviceService::TResetOutcome::Failed);
        QCOMPARE(display->InputStates, (QList<bool>{false, true}));
        QVERIFY(Boxes().last().startsWith(
            QStringLiteral("Failed to connect to Norvel Remote Interface.")));
    }

    // The connection test runs only while the parameters allow it: round-trip
    // samples come only then.
    void connectionTestFollowsTheParameters() {
        Connect(UsbCorvanePlus);
        service->EstablishConnection();
        LiveLinkInfo live{};
        service->Session()->ReadLiveInfo(&live);
        QVERIFY(service->WaitIdle());
        QVERIFY(live.RttSamples[0] != 0);

        Connect(UsbTeslBlank);
        QVERIFY(!service->ConnectionTestAllowed());
        service->EstablishConnection();
        LiveLinkInfo none{};
        service->Session()->ReadLiveInfo(&none);
        QVERIFY(service->WaitIdle());
        QCOMPARE(none.RttSamples[0], std::uint8_t(0));
    }

    // Another program of the user has the device open: it is not opened,
    // and once that program lets it go, it is.
    void deviceOpenElsewhereIsLeftAlone() {
        auto elsewhere = std::make_unique<Platform::TDeviceLock>(UsbCorvanePlus);
        QVERIFY(elsewhere->Acquired());
        QCOMPARE(Connect(UsbCorvanePlus).Result, TDeviceService::TConnectOutcome::Stopped);
        QVERIFY(Boxes().first().contains(QStringLiteral("is in use by another program")));
        QVERIFY(display->Texts.isEmpty()); // nothing was opened
        elsewhere.reset();
        QCOMPARE(Connect(UsbCorvanePlus).Result, TDeviceService::TConnectOutcome::Read);
        // Now this one has it.
        QVERIFY(!Platform::TDeviceLock(UsbCorvanePlus).Acquired());
    }

    void releaseWithdrawsTheConnectionRequest() {
        Connect(UsbCorvanePlus);
        service->ReleaseSession();
        QVERIFY(!service->Session());
        QVERIFY(!service->SessionReady());
        QVERIFY(Platform::TDeviceLock(UsbCorvanePlus).Acquired());
    }
};

QTEST_GUILESS_MAIN(TestDeviceService)
#include "test_device_service.moc"
