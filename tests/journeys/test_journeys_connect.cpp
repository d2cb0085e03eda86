// Journeys from the start of the program to a ready device: choosing it,
// logging in, and what goes wrong on the way (a device that goes, a slow one,
// a user who closes or presses Next again), through the real window.

#include "app/application.h"
#include "app/devsim_case.h"
#include "core/window_messages.h"
#include "device/api/revavi_api.h"
#include "journeys/user.h"
#include "platform/device_change.h"
#include "platform/single_instance.h"
#include "platform/window_message.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using MessageBox::Result;

namespace {

constexpr std::uint32_t UsbNoPassword = 10001;   // Corvane Plus on USB, also on the LAN
constexpr std::uint32_t UsbWithPassword = 10002; // password "norvel"
constexpr std::uint32_t UsbBlank = 10003;        // Tesl, blank parameter area
constexpr std::uint32_t LanFree = 10006;         // found by searching, free
constexpr std::uint32_t NetworkTessel = 10005;   // network channel, Ethernet family
constexpr std::uint32_t LegacyFirmware = 10008;  // hardware type 48, firmware 1.8.765
constexpr std::uint32_t UnlistedProduct = 10011; // only with -anydevice

constexpr int Patience = 15000;

QWidget* Child(QDialog* dialog, const char* name) {
    return dialog->findChild<QWidget*>(QLatin1String(name));
}

// The device's stored document, as the world holds it.
std::string StoredDocument(TUser& user, std::uint32_t serial) {
    return user.World().Device(serial).Document;
}

// Chooses the device that wants a password and gives it a wrong one.
void LogInWithAWrongPassword(TUser& user) {
    user.WhenDialog(QStringLiteral("SelectDeviceDlg"), [](QDialog* dialog) {
        TUser::ChooseDevice(dialog, UsbWithPassword);
        TUser::Type(dialog->findChild<QLineEdit*>(QStringLiteral("EditPassword")),
                    QStringLiteral("wrong"));
        TUser::Click(Child(dialog, "NextBtn"));
    });
}

} // namespace

class TestJourneysConnect : public QObject {
    Q_OBJECT

private slots:
    // The window after a device was chosen: the pages of its model and the
    // buttons of how it is reached.
    void chooseADevice_data() {
        QTest::addColumn<uint>("serial");
        QTest::addColumn<bool>("searching");
        QTest::addColumn<bool>("usb");
        QTest::addColumn<bool>("modelPages");
        QTest::addColumn<bool>("canEncryption");
        QTest::newRow("attached by USB, group B")
            << uint(UsbNoPassword) << false << true << true << true;
        // Only on the LAN: the search finds it, Next asks the library to
        // connect it, and its channel comes by itself.
        QTest::newRow("found on the LAN, group A")
            << uint(LanFree) << true << false << true << false;
        // The Ethernet family keeps its wireless pages hidden and its SSID.
        QTest::newRow("network channel, group D")
            << uint(NetworkTessel) << false << false << false << false;
    }
    void chooseADevice() {
        QFETCH(uint, serial);
        QFETCH(bool, searching);
        QFETCH(bool, usb);
        QFETCH(bool, modelPages);
        QFETCH(bool, canEncryption);
        TUser user;
        QVERIFY(user.WorldReady());
        user.WhenDialog(QStringLiteral("SelectDeviceDlg"), [=](QDialog* dialog) {
            if (searching) {
                TUser::Click(Child(dialog, "Button1"));
                QTreeWidgetItem* row = TUser::DeviceRow(dialog, serial, true);
                QVERIFY(row);
                TUser::ClickRow(dialog->findChild<QTreeWidget*>(QStringLiteral("DeviceList")), row);
                TUser::Click(Child(dialog, "NextBtn"));
                QVERIFY(Child(dialog, "LabelConnectDevice")->isVisible());
            } else {
                TUser::ChooseDevice(dialog, serial);
            }
        });
        user.Start();
        QVERIFY(TUser::WaitUntil([&] { return user.Connected(); }, Patience));
        QVERIFY(!user.DialogLeftOpen());
        QCOMPARE(user.InfoValue(QStringLiteral("Device Serial number")), QString::number(serial));

        auto* pages = user.Find<QTabWidget>(QStringLiteral("PageControlMain"));
        const auto tabShown = [&](const char* name) {
            return pages->isTabVisible(pages->indexOf(user.Find<QWidget>(QLatin1String(name))));
        };
        QCOMPARE(tabShown("TabSheetConfigure"), modelPages);
        QCOMPARE(tabShown("TabSheetSecurity"), modelPages);
        QCOMPARE(tabShown("TabSheetStatus"), modelPages);
        QCOMPARE(pages->currentWidget()->objectName(),
                 QLatin1String(modelPages ? "TabSheetStatus" : "TabSheetInfo"));
        QCOMPARE(!user.Find<QWidget>(QStringLiteral("GroupBox6"))->isHidden(), canEncryption);
        QCOMPARE(user.Find<QWidget>(QStringLiteral("SSIDEdit"))->isEnabled(),
                 serial != NetworkTessel);

        auto* ok = user.Find<QWidget>(QStringLiteral("ButtonOK"));
        auto* cancel = user.Find<QWidget>(QStringLiteral("CancelBtn"));
        auto* apply = user.Find<QWidget>(QStringLiteral("ApplyBtn"));
        QCOMPARE(apply->isVisible(), usb);
        // Nothing edited: once the window is idle, neither writes.
        QVERIFY(TUser::WaitUntil([&] { return !apply->isEnabled() && !ok->isEnabled(); }));
        if (usb) {
            // Left to right: OK, Cancel, Apply.
            QVERIFY(ok->x() < cancel->x());
            QVERIFY(cancel->x() < apply->x());
        } else {
            QCOMPARE(ok->x(), 308);
        }
        QVERIFY(user.Find<QTimer>(QStringLiteral("TimerLiveInfo"))->isActive());
        QVERIFY(user.Find<QTimer>(QStringLiteral("TimerReconnect"))->isActive());
        // The live status's start cleared the progress text again.
        QCOMPARE(user.StatusText(1), QString());
    }

    // Starts that end before a device is ready: the main window closes.
    void startsThatEnd_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<uint>("choose"); // in the wizard; 0 to cancel it
        QTest::addColumn<int>("unknownAnswer");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("ready");
        const QString old = QStringLiteral("This device is using an old firmware and needs to be "
                                           "updated before it can be used with this application. ");
        QTest::newRow("firmware too old")
            << QStringList{UseChannel(LegacyFirmware)} << 0u << 0 << old << false;
        QTest::newRow("channel that does not exist")
            << QStringList{QStringLiteral("-usechannel=99")} << 0u << 0 << QString() << false;
        QTest::newRow("wizard cancelled") << QStringList{} << 0u << 0 << QString() << false;
        const QString unknown = QStringLiteral("Unknown device! Turning can encryption off?");
        QTest::newRow("unknown product, abort")
            << QStringList{QStringLiteral("-anydevice")} << uint(UnlistedProduct)
            << int(Result::Abort) << unknown << false;
        QTest::newRow("unknown product, ok")
            << QStringList{QStringLiteral("-anydevice")} << uint(UnlistedProduct) << int(Result::Ok)
            << unknown << true;
    }
    void startsThatEnd() {
        QFETCH(QStringList, arguments);
        QFETCH(uint, choose);
        QFETCH(int, unknownAnswer);
        QFETCH(QString, box);
        QFETCH(bool, ready);
        TUser user;
        if (choose != 0)
            user.WhenDialog(QStringLiteral("SelectDeviceDlg"),
                            [=](QDialog* dialog) { TUser::ChooseDevice(dialog, choose); });
        user.Answer(QStringLiteral("The parameter area is blank"), Result::Ok);
        user.Answer(QStringLiteral("Unknown device!"), Result(unknownAnswer));
        user.Start(arguments);
        QVERIFY(TUser::WaitUntil(
            [&] { return user.Connected() || (user.Window() && !user.Window()->isVisible()); },
            Patience));
        QCOMPARE(user.Connected(), ready);
        QCOMPARE(user.Window()->isVisible(), ready);
        if (!box.isEmpty())
            QVERIFY(user.Box(box).has_value());
        if (ready) {
            auto* pages = user.Find<QTabWidget>(QStringLiteral("PageControlMain"));
            QVERIFY(!pages->isTabVisible(
                pages->indexOf(user.Find<QWidget>(QStringLiteral("TabSheetConfigure")))));
        }
    }

    void firmware1_8_766IsEnough() {
        TUser user;
        user.World().ChangeDevice(LegacyFirmware, [](Devsim::TDevice& device) {
            device.Firmware = {1, 8, 766};
        });
        user.Start({UseChannel(LegacyFirmware)});
        QVERIFY(TUser::WaitUntil([&] { return user.Connected(); }, Patience));
    }

    void logInWithThePassword() {
        TUser user;
        user.WhenDialog(QStringLiteral("SelectDeviceDlg"), [](QDialog* dialog) {
            TUser::ChooseDevice(dialog, UsbWithPassword);
            QCOMPARE(dialog->findChild<QWidget*>(QStringLiteral("Wiz"))
                         ->property("currentIndex")
                         .toInt(),
                     1);
            TUser::Type(dialog->findChild<QLineEdit*>(QStringLiteral("EditPassword")),
                        QStringLiteral("norvel"));
            TUser::Click(Child(dialog, "NextBtn"));
        });
        user.Start();
        QVERIFY(TUser::WaitUntil([&] { return user.Connected(); }, Patience));
        QCOMPARE(user.InfoValue(QStringLiteral("Device Serial number")),
                 QString::number(UsbWithPassword));
        QCOMPARE(user.InfoValue(QStringLiteral("Parameter Password")), QStringLiteral("Yes"));
    }

    void wrongPasswordThenResetDevice() {
        TUser user;
        LogInWithAWrongPassword(user);
        user.WhenDialog(QStringLiteral("WrongPasswordDlg"),
                        [](QDialog* dialog) { TUser::Click(Child(dialog, "BtnReset")); });
        user.Answer(QStringLiteral("This will erase all settings"), Result::Yes);
        user.Start();
        QVERIFY(TUser::WaitUntil(
            [&] { return user.Box(QStringLiteral("Device reset")).has_value(); }, Patience));
        // The device could not be read: nothing is kept to undo the reset
        // with, and Enter does not erase.
        const MessageBox::TShown question = *user.Box(QStringLiteral("This will erase all"));
        QCOMPARE(question.defaultButton, std::optional(Result::No));
        QVERIFY(question.text.contains(QStringLiteral("\rThe operation can not be undone.\r")));
        const MessageBox::TShown done = *user.Box(QStringLiteral("Device reset"));
        QCOMPARE(done.text, QStringLiteral("Device reset, please restart application."));
        QCOMPARE(done.kind, MessageBox::Kind::Confirmation);
        const Devsim::TDevice device = user.World().Device(UsbWithPassword);
        QCOMPARE(device.Area, Devsim::TAreaState::Blank);
        QVERIFY(device.Password.empty());
        QVERIFY(TUser::WaitUntil([&] { return !user.Window()->isVisible(); }));
    }

    // Try Again returns to the login page of the same device with the
    // refused password selected: the right one typed over it logs in.
    void wrongPasswordThenTryAgain() {
        TUser user;
        LogInWithAWrongPassword(user);
        QString ending;
        user.WhenDialog(QStringLiteral("WrongPasswordDlg"), [&](QDialog* dialog) {
            ending = dialog->findChild<QLabel*>(QStringLiteral("LabelCancelEnds"))->text();
            TUser::Click(Child(dialog, "BtnTryAgain"));
        });
        QString shownAgain;
        user.WhenDialog(QStringLiteral("SelectDeviceDlg"), [&](QDialog* dialog) {
            auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("EditPassword"));
            QVERIFY(TUser::WaitUntil([&] { return password->isVisible(); }, Patience));
            shownAgain = password->selectedText();
            // Typed over the selection, as a user does.
            QTest::keyClicks(password, QStringLiteral("norvel"));
            TUser::Press(password, Qt::Key_Return);
        });
        user.Start();
        QVERIFY(TUser::WaitUntil([&] { return user.Connected(); }, Patience));
        QCOMPARE(shownAgain, QStringLiteral("wrong"));
        QCOMPARE(user.DialogsShown(),
                 QStringList({QStringLiteral("SelectDeviceDlg"), QStringLiteral("WrongPasswordDlg"),
                              QStringLiteral("SelectDeviceDlg")}));
        QCOMPARE(user.InfoValue(QStringLiteral("Device Serial number")),
                 QString::number(UsbWithPassword));
        QVERIFY(ending.contains(QStringLiteral("'Cancel' ends the program.")));
        QCOMPARE(user.World().Device(UsbWithPassword).Area, Devsim::TAreaState::Document);
    }

    void wrongPasswordThenCancel() {
        TUser user;
        LogInWithAWrongPassword(user);
        user.WhenDialog(QStringLiteral("WrongPasswordDlg"),
                        [](QDialog* dialog) { TUser::Click(Child(dialog, "CancelButton")); });
        user.Start();
        QVERIFY(TUser::WaitUntil([&] { return !user.Window()->isVisible(); }, Patience));
        QVERIFY(user.DialogsShown().contains(QStringLiteral("WrongPasswordDlg")));
        QCOMPARE(user.World().Device(UsbWithPassword).Area, Devsim::TAreaState::Document);
    }

    // The chosen device goes while the probe waits for it: the driver lists
    // the devices anew and another device takes its channel number. The
    // wizard says so and stays; the user chooses again, and the program works
    // with the device chosen then, and nothing else.
    void chosenDeviceGoesDuringTheProbe() {
        TUser user;
        user.World().ChangeDevice(
            UsbBlank, [](Devsim::TDevice& device) { device.Timing[Devsim::TIME_OPEN] = 3000; });
        user.SetTimeScale(0.2);
        QString pageAfterFailure;
        user.WhenDialog(QStringLiteral("SelectDeviceDlg"), [&](QDialog* dialog) {
            // Unplugged, and the change announced, while the probe waits.
            QTimer::singleShot(50, [&user] {
                user.World().ChangeDevice(UsbBlank,
                                          [](Devsim::TDevice& device) { device.Plugged = false; });
                Platform::BroadcastDeviceChange();
            });
            TUser::ChooseDevice(dialog, UsbBlank);
            QVERIFY(TUser::WaitUntil([&] {
                return user.Box(QStringLiteral("Device communication failure")).has_value();
            }));
            pageAfterFailure = dialog->findChild<QTabWidget*>(QStringLiteral("Wiz"))
                                   ->currentWidget()
                                   ->objectName();
            // The list shows the devices as they are now, the first selected;
            // the user takes it with Enter.
            QVERIFY(
                TUser::WaitUntil([&] { return TUser::DeviceRow(dialog, UsbBlank) == nullptr; }));
            QWidget* focus = QApplication::focusWidget();
            TUser::Press(focus ? focus : dialog, Qt::Key_Return);
        });
        user.Start();
        QVERIFY(TUser::WaitUntil([&] { return user.Connected(); }, Patience));
        QCOMPARE(pageAfterFailure, QStringLiteral("DeviceSheet"));
        QCOMPARE(user.InfoValue(QStringLiteral("Device Serial number")),
                 QString::number(UsbNoPassword));
        // The probe's failure is not a removal of the device that the
        // program now works with.
        QCoreApplication::sendPostedEvents();
        QVERIFY(!user.Box(QStringLiteral("The device was removed")).has_value());
        QVERIFY(user.Window()->isVisible());
    }

    // While the LEDs of the chosen device flash, the window keeps working and
    // another device goes: the list follows once the flashing is over, and
    // the flashing channel is never pulled from under it.
    void deviceGoesWhileTheLedsFlash() {
        TUser user;
        user.SetProgramTimeFactor(10);
        std::size_t flashes = 0;
        user.WhenDialog(QStringLiteral("SelectDeviceDlg"), [&](QDialog* dialog) {
            QVERIFY(TUser::WaitUntil([&] { return TUser::DeviceRow(dialog, UsbBlank); }));
            auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("DeviceList"));
            QTreeWidgetItem* row = TUser::DeviceRow(dialog, UsbNoPassword);
            TUser::ClickRow(list, row);
            // The right click, as the system reports it.
            const QPoint at = list->visualItemRect(row).center();
            QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at,
                                         list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &rightClick);
            auto* menu = dialog->findChild<QMenu*>(QStringLiteral("PopupMenu1"));
            QVERIFY(TUser::WaitUntil([&] { return menu->isVisible(); }));
            QTimer::singleShot(0, [&user] {
                user.World().ChangeDevice(UsbBlank,
                                          [](Devsim::TDevice& device) { device.Plugged = false; });
                Platform::BroadcastDeviceChange();
            });
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                              menu->actionGeometry(menu->actions().first()).center());
            flashes = user.World().Device(UsbNoPassword).Flashes.size();
            QVERIFY(
                TUser::WaitUntil([&] { return TUser::DeviceRow(dialog, UsbBlank) == nullptr; }));
            TUser::ChooseDevice(dialog, UsbNoPassword);
        });
        user.Start();
        QVERIFY(TUser::WaitUntil([&] { return user.Connected(); }, Patience));
        // Five times on and off.
        QCOMPARE(flashes, std::size_t(10));
    }

    // Another device goes while the chosen one is probed: the chosen device
    // keeps its row, and the program works with it, not with whatever now
    // has its channel number.
    void otherDeviceGoesDuringTheProbe() {
        TUser user;
        user.World().ChangeDevice(
            UsbBlank, [](Devsim::TDevice& device) { device.Timing[Devsim::TIME_OPEN] = 3000; });
        user.SetTimeScale(0.2);
        user.WhenDialog(QStringLiteral("SelectDeviceDlg"), [&](QDialog* dialog) {
            QTimer::singleShot(50, [&user] {
                user.World().ChangeDevice(UsbWithPassword,
                                          [](Devsim::TDevice& device) { device.Plugged = false; });
                Platform::BroadcastDeviceChange();
            });
            TUser::ChooseDevice(dialog, UsbBlank);
        });
        user.Start();
        QVERIFY(TUser::WaitUntil([&] { return user.Connected(); }, Patience));
        QCOMPARE(user.InfoValue(QStringLiteral("Device Serial number")), QString::number(UsbBlank));
        // The blank device's parameter area was what the program read.
        QVERIFY(user.Box(QStringLiteral("The parameter area is blank")).has_value());
        QVERIFY(!user.Box(QStringLiteral("Device communication failure")).has_value());
    }

    // On the login page another device goes, and the driver gives the chosen
    // device another channel number: "&Finish" still takes the chosen device.
    void otherDeviceGoesOnTheLoginPage() {
        TUser user;
        user.WhenDialog(QStringLiteral("SelectDeviceDlg"), [&](QDialog* dialog) {
            TUser::ChooseDevice(dialog, UsbWithPassword);
            auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("EditPassword"));
            QVERIFY(TUser::WaitUntil([&] { return password->isVisible(); }, Patience));
            const int channelBefore =
                TUser::DeviceRow(dialog, UsbWithPassword)->data(0, Qt::UserRole).toInt();
            user.World().ChangeDevice(UsbNoPassword,
                                      [](Devsim::TDevice& device) { device.Plugged = false; });
            Platform::BroadcastDeviceChange();
            QVERIFY(TUser::WaitUntil([&] {
                QTreeWidgetItem* row = TUser::DeviceRow(dialog, UsbWithPassword);
                return row && row->data(0, Qt::UserRole).toInt() != channelBefore;
            }));
            TUser::Type(password, QStringLiteral("norvel"));
            TUser::Click(Child(dialog, "NextBtn"));
        });
        user.Start();
        QVERIFY(TUser::WaitUntil([&] { return user.Connected(); }, Patience));
        QCOMPARE(user.InfoValue(QStringLiteral("Device Serial number")),
                 QString::number(UsbWithPassword));
        QVERIFY(!user.Box(QStringLiteral("Device communication failure")).has_value());
    }

    // Search Remote Devices from the login page goes back to the device
    // page, and the wizard's buttons and captions are the device page's.
    void searchFromTheLoginPage() {
        TUser user;
        QStringList seen;
        user.WhenDialog(QStringLiteral("SelectDeviceDlg"), [&](QDialog* dialog) {
            TUser::ChooseDevice(dialog, UsbWithPassword);
            auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("EditPassword"));
            QVERIFY(TUser::WaitUntil([&] { return password->isVisible(); }, Patience));
            TUser::Click(Child(dialog, "Button1"));
            QVERIFY(TUser::WaitUntil([&] { return !password->isVisible(); }, Patience));
            auto* next = dialog->findChild<QPushButton*>(QStringLiteral("NextBtn"));
            seen << next->text()
                 << (Child(dialog, "BackBtn")->isEnabled() ? QStringLiteral("Back enabled")
                                                           : QStringLiteral("Back disabled"))
                 << (Child(dialog, "WelcomeLabel")->isVisible() ? QStringLiteral("welcome shown")
                                                                : QStringLiteral("welcome hidden"));
            dialog->reject();
        });
        user.Start();
        QVERIFY(TUser::WaitUntil([&] { return !user.Window()->isVisible(); }, Patience));
        QCOMPARE(seen, QStringList({QStringLiteral("&Next >"), QStringLiteral("Back disabled"),
                                    QStringLiteral("welcome shown")}));
    }

    // Enter in the host name field searches for that host; it does not take
    // the selected device.
    void enterInTheHostNameSearches() {
        TUser user;
        QString searched;
        bool stillChoosing = false;
        user.WhenDialog(QStringLiteral("SelectDeviceDlg"), [&](QDialog* dialog) {
            QVERIFY(TUser::WaitUntil([&] { return TUser::DeviceRow(dialog, UsbNoPassword); }));
            TUser::ClickRow(dialog->findChild<QTreeWidget*>(QStringLiteral("DeviceList")),
                            TUser::DeviceRow(dialog, UsbNoPassword));
            auto* host = dialog->findChild<QLineEdit*>(QStringLiteral("EditHostname"));
            TUser::Type(host, QStringLiteral("localhost"));
            TUser::Press(host, Qt::Key_Return);
            QVERIFY(TUser::WaitUntil([&] { return host->text() != QLatin1String("localhost"); }));
            searched = host->text();
            stillChoosing = dialog->isVisible();
            dialog->reject();
        });
        user.Start();
        QVERIFY(TUser::WaitUntil([&] { return !user.Window()->isVisible(); }, Patience));
        QCOMPARE(searched, QStringLiteral("localhost 127.0.0.1"));
        QVERIFY(stillChoosing);
        QVERIFY(!user.Connected());
    }

    // A close asked while the device opens ends the program once the open
    // is over, whatever it answered: that a password is needed, or nothing
    // within the program's wait.
    void closingWhileTheDeviceOpens_data() {
        QTest::addColumn<bool>("windowManager");
        QTest::addColumn<int>("openMs");
        QTest::newRow("Cancel, the device answers") << false << 4000;
        QTest::newRow("window manager, the device answers") << true << 4000;
        QTest::newRow("window manager, the wait runs out") << true << 9000;
    }
    void closingWhileTheDeviceOpens() {
        QFETCH(bool, windowManager);
        QFETCH(int, openMs);
        TUser user;
        user.World().ChangeDevice(UsbWithPassword, [openMs](Devsim::TDevice& device) {
            device.Timing[Devsim::TIME_OPEN] = openMs;
        });
        user.SetTimeScale(0.1);
        user.SetProgramTimeFactor(10);
        user.WhenTrue([&] { return user.StatusText(1) == QStringLiteral("Opening device..."); },
                      [&] {
                          if (windowManager)
                              TUser::CloseFromWindowManager(user.Window());
                          else
                              TUser::Click(user.Find<QWidget>(QStringLiteral("CancelBtn")));
                      });
        user.Start({UseChannel(UsbWithPassword)});
        QVERIFY(TUser::WaitUntil([&] { return !user.Window()->isVisible(); }, Patience));
        // The open answered that a password is needed; the user has gone.
        QVERIFY(!user.DialogsShown().contains(QStringLiteral("WrongPasswordDlg")));
        QCOMPARE(user.World().Device(UsbWithPassword).Area, Devsim::TAreaState::Document);
    }

    // A device too slow for the program's waits: the step that waited says
    // it failed, with the time-out's code, and nothing that was not read from
    // the device is offered for writing.
    void slowDeviceIsNeverTakenForAnswered_data() {
        QTest::addColumn<int>("time");
        QTest::addColumn<QString>("failure");
        QTest::newRow("open") << int(Devsim::TIME_OPEN)
                              << QStringLiteral("Failed to connect to Norvel Remote "
                                                "Interface.\rError code 00000102\r");
        QTest::newRow("read") << int(Devsim::TIME_READ)
                              << QStringLiteral("Failed to read data from Norvel Remote "
                                                "Interface.\rError code 00000102\r");
    }
    void slowDeviceIsNeverTakenForAnswered() {
        QFETCH(int, time);
        QFETCH(QString, failure);
        TUser user;
        const std::string before = StoredDocument(user, UsbNoPassword);
        // Program time and the world's run 50 times faster than real time:
        // a 5 s wait takes 0.1 s, a 20 s device step 0.4 s.
        user.SetProgramTimeFactor(50);
        user.SetTimeScale(0.02);
        user.World().ChangeDevice(UsbNoPassword, [time](Devsim::TDevice& device) {
            device.Timing[size_t(time)] = 20000;
        });
        user.Answer(QStringLiteral("Device settings have been changed"), Result::Yes);
        user.Start({UseChannel(UsbNoPassword)});
        QVERIFY(TUser::WaitUntil([&] { return user.Box(QStringLiteral("Error code")).has_value(); },
                                 Patience));
        QVERIFY(user.Box(failure).has_value());
        // The window stays, without the device's settings; an edit and OK
        // close it without writing anything.
        QVERIFY(user.Window()->isVisible());
        QVERIFY(user.InfoValue(QStringLiteral("Device Serial number")).isEmpty());
        user.ShowPage(QStringLiteral("TabSheetNetwork"));
        TUser::Type(user.Find<QLineEdit>(QStringLiteral("EditDeviceName")),
                    QStringLiteral("Bench 7"));
        QVERIFY(TUser::WaitUntil(
            [&] { return user.Find<QWidget>(QStringLiteral("ButtonOK"))->isEnabled(); }));
        TUser::Click(user.Find<QWidget>(QStringLiteral("ButtonOK")));
        QVERIFY(TUser::WaitUntil([&] { return !user.Window()->isVisible(); }));
        QVERIFY(!user.Box(QStringLiteral("Device settings have been changed")).has_value());
        QVERIFY(!user.Box(QStringLiteral("successfully updated")).has_value());
        // The window's session is released: nothing can be written later.
        QCOMPARE(StoredDocument(user, UsbNoPassword), before);
    }

    // Next, Enter and double-clicks while the probe waits for the device do
    // not start another probe.
    void nextIsIgnoredWhileTheProbeRuns() {
        TUser user;
        user.World().ChangeDevice(UsbNoPassword, [](Devsim::TDevice& device) {
            device.Timing[Devsim::TIME_OPEN] = 2000;
        });
        user.SetTimeScale(0.2);
        user.WhenDialog(QStringLiteral("SelectDeviceDlg"), [](QDialog* dialog) {
            auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("DeviceList"));
            QTimer::singleShot(20, dialog, [dialog, list] {
                for (int press = 0; press < 5; ++press) {
                    TUser::Click(Child(dialog, "NextBtn"));
                    TUser::Press(list, Qt::Key_Return);
                    QTreeWidgetItem* row = TUser::DeviceRow(dialog, UsbNoPassword);
                    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                                       list->visualItemRect(row).center());
                }
            });
            TUser::ChooseDevice(dialog, UsbNoPassword);
        });
        user.Start({QStringLiteral("-debug")});
        QVERIFY(TUser::WaitUntil([&] { return user.Connected(); }, Patience));
        const QStringList probes = user.Trace().filter(QStringLiteral("Driver Name:"));
        QCOMPARE(probes.size(), 1);
    }

    // Another process of the user asks for a factory reset while the user
    // applies settings: the question comes once the write is over, and Enter
    // alone does not confirm it.
    void factoryResetRequestFromAnotherProcess() {
        TUser user;
        // The write takes long enough to send the request meanwhile.
        user.World().ChangeDevice(UsbNoPassword, [](Devsim::TDevice& device) {
            device.Timing[Devsim::TIME_WRITE] = 2000;
        });
        user.SetTimeScale(0.1);
        const QString name = QStringLiteral("journey-factory-reset");
        Platform::TWindowMessageServer server(
            name, {WM_FACTORY_RESET}, [](quint32 message) { Platform::PostToMainWindow(message); });
        QVERIFY(server.IsListening());
        user.WhenDialog(QStringLiteral("SelectDeviceDlg"), [&](QDialog* dialog) {
            // Before a device session exists the request is refused.
            QVERIFY(Platform::SendWindowMessage(name, WM_FACTORY_RESET));
            QTest::qWait(50);
            TUser::ChooseDevice(dialog, UsbNoPassword);
        });
        user.Answer(QStringLiteral("This will erase all settings"), Result::No);
        user.Start();
        QVERIFY(TUser::WaitUntil([&] { return user.Connected(); }, Patience));
        QVERIFY(!user.Box(QStringLiteral("This will erase all settings")).has_value());

        user.ShowPage(QStringLiteral("TabSheetNetwork"));
        TUser::Type(user.Find<QLineEdit>(QStringLiteral("EditDeviceName")),
                    QStringLiteral("Bench 7"));
        user.WhenTrue([&] { return user.StatusText(1) == QStringLiteral("Writing parameters..."); },
                      [&] { QVERIFY(Platform::SendWindowMessage(name, WM_FACTORY_RESET)); });
        QVERIFY(TUser::WaitUntil(
            [&] { return user.Find<QWidget>(QStringLiteral("ApplyBtn"))->isEnabled(); }));
        TUser::Click(user.Find<QWidget>(QStringLiteral("ApplyBtn")));
        QVERIFY(TUser::WaitUntil(
            [&] { return user.Box(QStringLiteral("This will erase all settings")).has_value(); },
            Patience));
        const MessageBox::TShown question =
            *user.Box(QStringLiteral("This will erase all settings"));
        QCOMPARE(question.defaultButton, std::optional(Result::No));
        // Asked after the write was done, which went through.
        QVERIFY(QString::fromStdString(StoredDocument(user, UsbNoPassword))
                    .contains(QStringLiteral("device_name=\"Bench 7\"")));
        QCOMPARE(user.World().Device(UsbNoPassword).Area, Devsim::TAreaState::Document);
    }
};

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    TestJourneysConnect test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_journeys_connect.moc"
