// Each network's signal over the scans of a browser window, without the
// window: gaps where a scan did not hear a network, the bound on the scans
// kept, what a screen reader is told and what Copy Data copies.

#include "netbrowse/scan_signal_history.h"

#include <QTest>

namespace {

// Scans separated by "|", each a list of "NAME:DBM" heard in it; "NAME:0" is
// heard without a reading.
TScanSignalHistory Play(const QString& script) {
    TScanSignalHistory history;
    // Empty parts are kept here, so a stretch without names between two bars still begins a scan:
    // "a:-60 | | a:-61" plays three scans. An empty script begins one.
    for (const QString& scan : script.split(QLatin1Char('|'))) {
        history.BeginScan();
        // Dropping empty parts takes care of the spaces around the bars. Without it such a part
        // would have no colon and parts[1] below would be out of range.
        for (const QString& heard : scan.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList parts = heard.split(QLatin1Char(':'));
            // toInt also gives 0 for text that is not a number, so a mistyped reading plays as
            // heard without one.
            const int dbm = parts[1].toInt();
            history.Heard(parts[0], dbm == 0 ? std::nullopt : std::optional<int>(dbm));
        }
    }
    return history;
}

// The readings as text, "-" for a scan without one.
QString Text(const QList<std::optional<int>>& readings) {
    // One cell for each scan in the order given; an empty list gives empty text, not "-".
    QStringList cells;
    for (const std::optional<int>& signal : readings)
        cells << (signal ? QString::number(*signal) : QStringLiteral("-"));
    return cells.join(QLatin1Char(' '));
}

} // namespace

class TestScanSignalHistory : public QObject {
    Q_OBJECT

private slots:
    void readingsPerScan_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("alpha");
        QTest::addColumn<QString>("beta");
        QTest::newRow("heard every time") << "a:-60 b:-70 | a:-61 b:-71"
                                          << "-60 -61"
                                          << "-70 -71";
        // The gap keeps its place in the list, so -72 stays third and equal positions in the two
        // lists mean the same scan.
        QTest::newRow("missed in one scan") << "a:-60 b:-70 | a:-58 | a:-59 b:-72"
                                            << "-60 -58 -59"
                                            << "-70 - -72";
        // A network first heard in the third scan gets gaps for the two before it, which keeps its
        // list as long as that of the others.
        QTest::newRow("first heard later") << "a:-60 | a:-60 | a:-60 b:-80"
                                           << "-60 -60 -60"
                                           << "- - -80";
        // Heard without a reading leaves the same gap as not being heard: Signals does not tell
        // the two apart.
        QTest::newRow("heard without a reading") << "a:-60 | a:0 | a:-62"
                                                 << "-60 - -62"
                                                 << "- - -";
        QTest::newRow("a scan that heard nothing") << "a:-60 | | a:-61"
                                                   << "-60 - -61"
                                                   << "- - -";
        QTest::newRow("heard twice in a scan: the later reading") << "a:-60 a:-50 | a:-55"
                                                                  << "-50 -55"
                                                                  << "- -";
        // With scans kept, an unheard network gives one gap for each of them rather than an empty
        // list.
        QTest::newRow("not heard since the start") << "b:-70 | b:-70"
                                                   << "- -"
                                                   << "-70 -70";
    }
    void readingsPerScan() {
        QFETCH(QString, script);
        const TScanSignalHistory history = Play(script);
        // One scan more than there are bars, because Play keeps the empty parts when it splits the
        // script.
        QCOMPARE(history.ScanCount(), int(script.count(QLatin1Char('|')) + 1));
        QTEST(Text(history.Signals(QStringLiteral("a"))), "alpha");
        QTEST(Text(history.Signals(QStringLiteral("b"))), "beta");
    }

    void keepsTheLastScans() {
        TScanSignalHistory history;
        // Before any scan there is nothing to line up with, so the list is empty instead of full
        // of gaps.
        QCOMPARE(history.ScanCount(), 0);
        QVERIFY(history.Signals(QStringLiteral("a")).isEmpty());
        // A network heard before the first scan began opens one.
        history.Heard(QStringLiteral("a"), -40);
        QCOMPARE(history.ScanCount(), 1);
        // The Heard above opened scan 1, so counting goes on from 2. The run ends five scans past
        // the bound, which pushes out scans 1 to 5.
        for (int scan = 2; scan <= TScanSignalHistory::MaxScans + 5; ++scan) {
            history.BeginScan();
            // The reading carries the number of its scan, -46 for scan 6, so the first and last
            // readings below show which scans were kept.
            history.Heard(QStringLiteral("a"), -40 - scan);
            if (scan == 3)
                history.Heard(QStringLiteral("gone"), -70);
        }
        const QList<std::optional<int>> readings = history.Signals(QStringLiteral("a"));
        QCOMPARE(readings.size(), TScanSignalHistory::MaxScans);
        // Scans 1 to 5 are gone, and with them scan 3, the one that heard "gone".
        QCOMPARE(readings.first(), std::optional<int>(-40 - 6));
        QCOMPARE(readings.last(), std::optional<int>(-40 - TScanSignalHistory::MaxScans - 5));
        // Heard only in a scan no longer kept: gaps throughout.
        QCOMPARE(history.Signals(QStringLiteral("gone")),
                 QList<std::optional<int>>(TScanSignalHistory::MaxScans));
    }

    void summary_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("summary");
        QTest::newRow("no scan") << ""
                                 << "No scan yet.";
        // The range runs from the weakest to the strongest reading, wherever they fall: here the
        // last one, -57, is neither end.
        QTest::newRow("heard") << "a:-60 | a:-52 | a:-57"
                               << "Last scan -57 dBm. Over 3 scans: -60 to -52 dBm.";
        // The scan that heard nothing and the one that heard "a" without a reading both count
        // towards the 2.
        QTest::newRow("missed") << "a:-60 | | a:0 | a:-57"
                                << "Last scan -57 dBm. Over 4 scans: -60 to -57 dBm, no reading "
                                   "in 2.";
        // The single reading is both ends of the range, hence -60 to -60, and readings of "b" do
        // not enter it.
        QTest::newRow("none in the last scan") << "a:-60 | b:-50"
                                               << "No reading in the last scan. Over 2 scans: -60 "
                                                  "to -60 dBm, no reading in 1.";
        QTest::newRow("never") << "b:-60 | b:-50"
                               << "No reading in 2 scans.";
    }
    void summary() {
        QFETCH(QString, script);
        // Play would begin a scan even for an empty script, so the "no scan" row needs a history
        // made directly.
        const TScanSignalHistory history = script.isEmpty() ? TScanSignalHistory() : Play(script);
        QTEST(history.Summary(QStringLiteral("a")), "summary");
    }

    // A row for each scan kept: the time it began and the reading; empty
    // cells for what is not known. The times go with their scans.
    void copiedScans() {
        const QString header = QStringLiteral("Time\tSignal (dBm)\n");
        QCOMPARE(TScanSignalHistory().CopyText(QStringLiteral("a")), header);
        TScanSignalHistory history;
        // Heard opens a scan of its own here, and since no time was given its row starts with an
        // empty cell.
        history.Heard(QStringLiteral("a"), -50); // before the first scan began
        const QDateTime start(QDate(2024, 3, 9), QTime(10, 15, 0));
        history.BeginScan(start);
        history.Heard(QStringLiteral("a"), -61);
        history.BeginScan(start.addSecs(10)); // not heard
        history.BeginScan(start.addSecs(20));
        history.Heard(QStringLiteral("a"), std::nullopt);
        history.BeginScan(start.addSecs(30));
        history.Heard(QStringLiteral("a"), -58);
        QCOMPARE(history.CopyText(QStringLiteral("a")),
                 header + QStringLiteral("\t-50\n"
                                         "2024-03-09 10:15:00\t-61\n"
                                         "2024-03-09 10:15:10\t\n"
                                         "2024-03-09 10:15:20\t\n"
                                         "2024-03-09 10:15:30\t-58\n"));
        // Six line ends are the header and five scans: a network that was never heard still gets a
        // row for each scan.
        QCOMPARE(history.CopyText(QStringLiteral("never heard")).count(QLatin1Char('\n')), 6);

        // One scan fewer than the bound, so the scan begun at 30 seconds, with its -58, is left as
        // the oldest one kept.
        for (int scan = 1; scan < TScanSignalHistory::MaxScans; ++scan)
            history.BeginScan(start.addSecs(30 + scan));
        // Skipping empty parts drops what follows the final line end. Rows without a reading stay,
        // as they still hold a time and a tab.
        const QStringList rows =
            history.CopyText(QStringLiteral("a")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), TScanSignalHistory::MaxScans + 1);
        QCOMPARE(rows[1], QStringLiteral("2024-03-09 10:15:30\t-58"));
        // 10:16:29 is 89 seconds after the start, 30 plus the last scan number, 59. This text
        // therefore holds only while MaxScans is 60.
        QCOMPARE(rows.last(), QStringLiteral("2024-03-09 10:16:29\t"));
    }
};

QTEST_GUILESS_MAIN(TestScanSignalHistory)
#include "test_scan_signal_history.moc"
