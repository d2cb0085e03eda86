// Journeys of a user who watches a ready device: the information list, the
// live status with its connection test, a link that is down, and the
// device's removal, through the real window. Program time runs ten times
// faster here, the window's timers with it.

#include "app/application.h"
#include "app/devsim_case.h"
#include "app/run_application.h"
#include "journeys/user.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

using MessageBox::Result;

namespace {

constexpr std::uint32_t UsbCorvanePlus = 10001;
constexpr std::uint32_t NetworkTessel = 10005; // hardware type 70

QStringList Settings(const TUser& user) {
    QStringList settings;
    auto* list = user.Find<QTreeWidget>(QStringLiteral("ListViewConfigInfo"));
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        settings << list->topLevelItem(row)->text(0);
    return settings;
}

QString Text(const TUser& user, const char* name) {
    if (auto* label = user.Find<QLabel>(QLatin1String(name)))
        return label->text();
    if (auto* edit = user.Find<QLineEdit>(QLatin1String(name)))
        return edit->text();
    return QString();
}

} // namespace

class TestJourneysStatus : public QObject {
    Q_OBJECT

    // The device on its channel, without the wizard.
    static bool Start(TUser& user, const QStringList& arguments) {
        user.SetProgramTimeFactor(10);
        user.Start(arguments);
        return TUser::WaitUntil([&] { return user.Connected(); });
    }

private slots:
    void informationListOfAWirelessDevice() {
        TUser user;
        QVERIFY(Start(user, {UseChannel(UsbCorvanePlus)}));
        const QStringList settings = Settings(user);
        QCOMPARE(settings.first(), QStringLiteral("Device EAN"));
        QVERIFY(settings.contains(QStringLiteral("Config Version")));
        QVERIFY(!settings.contains(QStringLiteral("RoundtripTime")));
        QVERIFY(!settings.contains(QStringLiteral("Network IP"))); // DHCP
        QCOMPARE(user.InfoValue(QStringLiteral("Device EAN")), QStringLiteral("20-55510-00104-5"));
        QCOMPARE(user.InfoValue(QStringLiteral("Device Serial number")), QStringLiteral("10001"));
        QCOMPARE(user.InfoValue(QStringLiteral("Firmware Version")), QStringLiteral("3.4.210"));
        QCOMPARE(user.InfoValue(QStringLiteral("SSID")), QStringLiteral("NorvelLab"));
        QCOMPARE(user.InfoValue(QStringLiteral("Encryption")),
                 QStringLiteral("WPA2-PSK (G-AES | AES)"));
        QCOMPARE(user.InfoValue(QStringLiteral("Network Setting")), QStringLiteral("DHCP"));
        QCOMPARE(user.InfoValue(QStringLiteral("Mac Address")).toUpper(),
                 QStringLiteral("00:0C:6E:10:00:01"));
        QCOMPARE(user.InfoValue(QStringLiteral("Parameter Password")), QStringLiteral("No"));
        // The Status page's current settings come from the list.
        QCOMPARE(Text(user, "FPConnectEdit"), QStringLiteral("NorvelLab"));
        QCOMPARE(Text(user, "FPencryptionEdit"), QStringLiteral("WPA2-PSK (G-AES | AES)"));
    }

    // The list's columns keep their widths: a value they cut shows whole
    // under the mouse, one that fits has no tooltip.
    void cutValuesShowWholeUnderTheMouse() {
        TUser user;
        QVERIFY(Start(user, {UseChannel(UsbCorvanePlus)}));
        user.ShowPage(QStringLiteral("TabSheetInfo"));
        auto* list = user.Find<QTreeWidget>(QStringLiteral("ListViewConfigInfo"));
        const auto tooltipOver = [list](const QString& setting) {
            const QList<QTreeWidgetItem*> rows = list->findItems(setting, Qt::MatchExactly, 0);
            if (rows.isEmpty())
                return QStringLiteral("(no row)");
            const QPoint at = list->visualItemRect(rows.first()).topLeft() +
                              QPoint(list->columnViewportPosition(1) + 4, 4);
            QHelpEvent hover(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &hover);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        // One that fits first: a tooltip once shown takes a while to go.
        QCOMPARE(tooltipOver(QStringLiteral("Device Serial number")), QString());
        QCOMPARE(tooltipOver(QStringLiteral("Encryption")),
                 QStringLiteral("WPA2-PSK (G-AES | AES)"));
    }

    void debugRowsAndNetworkKind() {
        TUser user;
        QVERIFY(Start(user, {QStringLiteral("-debug"), UseChannel(NetworkTessel, true)}));
        const QStringList settings = Settings(user);
        QCOMPARE(settings.mid(0, 3), (QStringList{"Device HWtype", "Profile name", "Device EAN"}));
        QCOMPARE(user.InfoValue(QStringLiteral("Device HWtype")), QStringLiteral("5"));
        QVERIFY(settings.contains(QStringLiteral("RoundtripTime")));
        for (const char* absent :
             {"Config Version", "SSID", "Using Channel", "Link Adaption", "Encryption"})
            QVERIFY2(!settings.contains(QLatin1String(absent)), absent);
    }

    // The live ticks show the link; the first reconnect tick starts the
    // connection test once, and then round-trip times come.
    void liveTicksShowTheLink() {
        TUser user;
        QVERIFY(Start(user, {UseChannel(UsbCorvanePlus)}));
        QVERIFY(user.Find<QTimer>(QStringLiteral("TimerLiveInfo"))->isActive());
        QVERIFY(TUser::WaitUntil(
            [&] { return Text(user, "StaticConnStatus") == QLatin1String("Connected"); }));
        QCOMPARE(user.StatusText(0), QStringLiteral(" Connected"));
        QVERIFY(Text(user, "EditConnSpeed").endsWith(QStringLiteral(" Mbit/s")));
        QCOMPARE(user.InfoValue(QStringLiteral("Using Channel")), QStringLiteral("6"));
        QCOMPARE(Text(user, "FPchannelEdit"), QStringLiteral("6"));
        QCOMPARE(user.InfoValue(QStringLiteral("Device IP Address")),
                 QStringLiteral("192.168.1.21"));
        QCOMPARE(user.InfoValue(QStringLiteral("Device Uses DHCP")), QStringLiteral("Yes"));
        QVERIFY(Text(user, "SignalStLabel2").endsWith(QStringLiteral(" dBm")));
        QVERIFY(user.Find<QProgressBar>(QStringLiteral("ProgressBarSigStrength"))->value() > -80);
        // 7000 ms of program time between connection tests from now on.
        QVERIFY(TUser::WaitUntil([&] {
            return user.Find<QTimer>(QStringLiteral("TimerReconnect"))->interval() == 700;
        }));
        QVERIFY(TUser::WaitUntil([&] {
            return Text(user, "StaticTextRoundtripTime").endsWith(QStringLiteral("(max/min)"));
        }));
    }

    void linkDownShowsDashes() {
        TUser user;
        user.World().ChangeDevice(UsbCorvanePlus,
                                  [](Devsim::TDevice& device) { device.LinkOverride = 4; });
        QVERIFY(Start(user, {UseChannel(UsbCorvanePlus)}));
        QVERIFY(TUser::WaitUntil(
            [&] { return Text(user, "StaticConnStatus") == QLatin1String("Not connected"); }));
        QCOMPARE(Text(user, "EditConnSpeed"), QStringLiteral("-"));
    }

    // The device goes: the program says it must end, and offers to start
    // again. The answers in this order: the restart request stays once made.
    void removalEndsTheProgram_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("restart");
        QTest::newRow("no") << int(Result::No) << false;
        QTest::newRow("yes") << int(Result::Yes) << true;
    }
    void removalEndsTheProgram() {
        QFETCH(int, answer);
        QFETCH(bool, restart);
        TUser user;
        user.Answer(QStringLiteral("The device was removed"), Result(answer));
        QVERIFY(Start(user, {UseChannel(UsbCorvanePlus)}));
        user.World().ChangeDevice(UsbCorvanePlus,
                                  [](Devsim::TDevice& device) { device.Plugged = false; });
        // The next live tick meets the removal; the worker reports it once.
        QVERIFY(TUser::WaitUntil([&] { return !user.Window()->isVisible(); }));
        int questions = 0;
        for (const auto& box : user.Boxes())
            questions += box.text.startsWith(
                QStringLiteral("The device was removed. The program will now terminate."));
        QCOMPARE(questions, 1);
        QCOMPARE(RestartAfterExitRequested(), restart);
    }
};

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    TestJourneysStatus test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_journeys_status.moc"
