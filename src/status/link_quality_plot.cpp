/*
 * Draws the last ten minutes of signal strength and round-trip time as two curves, with dashed
 * marks where the connection state changed, and offers the same values as tooltip, copied text and
 * accessible description. AddSample stores a tick, rescales the round-trip axis and asks for a
 * repaint. paintEvent lays down a cached background pixmap first and then the parts that change
 * with the ticks. Measure sets the plot area and drops that pixmap, so it has to run whenever
 * size, font or palette changes. X turns a time into a pixel position and SampleAt does the
 * reverse for the mouse.
 */
#include "link_quality_plot.h"

#include "platform/clock.h"
#include "status/live_status.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

const QColor SignalColor(31, 102, 178);
const QColor RoundTripColor(214, 107, 0);
const QColor ConnectedColor(46, 139, 62);
const QColor OtherStateColor(178, 40, 40);

constexpr int SignalSteps = 4; // grid lines every 20 dBm; the round-trip axis shares them
constexpr int TimeStepMs = 2 * 60 * 1000;

QColor SeriesColor(TLinkValue series) {
    return series == TLinkValue::Signal ? SignalColor : RoundTripColor;
}

QColor MarkColor(int state) {
    return ConnectionStateText(state) == QLatin1String("Connected") ? ConnectedColor
                                                                    : OtherStateColor;
}

// The labels of the state marks, a little smaller than the axes'.
QFont MarkFont(const QFont& base) {
    // A font is sized in points or in pixels and the unused measure is -1, so each is tested
    // before it is scaled. 10 pt become 8.5 pt; 12 px become 10 px, and a size scaled in pixels
    // never falls below 8.
    QFont font = base;
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * 0.85);
    else if (base.pixelSize() > 0)
        font.setPixelSize(std::max(8, base.pixelSize() * 85 / 100));
    return font;
}

// "-10 min" at the left end, bare minutes further right, "now" at the right.
QString TimeLabel(int step, int steps) {
    if (step == steps)
        return QStringLiteral("now");
    const int minutes = (steps - step) * TimeStepMs / 60000;
    return step == 0 ? QStringLiteral("-%1 min").arg(minutes) : QStringLiteral("-%1").arg(minutes);
}

} // namespace

TLinkQualityPlot::TLinkQualityPlot(QWidget* parent) : QWidget(parent) {
    // Without the focus no key events arrive, and without tracking no mouse moves unless a button
    // is held.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // The plot paints all of itself, so that a tick repaints nothing under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Link quality over the last 10 minutes"));
    setAccessibleDescription(FHistory.Summary());
    FTripMax = FHistory.RoundTripAxisMax();
    // The tooltip and the copied text tell the time of day of program time.
    FHistory.SetWallClock(std::int64_t(Platform::Clock().TickCount()),
                          QDateTime::currentDateTime());
    // No run can be longer than the history, so ForEachLine refills the buffer without allocating
    // while it paints.
    FRunPoints.reserve(TLinkQualityHistory::MaxSamples);
    Measure();
}

void TLinkQualityPlot::AddSample(const TLinkSample& sample) {
    // Has to be worked out before Add, after which Latest is the new sample. The very first tick
    // counts as no change.
    const bool stateChanged = !FHistory.IsEmpty() && FHistory.Latest().State != sample.State;
    FHistory.Add(sample);
    // The axis can also shrink here, when the tick with the largest round trip has left the
    // window.
    FTripMax = FHistory.RoundTripAxisMax();
    // A screen reader speaks a new description of the focused control: with
    // the focus here, only a change of the connection state is worth that;
    // the description is brought up to date again when the focus comes.
    if (!hasFocus() || stateChanged)
        setAccessibleDescription(FHistory.Summary());
    update();
}

void TLinkQualityPlot::Clear() {
    FHistory.Clear();
    FTripMax = FHistory.RoundTripAxisMax();
    FHoverTime.reset();
    setAccessibleDescription(FHistory.Summary());
    update();
}

QSize TLinkQualityPlot::sizeHint() const {
    return {440, 220};
}

QSize TLinkQualityPlot::minimumSizeHint() const {
    return {240, 140};
}

TLinkQualityPlot::TMargins TLinkQualityPlot::Margins() const {
    const QFontMetricsF metrics(font());
    TMargins margins;
    margins.Left = metrics.horizontalAdvance(QStringLiteral("-100")) + 10;
    margins.Right = metrics.horizontalAdvance(QStringLiteral("300")) + 10;
    margins.Top = metrics.height() + 8;
    margins.Bottom = metrics.height() + 6;
    return margins;
}

void TLinkQualityPlot::Measure() {
    const TMargins margins = Margins();
    FArea = QRectF(margins.Left, margins.Top, width() - margins.Left - margins.Right,
                   height() - margins.Top - margins.Bottom);
    // A null pixmap tells paintEvent to render the background anew; nothing is drawn here.
    FBackground = QPixmap();
}

void TLinkQualityPlot::PrepareLabels() {
    FMarkFont = MarkFont(font());
    // Both caches hold text laid out in the old font, and the state labels also the old colours,
    // so they are emptied before being filled again.
    FMarkLabels.clear();
    FTripLabels.clear();
    // The labels of the usual axes are laid out on the first paint, not on
    // the tick that first needs them; nor while the window starts, when the
    // plot is not shown yet and its font may still change.
    for (const int top : TLinkQualityHistory::RoundTripAxisTops)
        for (int step = 0; step <= SignalSteps; ++step)
            RoundTripLabel(step * top / SignalSteps);
    FLabelsPrepared = true;
}

QRectF TLinkQualityPlot::PlotArea() const {
    return FArea;
}

double TLinkQualityPlot::X(std::int64_t timeMs) const {
    const QRectF area = PlotArea();
    // The newest tick sits at the right edge and the whole curve moves left as ticks arrive. With
    // the newest at 900000 the axis starts at 300000, and a tick at 600000 lies in the middle.
    const std::int64_t start =
        FHistory.IsEmpty() ? 0 : FHistory.Latest().TimeMs - TLinkQualityHistory::WindowMs;
    return area.left() +
           double(timeMs - start) * area.width() / double(TLinkQualityHistory::WindowMs);
}

double TLinkQualityPlot::Y(TLinkValue series, int value) const {
    const QRectF area = PlotArea();
    // A value beyond its axis is drawn at the axis' end; the tooltip tells it.
    double share = 0;
    if (series == TLinkValue::Signal)
        share = double(std::clamp(value, SignalAxisMin, SignalAxisMax) - SignalAxisMin) /
                (SignalAxisMax - SignalAxisMin);
    else
        share = double(std::clamp(value, 0, FTripMax)) / FTripMax;
    // Y grows downwards on the screen, hence the subtraction. With FTripMax at 40 a round trip of
    // 30 has the share 0.75 and lies three quarters of the way up.
    return area.bottom() - share * area.height();
}

// Calls draw once for each unbroken run. The points live in the shared FRunPoints and are
// overwritten by the next run, so draw must use or copy them at once, as Lines does. Dereferencing
// LinkValue holds because ForEachRun passes only ticks that have the value.
template <class Draw> void TLinkQualityPlot::ForEachLine(TLinkValue series, Draw draw) const {
    FHistory.ForEachRun(series, [&](std::size_t first, std::size_t last) {
        FRunPoints.clear();
        for (std::size_t index = first; index <= last; ++index) {
            const TLinkSample& sample = FHistory.At(index);
            FRunPoints.emplace_back(X(sample.TimeMs), Y(series, *LinkValue(sample, series)));
        }
        draw(FRunPoints.data(), int(FRunPoints.size()));
    });
}

QList<QPolygonF> TLinkQualityPlot::Lines(TLinkValue series) const {
    QList<QPolygonF> lines;
    ForEachLine(series, [&lines](const QPointF* points, int count) {
        lines.append(QPolygonF(QList<QPointF>(points, points + count)));
    });
    return lines;
}

void TLinkQualityPlot::RenderBackground() {
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels while painting stays in widget coordinates: 440 x 220
    // at a ratio of 1.5 makes 660 x 330 pixels.
    FBackground = QPixmap(size() * ratio);
    FBackground.setDevicePixelRatio(ratio);
    FBackground.fill(palette().color(QPalette::Base));

    QPainter painter(&FBackground);
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    const QRectF area = PlotArea();

    // The grid: the value axes share their lines, the time axis has one
    // every two minutes.
    QColor grid = palette().color(QPalette::Mid);
    grid.setAlpha(90);
    painter.setPen(QPen(grid, 0));
    for (int step = 1; step < SignalSteps; ++step) {
        const double y = area.bottom() - step * area.height() / SignalSteps;
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    const int timeSteps = int(TLinkQualityHistory::WindowMs / TimeStepMs);
    for (int step = 1; step < timeSteps; ++step) {
        const double x = area.left() + step * area.width() / timeSteps;
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }
    painter.setPen(QPen(palette().color(QPalette::Mid), 0));
    painter.drawRect(area);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    // The signal axis in the colour of its series.
    const double half = metrics.ascent() / 2 - 1;
    painter.setPen(SignalColor);
    for (int step = 0; step <= SignalSteps; ++step) {
        const double y = area.bottom() - step * area.height() / SignalSteps;
        const QString signal =
            QString::number(SignalAxisMin + step * (SignalAxisMax - SignalAxisMin) / SignalSteps);
        painter.drawText(QPointF(area.left() - 4 - metrics.horizontalAdvance(signal), y + half),
                         signal);
    }

    // The time axis, right-aligned at its last label.
    painter.setPen(palette().color(QPalette::WindowText));
    const double baseline = area.bottom() + metrics.ascent() + 3;
    for (int step = 0; step <= timeSteps; ++step) {
        const QString label = TimeLabel(step, timeSteps);
        const double x = area.left() + step * area.width() / timeSteps;
        const double labelWidth = metrics.horizontalAdvance(label);
        // The outer labels are aligned inwards so that they stay within the plot's width; the
        // others are centred on their grid line.
        const double left = step == timeSteps ? x - labelWidth : step == 0 ? x : x - labelWidth / 2;
        painter.drawText(QPointF(left, baseline), label);
    }

    // The legend above the plot, a short line in each series' colour.
    double x = area.left();
    const double legendY = metrics.ascent() + 2;
    const std::array<std::pair<TLinkValue, QString>, 2> legend{
        {{TLinkValue::Signal, QStringLiteral("Signal (dBm)")},
         {TLinkValue::RoundTrip, QStringLiteral("Round trip (ms)")}}};
    for (const auto& [series, text] : legend) {
        painter.setPen(QPen(SeriesColor(series), 2));
        const double lineY = legendY - metrics.ascent() / 2 + 1;
        painter.drawLine(QPointF(x, lineY), QPointF(x + 16, lineY));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QPointF(x + 21, legendY), text);
        x += 21 + metrics.horizontalAdvance(text) + 18;
    }
}

// Finds the label in the cache or makes it. prepare lays the text out in the current font, which
// is why PrepareLabels has to empty the cache after a font change. Values beyond the usual axes,
// such as 400, are added when first drawn.
const QStaticText& TLinkQualityPlot::RoundTripLabel(int value) const {
    auto label = FTripLabels.find(value);
    if (label == FTripLabels.end()) {
        label = FTripLabels.insert(value, QStaticText(QString::number(value)));
        label->prepare(QTransform(), font());
    }
    return *label;
}

// Drawn on every paint and not into the background, since FTripMax can change with each tick. At
// 60 the steps give 0, 15, 30, 45 and 60.
void TLinkQualityPlot::DrawRoundTripAxis(QPainter& painter) const {
    const QRectF area = PlotArea();
    painter.setPen(RoundTripColor);
    for (int step = 0; step <= SignalSteps; ++step) {
        const QStaticText& label = RoundTripLabel(step * FTripMax / SignalSteps);
        const double y = area.bottom() - step * area.height() / SignalSteps;
        painter.drawStaticText(QPointF(area.right() + 4, y - label.size().height() / 2), label);
    }
}

void TLinkQualityPlot::paintEvent(QPaintEvent* /*event*/) {
    // Must come before any state label is drawn, since MarkLabel uses the font set there.
    if (!FLabelsPrepared)
        PrepareLabels();
    if (FBackground.isNull() || FBackground.deviceIndependentSize().toSize() != size() ||
        FBackground.devicePixelRatio() != devicePixelRatioF()) {
        // Another screen: the state labels are drawn anew for it too.
        if (!FBackground.isNull() && FBackground.devicePixelRatio() != devicePixelRatioF())
            FMarkLabels.clear();
        RenderBackground();
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, FBackground);
    DrawRoundTripAxis(painter);
    const QRectF area = PlotArea();

    if (FHistory.IsEmpty()) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("No values yet"));
    } else {
        painter.save();
        // One pixel more at the right and bottom, where the newest tick and values at the lowest
        // end of an axis are drawn.
        painter.setClipRect(area.adjusted(0, 0, 1, 1));
        // Before antialiasing is switched on, so that the dashed lines stay sharp, and below the
        // curves.
        DrawStateMarks(painter);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const TLinkValue series : {TLinkValue::RoundTrip, TLinkValue::Signal}) {
            const QColor color = SeriesColor(series);
            // Cosmetic one-pixel lines keep the raster engine on its fast path.
            painter.setPen(QPen(color, 0));
            painter.setBrush(color);
            ForEachLine(series, [&painter](const QPointF* points, int count) {
                // A polyline of one point draws nothing, so a lone tick gets a dot.
                if (count == 1)
                    painter.drawEllipse(points[0], 1.5, 1.5);
                else
                    painter.drawPolyline(points, count);
            });
        }
        DrawHover(painter);
        // Lifts the clip, which would cut off the focus frame around the whole widget.
        painter.restore();
    }

    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

const QPixmap& TLinkQualityPlot::MarkLabel(int state) const {
    // The cache is keyed by the state alone, so a change of font, palette or pixel ratio has to
    // clear it: PrepareLabels does so for the first two, paintEvent for the ratio.
    auto found = FMarkLabels.find(state);
    if (found != FMarkLabels.end())
        return found.value();
    const QString text = ConnectionStateText(state);
    const QFontMetricsF metrics(FMarkFont);
    const qreal ratio = devicePixelRatioF();
    const QSizeF size(std::ceil(metrics.horizontalAdvance(text)) + 6, std::ceil(metrics.height()));
    QPixmap label((size * ratio).toSize());
    label.setDevicePixelRatio(ratio);
    QColor back = palette().color(QPalette::Base);
    back.setAlpha(215);
    label.fill(back);
    QPainter painter(&label);
    painter.setFont(FMarkFont);
    painter.setPen(MarkColor(state));
    painter.drawText(QRectF(QPointF(), size), Qt::AlignCenter, text);
    return FMarkLabels.insert(state, label).value();
}

void TLinkQualityPlot::DrawStateMarks(QPainter& painter) const {
    const std::vector<TLinkStateMark> marks = FHistory.StateMarks();
    const QRectF area = PlotArea();
    const auto lineX = [this](const TLinkStateMark& mark) {
        return std::round(X(mark.TimeMs)) + 0.5;
    };
    for (const TLinkStateMark& mark : marks) {
        painter.setPen(QPen(MarkColor(mark.State), 0, Qt::DashLine));
        painter.drawLine(QPointF(lineX(mark), area.top()), QPointF(lineX(mark), area.bottom()));
    }
    // The labels over the lines, the newest first, each right of its line
    // where it fits, else left of it, in the first of three rows where it
    // overlaps no other; where none has room, the tooltip of the ticks tells
    // the state.
    std::array<double, 3> rowStart{};
    // Each entry is the left edge of the label last placed in that row. Labels are placed from the
    // newest mark back, so a new one fits when it ends at least 4 pixels before that edge; the
    // huge start value lets the first one in. With an edge at 300 and a width of 60, a label at
    // 200 fits, but one at 250 would end at 310 and tries the next row.
    rowStart.fill(area.right() + 1e9);
    for (auto mark = marks.rbegin(); mark != marks.rend(); ++mark) {
        const QPixmap& label = MarkLabel(mark->State);
        const QSizeF size = label.deviceIndependentSize();
        const double x = lineX(*mark);
        double left = x + 2;
        if (left + size.width() > area.right())
            left = std::max(area.left() + 1, x - 2 - size.width());
        for (std::size_t row = 0; row < rowStart.size(); ++row) {
            if (left + size.width() + 4 > rowStart[row])
                continue;
            painter.drawPixmap(
                QPointF(std::round(left), area.top() + 2 + double(row) * (size.height() + 2)),
                label);
            rowStart[row] = left;
            break;
        }
    }
}

void TLinkQualityPlot::DrawHover(QPainter& painter) const {
    if (!FHoverTime)
        return;
    const std::optional<std::size_t> index = FHistory.Nearest(*FHoverTime);
    // Nearest may return a neighbour once the hovered tick has left the window; only the exact
    // time counts, so the marker disappears rather than jumping to another tick.
    if (!index || FHistory.At(*index).TimeMs != *FHoverTime)
        return;
    const TLinkSample& sample = FHistory.At(*index);
    const QRectF area = PlotArea();
    const double x = X(sample.TimeMs);
    painter.setPen(QPen(palette().color(QPalette::Text), 0, Qt::DotLine));
    painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    for (const TLinkValue series : {TLinkValue::Signal, TLinkValue::RoundTrip}) {
        if (const std::optional<int> value = LinkValue(sample, series)) {
            painter.setPen(QPen(palette().color(QPalette::Base), 1));
            painter.setBrush(SeriesColor(series));
            painter.drawEllipse(QPointF(x, Y(series, *value)), 3.5, 3.5);
        }
    }
}

std::optional<std::size_t> TLinkQualityPlot::SampleAt(const QPoint& at) const {
    const QRectF area = PlotArea();
    // Two pixels of grace at each side make the ticks at the edges easier to reach. The width test
    // prevents a division by zero when the widget is too narrow for its margins.
    if (FHistory.IsEmpty() || area.width() <= 0 || at.x() < area.left() - 2 ||
        at.x() > area.right() + 2)
        return std::nullopt;
    // The reverse of X: with the left edge at 40 and a width of 600, an x of 340 gives 0.5, five
    // minutes before the newest tick.
    const double share = (at.x() - area.left()) / area.width();
    const std::int64_t time = FHistory.Latest().TimeMs - TLinkQualityHistory::WindowMs +
                              std::int64_t(share * double(TLinkQualityHistory::WindowMs));
    return FHistory.Nearest(time);
}

void TLinkQualityPlot::UpdateHover(const QPoint& at) {
    const std::optional<std::size_t> index = SampleAt(at);
    // The tick is kept by its time, as its index shifts whenever older ticks are dropped.
    const std::optional<std::int64_t> time =
        index ? std::optional<std::int64_t>(FHistory.At(*index).TimeMs) : std::nullopt;
    if (time != FHoverTime) {
        FHoverTime = time;
        update();
    }
}

bool TLinkQualityPlot::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // The marker moves first, so that it and the tooltip show the same tick.
        UpdateHover(help->pos());
        if (const std::optional<std::size_t> index = SampleAt(help->pos()))
            QToolTip::showText(help->globalPos(), FHistory.Describe(FHistory.At(*index)), this);
        else
            QToolTip::hideText();
        // Handled here even without a tick, so QWidget does not show a tooltip of its own.
        return true;
    }
    return QWidget::event(event);
}

void TLinkQualityPlot::mouseMoveEvent(QMouseEvent* event) {
    UpdateHover(event->position().toPoint());
    // An open tooltip follows the mouse from tick to tick.
    if (QToolTip::isVisible()) {
        if (const std::optional<std::size_t> index = SampleAt(event->position().toPoint()))
            QToolTip::showText(event->globalPosition().toPoint(),
                               FHistory.Describe(FHistory.At(*index)), this);
    }
    QWidget::mouseMoveEvent(event);
}

void TLinkQualityPlot::leaveEvent(QEvent* event) {
    if (FHoverTime) {
        FHoverTime.reset();
        update();
    }
    QWidget::leaveEvent(event);
}

void TLinkQualityPlot::focusInEvent(QFocusEvent* event) {
    setAccessibleDescription(FHistory.Summary());
    QWidget::focusInEvent(event);
}

void TLinkQualityPlot::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        CopyToClipboard();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TLinkQualityPlot::CopyToClipboard() const {
    QGuiApplication::clipboard()->setText(FHistory.CopyText());
}

void TLinkQualityPlot::resizeEvent(QResizeEvent* event) {
    Measure();
    QWidget::resizeEvent(event);
}

void TLinkQualityPlot::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange) {
        // PrepareLabels then runs at the next paint; Measure follows because the margins depend on
        // the font and the background on the palette.
        FLabelsPrepared = false;
        Measure();
    }
    QWidget::changeEvent(event);
}
