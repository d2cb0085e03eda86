/*
 * Feeds signal readings into a box filter that averages the last few of them and gives the average
 * as a percentage of a band. Each row sets up a new filter with window, upper and lower limit,
 * adds its samples in order and then reads average and percent, so no state passes between rows.
 * Zeros are skipped, the average is held inside the band, and the percentage is taken from that
 * average.
 */
#include "status/rssi_box_filter.h"

#include <QList>
#include <QTest>

class TestRSSIBoxFilter : public QObject {
    Q_OBJECT

private slots:
    void averageAndPercent_data() {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("maxValue");
        QTest::addColumn<int>("minValue");
        QTest::addColumn<QList<int>>("samples");
        QTest::addColumn<int>("average");
        QTest::addColumn<int>("percent");

        // The browser's filter: one reading, band -90 to -35.
        QTest::newRow("no reading yet") << 1 << -35 << -90 << QList<int>{} << -90 << 0;
        // (-60 + 90) / 55 is 54.5 percent, rounded to 55.
        QTest::newRow("in the band") << 1 << -35 << -90 << QList<int>{-60} << -60 << 55;
        QTest::newRow("zero is no reading") << 1 << -35 << -90 << QList<int>{-60, 0} << -60 << 55;
        QTest::newRow("only zeros") << 1 << -35 << -90 << QList<int>{0, 0} << -90 << 0;
        QTest::newRow("below the band") << 1 << -35 << -90 << QList<int>{-60, -95} << -90 << 0;
        QTest::newRow("above the band") << 1 << -35 << -90 << QList<int>{-60, -20} << -35 << 100;

        // -181 / 3 truncates toward zero to -60; rounding down would give -61.
        QTest::newRow("truncated mean")
            << 5 << -35 << -90 << QList<int>{-50, -60, -71} << -60 << 55;
        // The sixth reading overwrites -40: -280 / 5, not -320 / 6.
        QTest::newRow("oldest drops out")
            << 5 << -35 << -90 << QList<int>{-40, -50, -50, -50, -50, -80} << -56 << 62;
        // Only the last two readings are left: (-70 - 80) / 2 is -75, and 15 / 55 gives 27
        // percent.
        QTest::newRow("ring wraps twice")
            << 2 << -35 << -90 << QList<int>{-40, -50, -60, -70, -80} << -75 << 27;
        // A zero takes no slot, so -40 still counts.
        QTest::newRow("zero keeps the window")
            << 2 << -35 << -90 << QList<int>{-40, 0, -60} << -50 << 73;
        // The sum of -384 and the band's width of 255 both lie outside a signed byte, so the
        // filter must calculate in a wider type.
        QTest::newRow("full 8-bit range")
            << 3 << 127 << -128 << QList<int>{-128, -128, -128} << -128 << 0;
        // A window of 0 works like a window of 1: only -70 counts, and 20 / 55 gives 36 percent.
        QTest::newRow("window below one") << 0 << -35 << -90 << QList<int>{-60, -70} << -70 << 36;

        // Exact halves go to the even neighbour: 12.5 and 37.5 of a band of 8.
        QTest::newRow("half down to even") << 1 << -90 << -98 << QList<int>{-97} << -97 << 12;
        QTest::newRow("half up to even") << 1 << -90 << -98 << QList<int>{-95} << -95 << 38;
        // 23 / 40 * 100 is 57.5 exactly, though binary floating point gives
        // 57.49999...
        QTest::newRow("half not lost to binary fractions")
            << 1 << -50 << -90 << QList<int>{-67} << -67 << 58;
    }
    void averageAndPercent() {
        QFETCH(int, window);
        QFETCH(int, maxValue);
        QFETCH(int, minValue);
        QFETCH(QList<int>, samples);

        TRSSIBoxFilter filter(window, maxValue, minValue);
        // Samples in the table must lie between -128 and 127, or this cast changes them.
        for (const int sample : samples)
            filter.AddSample(static_cast<std::int8_t>(sample));
        // The cast is needed because QTEST wants the same type as the column, which is int.
        QTEST(int(filter.GetAverage()), "average");
        QTEST(filter.GetPercent(), "percent");
    }
};

QTEST_GUILESS_MAIN(TestRSSIBoxFilter)
#include "test_rssi_box_filter.moc"
