// build/bin/link-quality-benchmark: what the link quality plot costs a live
// tick. The plot is filled with some minutes of ticks (a drifting signal with
// dropouts, round trips with spikes, state changes; ten minutes unless told),
// then each further tick is timed: adding the sample and repainting the whole
// plot into an image, offscreen, in the span asked for. Prints the median and
// the worst tick against the 0.5 ms budget, in wall-clock time and in the CPU
// time of the thread that paints (on a busy machine the wall-clock worst also
// holds the time other processes ran).
//
//   link-quality-benchmark [TICKS] [WIDTHxHEIGHT] [10min|1h|session] [FILL_MINUTES]

#include "status/link_quality_plot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

namespace {

constexpr std::int64_t TickMs = 1200;
constexpr double BudgetMs = 0.5;

// A link that a walk around a yard gives: the signal drifts and drops out now
// and then, the round trip has retransmission spikes, and the link is lost
// and found again every few minutes.
class TScriptedLink {
public:
    TLinkSample Next() {
        const std::int64_t n = FTick++;
        TLinkSample sample;
        sample.TimeMs = n * TickMs;
        const bool lost = n % 200 >= 185; // 18 s without a link every 4 minutes
        sample.State = lost ? (n % 200 < 190 ? 4 : 6) : 10;
        if (!lost && FDraw(FRandom) % 40 != 0)
            sample.SignalDbm =
                int(-62 + 14 * std::sin(double(n) / 45.0) + double(FDraw(FRandom) % 7) - 3);
        if (!lost)
            sample.RoundTripMs =
                int(3 + FDraw(FRandom) % 5 + (FDraw(FRandom) % 25 == 0 ? 20 + n % 60 : 0));
        return sample;
    }

private:
    std::int64_t FTick = 0;
    std::mt19937 FRandom{20240309};
    std::uniform_int_distribution<int> FDraw{0, 1 << 20};
};

std::int64_t ThreadCpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double Milliseconds(std::int64_t nanoseconds) {
    return double(nanoseconds) / 1e6;
}

struct TFigures {
    double Median = 0;
    double Percentile99 = 0;
    double Worst = 0;
};

TFigures Figures(std::vector<std::int64_t> costs) {
    std::sort(costs.begin(), costs.end());
    return {Milliseconds(costs[costs.size() / 2]), Milliseconds(costs[costs.size() * 99 / 100]),
            Milliseconds(costs.back())};
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const int ticks = arguments.size() > 1 ? std::max(1, arguments[1].toInt()) : 2000;
    QSize size(432, 220); // the plot's size in the main window at its first size
    if (arguments.size() > 2) {
        const QStringList parts = arguments[2].split(QLatin1Char('x'));
        if (parts.size() == 2)
            size = QSize(parts[0].toInt(), parts[1].toInt());
    }
    TLinkSpan span = TLinkSpan::TenMinutes;
    QString spanName = QStringLiteral("10min");
    if (arguments.size() > 3) {
        spanName = arguments[3];
        if (spanName == QLatin1String("1h"))
            span = TLinkSpan::OneHour;
        else if (spanName == QLatin1String("session"))
            span = TLinkSpan::Session;
        else
            spanName = QStringLiteral("10min");
    }
    const double fillMinutes = arguments.size() > 4 ? std::max(0.0, arguments[4].toDouble()) : 10;

    // The plot paints all of itself (nothing under it is repainted on a
    // tick), so it is rendered on its own.
    TLinkQualityPlot plot;
    plot.resize(size);
    plot.ensurePolished();
    plot.SetSpan(span);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    TScriptedLink link;
    const auto fillTicks = std::int64_t(fillMinutes * 60000 / double(TickMs));
    for (std::int64_t tick = 0; tick < fillTicks; ++tick)
        plot.AddSample(link.Next());
    plot.render(&image);

    std::vector<std::int64_t> wall;
    std::vector<std::int64_t> cpu;
    wall.reserve(std::size_t(ticks));
    cpu.reserve(std::size_t(ticks));
    QElapsedTimer timer;
    for (int tick = 0; tick < ticks; ++tick) {
        const TLinkSample sample = link.Next();
        const std::int64_t cpuStart = ThreadCpuNanoseconds();
        timer.start();
        plot.AddSample(sample);
        plot.render(&image);
        wall.push_back(timer.nsecsElapsed());
        cpu.push_back(ThreadCpuNanoseconds() - cpuStart);
    }

    QTextStream out(stdout);
    out << "link quality plot, " << size.width() << "x" << size.height() << ", " << spanName
        << " view, " << fillMinutes << " min of ticks before, "
        << plot.History().Size() - plot.ShownFrom() << " ticks shown at the end, " << ticks
        << " ticks timed\n";
    out << "per tick (add a sample + repaint the plot), budget " << BudgetMs << " ms:\n";
    const auto report = [&out](const char* clock, const TFigures& figures) {
        out << QStringLiteral("  %1 median %2 ms, 99th percentile %3 ms, worst %4 ms: %5\n")
                   .arg(QLatin1String(clock))
                   .arg(figures.Median, 0, 'f', 3)
                   .arg(figures.Percentile99, 0, 'f', 3)
                   .arg(figures.Worst, 0, 'f', 3)
                   .arg(figures.Worst < BudgetMs ? QStringLiteral("met")
                                                 : QStringLiteral("NOT met"));
    };
    report("wall clock:", Figures(wall));
    report("thread CPU:", Figures(cpu));
    return 0;
}
