// Journeys in which a device's data is at stake, through the real window:
// another process renumbers the CAN channels between reading and writing,
// the selection dialog that waits hidden meets device changes, a second
// click comes while a write runs, devices answer later than the program
// waits or hold something other than was written, and the history meets
// versions that are not what they seem.

#include "app/application.h"
#include "core/window_messages.h"
#include "devsim/devsim_home.h"
#include "journeys/user.h"
#include "platform/device_change.h"
#include "platform/single_instance.h"
#include "platform/window_message.h"
#include "service/device_history.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstring>
#include <unistd.h>

using MessageBox::Result;

namespace {

constexpr std::uint32_t UsbNoPassword = 10001;   // Corvane Plus, WPA2 on "NorvelLab"
constexpr std::uint32_t UsbWithPassword = 10002; // password "norvel", WEP128
constexpr std::uint32_t Hallgard = 10009;        // channel 6 until 10002 goes
constexpr std::uint32_t Prototype = 10011;       // channel 7, then 6
constexpr int Patience = 15000;
const QString ResetRequests = QStringLiteral("journey-device-safety");

QWidget* Child(QDialog* dialog, const char* name) {
    return dialog->findChild<QWidget*>(QLatin1String(name));
}

void TypeDeviceName(TUser& user, const QString& name) {
    user.ShowPage(QStringLiteral("TabSheetNetwork"));
    TUser::Type(user.Find<QLineEdit>(QStringLiteral("EditDeviceName")), name);
}

// Opens History and restores its newest version.
void RestoreNewest(TUser& user) {
    user.WhenDialog(QStringLiteral("HistoryDlg"), [](QDialog* dialog) {
        auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("VersionList"));
        TUser::ClickRow(list, list->topLevelItem(0));
        TUser::Click(Child(dialog, "RestoreBtn"));
    });
    user.Answer(QStringLiteral("Restore the configuration"), Result::Yes);
    user.ShowPage(QStringLiteral("TabSheetSettings"));
    user.ClickWhenEnabled(QStringLiteral("ButtonHistory"));
}

std::vector<THistoryVersion> Versions(std::uint32_t serial) {
    return TDeviceHistory().Versions(serial);
}

} // namespace

class TestJourneysDeviceSafety : public QObject {
    Q_OBJECT

    // Each journey keeps its versions in a data folder of its own.
    std::unique_ptr<QTemporaryDir> data;

private slots:
    void init() {
        data = std::make_unique<QTemporaryDir>();
        QVERIFY(data->isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(data->path()));
    }

    // Another process renumbers the channels after the window read 10009 on
    // channel 6, which now leads to 10011: the write, the erase and the
    // restore still reach 10009 alone, and what is kept is 10009's.
    void renumberedChannelsBetweenReadAndWrite_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("OK") << QStringLiteral("ButtonOK");
        QTest::newRow("Apply") << QStringLiteral("ApplyBtn");
        QTest::newRow("reset requested by another process") << QStringLiteral("request");
        QTest::newRow("Restore") << QStringLiteral("restore");
    }
    void renumberedChannelsBetweenReadAndWrite() {
        QFETCH(QString, how);
        TUser user;
        Platform::TWindowMessageServer server(
            ResetRequests, {WM_FACTORY_RESET},
            [](quint32 message) { Platform::PostToMainWindow(message); });
        QVERIFY(server.IsListening());
        QVERIFY(user.ChooseAndConnect(Hallgard));
        const QString original = user.StoredText(Hallgard);
        if (how == QLatin1String("restore")) {
            // A version to go back to.
            TypeDeviceName(user, QStringLiteral("Bench 8"));
            user.ClickWhenEnabled(QStringLiteral("ApplyBtn"));
            QVERIFY(TUser::WaitUntil(
                [&] {
                    return TUser::DocumentAttribute(user.StoredText(Hallgard),
                                                    QStringLiteral("device_name")) ==
                           QLatin1String("Bench 8");
                },
                Patience));
            QVERIFY(TUser::WaitUntil(
                [&] { return user.Find<QWidget>(QStringLiteral("ButtonHistory"))->isEnabled(); }));
        } else if (how != QLatin1String("request")) {
            TypeDeviceName(user, QStringLiteral("Bench 9"));
        }
        const QString kept = user.StoredText(Hallgard);

        user.RenumberChannelsElsewhere(UsbWithPassword);
        const QString prototype = user.StoredText(Prototype);
        const Devsim::TAreaState prototypeArea = user.World().Device(Prototype).Area;
        user.Answer(QStringLiteral("Device settings have been changed"), Result::Yes);
        user.Answer(QStringLiteral("This will erase all settings"), Result::Yes);
        if (how == QLatin1String("request")) {
            QVERIFY(Platform::SendWindowMessage(ResetRequests, WM_FACTORY_RESET));
            QVERIFY(TUser::WaitUntil([&] { return !user.Window()->isVisible(); }, Patience));
            QCOMPARE(user.World().Device(Hallgard).Area, Devsim::TAreaState::Blank);
        } else if (how == QLatin1String("restore")) {
            RestoreNewest(user);
            QVERIFY(
                TUser::WaitUntil([&] { return user.StoredText(Hallgard) == original; }, Patience));
        } else {
            user.ClickWhenEnabled(how);
            QVERIFY(TUser::WaitUntil(
                [&] {
                    return TUser::DocumentAttribute(user.StoredText(Hallgard),
                                                    QStringLiteral("device_name")) ==
                           QLatin1String("Bench 9");
                },
                Patience));
        }
        // The device that now has the channel number was never touched.
        QCOMPARE(user.StoredText(Prototype), prototype);
        QCOMPARE(user.World().Device(Prototype).Area, prototypeArea);
        QVERIFY(Versions(Prototype).empty());
        // What was kept is what 10009 held.
        const std::vector<THistoryVersion> versions = Versions(Hallgard);
        QVERIFY(!versions.empty());
        QCOMPARE(QString::fromLatin1(versions.front().Document), kept);
        QVERIFY(!user.Box(QStringLiteral("Error code")).has_value());
    }

    // The selection dialog that the program made at its start waits hidden:
    // a device change does not make it enumerate the channels anew under the
    // device that the main window works with.
    void hiddenSelectionLeavesTheChannelsAlone() {
        TUser user;
        QVERIFY(user.ChooseAndConnect(Hallgard));
        const auto channels = user.World().World().DriverChannels;
        Platform::TDeviceChangeNotifier listener;
        QSignalSpy heard(&listener, &Platform::TDeviceChangeNotifier::DeviceChange);
        user.World().ChangeDevice(UsbWithPassword,
                                  [](Devsim::TDevice& device) { device.Plugged = false; });
        QVERIFY(Platform::BroadcastDeviceChange());
        QVERIFY(TUser::WaitUntil([&] { return heard.count() > 0; }));
        // The hidden dialog heard it at the same moment; its timer would have
        // run by now.
        TUser::WaitUntil([] { return false; }, 300);
        QCOMPARE(user.World().World().DriverChannels, channels);
        QVERIFY(!user.Box(QStringLiteral("Error code")).has_value());
    }

    // One device operation at a time: while Apply writes, every control that
    // would start another is disabled, and the write ends as it would alone.
    void secondClicksWhileAWriteRuns() {
        TUser user;
        user.World().ChangeDevice(UsbNoPassword, [](Devsim::TDevice& device) {
            device.Timing[Devsim::TIME_WRITE] = 3000;
        });
        user.SetTimeScale(0.1);
        QVERIFY(user.ChooseAndConnect(UsbNoPassword));
        user.ShowPage(QStringLiteral("TabSheetConfigure"));
        TUser::Type(user.Find<QLineEdit>(QStringLiteral("SSIDEdit")), QStringLiteral("Yard-7"));
        const QStringList others = {
            QStringLiteral("ApplyBtn"),           QStringLiteral("ButtonOK"),
            QStringLiteral("ButtonReset"),        QStringLiteral("ButtonHistory"),
            QStringLiteral("ButtonLoadFromFile"), QStringLiteral("ButtonBrowseNetworks")};
        QStringList usableMeanwhile;
        bool checked = false;
        user.WhenTrue([&] { return user.StatusText(1) == QStringLiteral("Writing parameters..."); },
                      [&] {
                          for (const QString& name : others)
                              if (user.Find<QWidget>(name)->isEnabled())
                                  usableMeanwhile << name;
                          // The user clicks again anyway.
                          TUser::Click(user.Find<QWidget>(QStringLiteral("ApplyBtn")));
                          TUser::Press(user.Find<QWidget>(QStringLiteral("SSIDEdit")), Qt::Key_A,
                                       Qt::AltModifier);
                          checked = true;
                      });
        user.ClickWhenEnabled(QStringLiteral("ApplyBtn"));
        QVERIFY(TUser::WaitUntil([&] { return checked; }, Patience));
        QCOMPARE(usableMeanwhile, QStringList());
        QVERIFY(TUser::WaitUntil(
            [&] { return user.Find<QWidget>(QStringLiteral("ButtonHistory"))->isEnabled(); },
            Patience));
        QCOMPARE(TUser::DocumentAttribute(user.StoredText(UsbNoPassword), QStringLiteral("ssid")),
                 QStringLiteral("Yard-7"));
        QCOMPARE(Versions(UsbNoPassword).size(), size_t(1));
        QVERIFY(!user.Box(QStringLiteral("Failed")).has_value());
        // The live status runs again.
        QVERIFY(user.Find<QTimer>(QStringLiteral("TimerLiveInfo"))->isActive());
        QVERIFY(user.Find<QWidget>(QStringLiteral("ButtonReset"))->isEnabled());
    }

    // The control that started an operation is disabled while it runs and
    // has the focus again afterwards: a keyboard user who declines the reset
    // goes on from there.
    void focusComesBackAfterAnOperation() {
        TUser user;
        QVERIFY(user.ChooseAndConnect(UsbNoPassword));
        user.Answer(QStringLiteral("This will erase all settings"), Result::No);
        user.ShowPage(QStringLiteral("TabSheetSettings"));
        auto* reset = user.Find<QWidget>(QStringLiteral("ButtonReset"));
        bool disabledWhileAsking = false;
        user.WhenBox(QStringLiteral("This will erase all settings"),
                     [&] { disabledWhileAsking = !reset->isEnabled(); });
        TUser::Click(reset);
        QVERIFY(user.Box(QStringLiteral("This will erase all settings")).has_value());
        QVERIFY(disabledWhileAsking);
        QVERIFY(reset->isEnabled());
        QCOMPARE(user.Window()->focusWidget(), reset);
    }

    // A reset that another process asks for runs with the timers on; the
    // connection test that the link's state calls for waits until it is
    // over instead of taking the reset's place at the device.
    void resetRequestWhileTheLinkIsDown() {
        TUser user;
        Platform::TWindowMessageServer server(
            ResetRequests, {WM_FACTORY_RESET},
            [](quint32 message) { Platform::PostToMainWindow(message); });
        // The erase takes 400 ms, longer than the program's 250 ms wait for a
        // step; the connection test is due every 350 ms.
        user.SetProgramTimeFactor(20);
        user.World().ChangeDevice(UsbNoPassword, [](Devsim::TDevice& device) {
            device.LinkOverride = 9; // authentication failed: never "Connected"
            device.Timing[Devsim::TIME_ERASE] = 8000;
        });
        user.SetTimeScale(0.05);
        QVERIFY(user.ChooseAndConnect(UsbNoPassword, {QStringLiteral("-debug")}));
        user.Answer(QStringLiteral("This will erase all settings"), Result::Yes);
        QVERIFY(Platform::SendWindowMessage(ResetRequests, WM_FACTORY_RESET));
        QVERIFY(TUser::WaitUntil([&] { return !user.Window()->isVisible(); }, Patience));
        QCOMPARE(user.World().Device(UsbNoPassword).Area, Devsim::TAreaState::Blank);
        QVERIFY(!user.Trace().contains(QStringLiteral("Suspendtimers NOT ready")));
        QVERIFY(!user.Box(QStringLiteral("Error code")).has_value());
        const std::vector<THistoryVersion> versions = Versions(UsbNoPassword);
        QCOMPARE(versions.size(), size_t(1));
        QCOMPARE(versions.front().Outcome, QStringLiteral("erased"));
    }

    // A write, an erase or a restore that outlasts the program's wait has an
    // unknown outcome: what the device held stays kept, the user is told,
    // and once the device answers, what it did is reported.
    void slowStepsHaveAnUnknownOutcome_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("deviceMs");    // the step's time on the device
        QTest::addColumn<bool>("answers");    // within the program's longer wait
        QTest::addColumn<QString>("outcome"); // noted in the version kept
        for (const char* operation : {"write", "erase", "restore"}) {
            const bool erase = std::strcmp(operation, "erase") == 0;
            QTest::addRow("%s answering late", operation)
                << QString::fromLatin1(operation) << 20000 << true
                << (erase ? QStringLiteral("erased") : QStringLiteral("written and confirmed"));
            QTest::addRow("%s not answering", operation)
                << QString::fromLatin1(operation) << 80000 << false
                << QStringLiteral("unknown: the device did not answer while it was %1")
                       .arg(erase ? QStringLiteral("erased") : QStringLiteral("written"));
        }
    }
    void slowStepsHaveAnUnknownOutcome() {
        QFETCH(QString, operation);
        QFETCH(int, deviceMs);
        QFETCH(bool, answers);
        QFETCH(QString, outcome);
        TUser user;
        // The program waits 100 ms for a step and 1200 ms for a late answer;
        // the device takes 400 or 1600 ms.
        user.SetProgramTimeFactor(50);
        user.SetTimeScale(0.02);
        QVERIFY(user.ChooseAndConnect(UsbNoPassword));
        const QString original = user.StoredText(UsbNoPassword);
        if (operation == QLatin1String("restore")) {
            TypeDeviceName(user, QStringLiteral("Bench 8"));
            user.ClickWhenEnabled(QStringLiteral("ApplyBtn"));
            QVERIFY(TUser::WaitUntil(
                [&] {
                    return user.Find<QWidget>(QStringLiteral("ButtonHistory"))->isEnabled() &&
                           user.StoredText(UsbNoPassword) != original;
                },
                Patience));
        }
        const QString before = user.StoredText(UsbNoPassword);
        const size_t keptBefore = Versions(UsbNoPassword).size();
        user.World().ChangeDevice(UsbNoPassword, [&](Devsim::TDevice& device) {
            device.Timing[operation == QLatin1String("erase") ? Devsim::TIME_ERASE
                                                              : Devsim::TIME_WRITE] = deviceMs;
        });
        user.Answer(QStringLiteral("This will erase all settings"), Result::Yes);
        if (operation == QLatin1String("write")) {
            TypeDeviceName(user, QStringLiteral("Bench 7"));
            user.ClickWhenEnabled(QStringLiteral("ApplyBtn"));
        } else if (operation == QLatin1String("erase")) {
            user.ShowPage(QStringLiteral("TabSheetSettings"));
            TUser::Click(user.Find<QWidget>(QStringLiteral("ButtonReset")));
        } else {
            RestoreNewest(user);
        }
        // What the device holds once it is done.
        const auto done = [&] {
            if (operation == QLatin1String("erase"))
                return user.World().Device(UsbNoPassword).Area == Devsim::TAreaState::Blank;
            if (operation == QLatin1String("restore"))
                return user.StoredText(UsbNoPassword) == original;
            return TUser::DocumentAttribute(user.StoredText(UsbNoPassword),
                                            QStringLiteral("device_name")) ==
                   QLatin1String("Bench 7");
        };
        if (answers) {
            QVERIFY(TUser::WaitUntil(
                [&] { return user.Box(QStringLiteral("answered late")).has_value(); }, Patience));
            QVERIFY(done());
            QVERIFY(!user.Box(QStringLiteral("Error code")).has_value());
        } else {
            QVERIFY(TUser::WaitUntil(
                [&] { return user.Box(QStringLiteral("did not answer")).has_value(); }, Patience));
            QVERIFY(user.Box(QStringLiteral("unknown")).has_value());
            QVERIFY(!user.Box(QStringLiteral("Error code")).has_value());
            QVERIFY(user.Window()->isVisible());
            QVERIFY(TUser::WaitUntil([&] { return user.Window()->isEnabled(); }));
            // The device finishes on its own.
            QVERIFY(TUser::WaitUntil(done, Patience));
        }
        // What it held is kept in any case, with what became of the step.
        const std::vector<THistoryVersion> versions = Versions(UsbNoPassword);
        QCOMPARE(versions.size(), keptBefore + 1);
        QCOMPARE(QString::fromLatin1(versions.front().Document), before);
        QCOMPARE(versions.front().Outcome, outcome);
    }

    // What the device holds after its restart is read back: a field that is
    // not as written, or a device that refused the document and runs on
    // factory settings, is a failure that names the fields.
    void deviceDoesNotHoldWhatWasWritten_data() {
        QTest::addColumn<QString>("storedInstead"); // of the written ssid, while it restarts
        QTest::addColumn<QString>("told");
        QTest::newRow("another SSID") << QStringLiteral("Elsewhere")
                                      << QStringLiteral("does not hold the settings that were "
                                                        "written.\r\rWritten -> held:\rSSID: "
                                                        "Yard-7 -> Elsewhere");
        // An SSID longer than 32 characters: the device refuses the document.
        QTest::newRow("factory settings")
            << QStringLiteral("An-SSID-far-too-long-for-any-device")
            << QStringLiteral("it runs on factory settings.\r\rWritten -> now:\rSSID: Yard-7 -> ");
    }
    void deviceDoesNotHoldWhatWasWritten() {
        QFETCH(QString, storedInstead);
        QFETCH(QString, told);
        TUser user;
        // The restart takes 300 ms; the program waits 500 ms for it before it
        // opens the device again.
        user.SetProgramTimeFactor(10);
        user.World().ChangeDevice(UsbNoPassword, [](Devsim::TDevice& device) {
            device.Timing[Devsim::TIME_RESTART] = 3000;
        });
        user.SetTimeScale(0.1);
        QVERIFY(user.ChooseAndConnect(UsbNoPassword));
        user.ShowPage(QStringLiteral("TabSheetConfigure"));
        TUser::Type(user.Find<QLineEdit>(QStringLiteral("SSIDEdit")), QStringLiteral("Yard-7"));
        user.WhenTrue([&] { return user.StatusText(1) == QStringLiteral("Restarting device..."); },
                      [&] {
                          user.World().ChangeDevice(UsbNoPassword, [&](Devsim::TDevice& device) {
                              QString text = QString::fromLatin1(device.Document);
                              text.replace(QStringLiteral("ssid=\"Yard-7\""),
                                           QStringLiteral("ssid=\"%1\"").arg(storedInstead));
                              device.StoreDocument(text.toLatin1().toStdString());
                          });
                      });
        user.ClickWhenEnabled(QStringLiteral("ApplyBtn"));
        QVERIFY(TUser::WaitUntil(
            [&] { return user.Box(QStringLiteral("restarted, but")).has_value(); }, Patience));
        QVERIFY2(user.Box(told).has_value(),
                 qPrintable(user.Box(QStringLiteral("restarted, but"))->text));
        const std::vector<THistoryVersion> versions = Versions(UsbNoPassword);
        QCOMPARE(versions.size(), size_t(1));
        QVERIFY2(versions.front().Outcome.startsWith(QStringLiteral("failed: ")) &&
                     versions.front().Outcome.contains(QStringLiteral("SSID")),
                 qPrintable(versions.front().Outcome));
        // Not taken for done: the settings can be written again.
        QVERIFY(TUser::WaitUntil(
            [&] { return user.Find<QWidget>(QStringLiteral("ApplyBtn"))->isEnabled(); }));
    }

    // From WEP (128-bit) to WEP (64-bit) with the keys left to the device:
    // the device keeps a document it can run with, and the program reports
    // what the device holds.
    void wepSwitchWithTheKeysLeftToTheDevice() {
        TUser user;
        // 128-bit keys that the device does not reveal as a passphrase: the
        // editor shows them as kept by the device.
        user.World().ChangeDevice(UsbWithPassword, [](Devsim::TDevice& device) {
            QString text = QString::fromLatin1(device.Document);
            const QString key = QStringLiteral("0123456789abcdef0123456789");
            text.replace(
                QStringLiteral("passphrase=\"forklift\""),
                QStringLiteral("key1=\"%1\" key2=\"%1\" key3=\"%1\" key4=\"%1\"").arg(key));
            device.StoreDocument(text.toLatin1().toStdString());
        });
        QVERIFY(user.ChooseAndConnect(UsbWithPassword));
        user.ShowPage(QStringLiteral("TabSheetSecurity"));
        TUser::Choose(user.Find<QWidget>(QStringLiteral("EncrypComboBox")),
                      QStringLiteral("WEP (64-bit)"));
        user.ClickWhenEnabled(QStringLiteral("ApplyBtn"));
        QVERIFY(TUser::WaitUntil(
            [&] {
                return TUser::DocumentAttribute(user.StoredText(UsbWithPassword),
                                                QStringLiteral("encryption_mode")) ==
                       QLatin1String("WEP64");
            },
            Patience));
        QVERIFY(TUser::WaitUntil(
            [&] { return user.Find<QWidget>(QStringLiteral("ButtonHistory"))->isEnabled(); },
            Patience));
        const Devsim::TDevice device = user.World().Device(UsbWithPassword);
        QVERIFY(device.Config() != nullptr);
        QVERIFY(!user.Box(QStringLiteral("restarted, but")).has_value());
        QCOMPARE(Versions(UsbWithPassword).front().Outcome,
                 QStringLiteral("written and confirmed"));
    }

    // Versions named as if kept later (a clock that was ahead, files copied
    // in) do not push out the one that a write keeps.
    void laterNamedVersionsDoNotPushOutTheNewOne() {
        TUser user;
        QVERIFY(user.ChooseAndConnect(UsbNoPassword));
        TDeviceHistory history;
        const QString folder = history.Folder(UsbNoPassword);
        for (int n = 0; n < TDeviceHistory::MaxVersions; ++n) {
            QString id;
            QVERIFY(history.Save(UsbNoPassword, "<NORVEL/>", THistoryAction::Write, &id, nullptr));
            QVERIFY(QFile::rename(folder + QLatin1Char('/') + id + QStringLiteral(".json"),
                                  folder + QStringLiteral("/29991231T235959999Z-1-%1.json")
                                               .arg(n, 10, 10, QLatin1Char('0'))));
        }
        const QString before = user.StoredText(UsbNoPassword);
        TypeDeviceName(user, QStringLiteral("Bench 7"));
        user.ClickWhenEnabled(QStringLiteral("ApplyBtn"));
        QVERIFY(TUser::WaitUntil(
            [&] { return user.Find<QWidget>(QStringLiteral("ButtonHistory"))->isEnabled(); },
            Patience));
        QVERIFY(!user.Box(QStringLiteral("Error code")).has_value());
        const std::vector<THistoryVersion> versions = history.Versions(UsbNoPassword);
        QCOMPARE(versions.size(), size_t(TDeviceHistory::MaxVersions));
        QCOMPARE(QString::fromLatin1(versions.front().Document), before);
    }

    // A valid version that another user put into the device's folder is
    // listed as unusable and cannot be restored.
    void anotherUsersVersionIsNeverRestored() {
        if (::geteuid() != 0)
            QSKIP("Giving a file to another user needs root.");
        TUser user;
        QVERIFY(user.ChooseAndConnect(UsbNoPassword));
        TDeviceHistory history;
        QString id;
        QVERIFY(history.Save(UsbNoPassword, user.StoredText(UsbNoPassword).toLatin1(),
                             THistoryAction::Write, &id, nullptr));
        const QString path =
            history.Folder(UsbNoPassword) + QLatin1Char('/') + id + QStringLiteral(".json");
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 4242, 4242), 0);
        bool restorable = true;
        QString summary;
        user.WhenDialog(QStringLiteral("HistoryDlg"), [&](QDialog* dialog) {
            auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("VersionList"));
            TUser::ClickRow(list, list->topLevelItem(0));
            summary = list->topLevelItem(0)->text(2);
            restorable = Child(dialog, "RestoreBtn")->isEnabled();
            TUser::Click(Child(dialog, "CloseBtn"));
        });
        user.ShowPage(QStringLiteral("TabSheetSettings"));
        user.ClickWhenEnabled(QStringLiteral("ButtonHistory"));
        QVERIFY(TUser::WaitUntil([&] { return !summary.isEmpty(); }));
        QVERIFY(!restorable);
        QVERIFY2(summary.startsWith(QStringLiteral("unusable")), qPrintable(summary));
    }

    // After a check refused an edit, History still compares the versions
    // with what the device holds, not with the defaults.
    void historyAfterAFailedCheck() {
        TUser user;
        QVERIFY(user.ChooseAndConnect(UsbNoPassword));
        user.ShowPage(QStringLiteral("TabSheetConfigure"));
        TUser::Type(user.Find<QLineEdit>(QStringLiteral("SSIDEdit")), QStringLiteral("Yard-7"));
        user.ClickWhenEnabled(QStringLiteral("ApplyBtn"));
        QVERIFY(TUser::WaitUntil(
            [&] {
                return user.Find<QWidget>(QStringLiteral("ButtonHistory"))->isEnabled() &&
                       !user.Find<QWidget>(QStringLiteral("ApplyBtn"))->isEnabled();
            },
            Patience));
        user.WhenDialog(QStringLiteral("CheckConfigResultDlg"),
                        [](QDialog* dialog) { TUser::Click(Child(dialog, "CloseBtn")); });
        user.ShowPage(QStringLiteral("TabSheetNetwork"));
        TUser::Type(user.Find<QLineEdit>(QStringLiteral("IpPortNumber")), QStringLiteral("0"));
        user.ClickWhenEnabled(QStringLiteral("ApplyBtn"));
        QVERIFY(TUser::WaitUntil(
            [&] { return user.DialogsShown().contains(QStringLiteral("CheckConfigResultDlg")); }));
        QString summary;
        user.WhenDialog(QStringLiteral("HistoryDlg"), [&](QDialog* dialog) {
            summary = dialog->findChild<QTreeWidget*>(QStringLiteral("VersionList"))
                          ->topLevelItem(0)
                          ->text(2);
            TUser::Click(Child(dialog, "CloseBtn"));
        });
        user.ShowPage(QStringLiteral("TabSheetSettings"));
        user.ClickWhenEnabled(QStringLiteral("ButtonHistory"));
        QVERIFY(TUser::WaitUntil([&] { return !summary.isEmpty(); }));
        QCOMPARE(summary, QStringLiteral("SSID"));
    }

    // A file saved with its passwords and keys brings them back, as a fleet
    // apply takes them: its passphrase, its connection password and its
    // protection with its password.
    void loadAFileWithItsSecrets() {
        QTemporaryDir folder;
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(folder.path()));
        const auto restoreHome = qScopeGuard([&home] { qputenv("HOME", home); });
        const QString secret = folder.filePath(QStringLiteral("secret.xml"));
        TUser user;
        QVERIFY(user.ChooseAndConnect(UsbNoPassword));
        user.WhenDialog(QStringLiteral("GenerateKeysDlg"), [](QDialog* dialog) {
            for (const char* name : {"Passphrase1", "PassPhrase2"})
                TUser::Type(dialog->findChild<QLineEdit*>(QLatin1String(name)),
                            QStringLiteral("yard seven key"));
            TUser::Click(Child(dialog, "OkBtn"));
        });
        user.ShowPage(QStringLiteral("TabSheetSecurity"));
        TUser::Click(user.Find<QWidget>(QStringLiteral("BitBtnEnterPassphraseForKeys")));
        user.ShowPage(QStringLiteral("TabSheetAccessibility"));
        TUser::Click(user.Find<QWidget>(QStringLiteral("RBProtected")));
        TUser::Type(user.Find<QLineEdit>(QStringLiteral("EditConnectionPwd")),
                    QStringLiteral("bench-secret"));
        TUser::Click(user.Find<QWidget>(QStringLiteral("RadioButtonProtectPwd")));
        user.WhenDialog(QStringLiteral("FormChangePwd"), [](QDialog* dialog) {
            for (const char* name : {"EditNewPwd1", "EditNewPwd2"})
                TUser::Type(dialog->findChild<QLineEdit*>(QLatin1String(name)),
                            QStringLiteral("gate-7"));
            TUser::Click(Child(dialog, "ButtonApply"));
        });
        TUser::Click(user.Find<QWidget>(QStringLiteral("BitBtnChangePwd")));
        user.ShowPage(QStringLiteral("TabSheetSettings"));
        TUser::Click(user.Find<QWidget>(QStringLiteral("CheckBoxIncludeSecrets")));
        user.WhenDialog(QStringLiteral("SaveSettingsDlg"), [](QDialog* dialog) {
            TUser::ChooseFile(dialog, QStringLiteral("secret"));
        });
        TUser::Click(user.Find<QWidget>(QStringLiteral("ButtonSaveToFile")));
        QVERIFY(TUser::WaitUntil([&] { return QFileInfo::exists(secret); }));
        // Away without writing, and back: the device holds none of it.
        TUser::Click(user.Find<QWidget>(QStringLiteral("CancelBtn")));
        QVERIFY(TUser::WaitUntil([&] { return !user.Window()->isVisible(); }));
        QVERIFY(user.ChooseAndConnect(UsbNoPassword));

        user.ShowPage(QStringLiteral("TabSheetSettings"));
        user.WhenDialog(QStringLiteral("LoadSettingsDlg"), [](QDialog* dialog) {
            TUser::ChooseFile(dialog, QStringLiteral("secret.xml"));
        });
        user.ClickWhenEnabled(QStringLiteral("ButtonLoadFromFile"));
        QStringList reviewed;
        user.WhenDialog(QStringLiteral("ReviewChangesDlg"), [&](QDialog* dialog) {
            auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("ChangesList"));
            for (int row = 0; row < list->topLevelItemCount(); ++row)
                reviewed << list->topLevelItem(row)->text(0);
            TUser::Click(Child(dialog, "CloseBtn"));
        });
        user.ClickWhenEnabled(QStringLiteral("ReviewChangesBtn"));
        QVERIFY(TUser::WaitUntil([&] { return !reviewed.isEmpty(); }));
        for (const char* field : {"Wireless keys", "Connection password", "Device password"})
            QVERIFY2(reviewed.contains(QLatin1String(field)), field);

        user.ClickWhenEnabled(QStringLiteral("ApplyBtn"));
        QVERIFY(TUser::WaitUntil(
            [&] { return user.World().Device(UsbNoPassword).Password == "gate-7"; }, Patience));
        const QString stored = user.StoredText(UsbNoPassword);
        QCOMPARE(TUser::DocumentAttribute(stored, QStringLiteral("passphrase")),
                 QStringLiteral("yard seven key"));
        QVERIFY(stored.contains(QStringLiteral("password=\"bench-secret\"")));
        QVERIFY(!user.Box(QStringLiteral("restarted, but")).has_value());
    }
};

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    TestJourneysDeviceSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_journeys_device_safety.moc"
