#include "link_quality_plot.h"

#include "platform/clock.h"
#include "status/live_status.h"
#include "widgets/context_menu_key.h"

#include <QActionGroup>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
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
constexpr std::int64_t MinuteMs = std::int64_t(60) * 1000;
constexpr std::int64_t HourMs = 60 * MinuteMs;
// The time axis' grid steps for the whole session: the shortest of these
// that leaves at most this many steps.
constexpr std::array<std::int64_t, 12> SessionSteps{
    MinuteMs, 2 * MinuteMs, 5 * MinuteMs, 10 * MinuteMs, 15 * MinuteMs, 30 * MinuteMs,
    HourMs,   2 * HourMs,   3 * HourMs,   6 * HourMs,    12 * HourMs,   24 * HourMs};
constexpr std::int64_t MostSessionSteps = 6;
// More time labels than any axis shows at once: the session's left label
// changes each minute.
constexpr qsizetype KeptTimeLabels = 64;

std::size_t SeriesIndex(TLinkValue series) {
    return series == TLinkValue::Signal ? 0 : 1;
}

QColor SeriesColor(TLinkValue series) {
    return series == TLinkValue::Signal ? SignalColor : RoundTripColor;
}

// The grid's colour: a light shade of Mid over Base, mixed beforehand, since
// the raster engine blends a translucent line several times slower than it
// fills an opaque one.
QColor GridColor(const QPalette& palette) {
    const QColor mid = palette.color(QPalette::Mid);
    const QColor base = palette.color(QPalette::Base);
    constexpr double Share = 90.0 / 255.0;
    const auto mix = [](int over, int under) {
        return int(std::lround(over * Share + under * (1 - Share)));
    };
    return {mix(mid.red(), base.red()), mix(mid.green(), base.green()),
            mix(mid.blue(), base.blue())};
}

bool IsConnected(int state) {
    // Asked for each state mark of a long span: the state with that text,
    // looked up once.
    static const int Connected = [] {
        for (int code = 0; code < 256; ++code)
            if (ConnectionStateText(code) == QLatin1String("Connected"))
                return code;
        return -1;
    }();
    return state == Connected;
}

QColor MarkColor(int state) {
    return IsConnected(state) ? ConnectedColor : OtherStateColor;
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

// A length of time back from now: "-47 min", "-3 h 25 min", "-2 h".
QString Ago(std::int64_t ms) {
    const std::int64_t minutes = std::max<std::int64_t>(1, ms / MinuteMs);
    if (minutes < 60)
        return QStringLiteral("-%1 min").arg(minutes);
    if (minutes % 60 == 0)
        return QStringLiteral("-%1 h").arg(minutes / 60);
    return QStringLiteral("-%1 h %2 min").arg(minutes / 60).arg(minutes % 60);
}

QString AccessibleName(TLinkSpan span) {
    switch (span) {
    case TLinkSpan::TenMinutes:
        break;
    case TLinkSpan::OneHour:
        return QStringLiteral("Link quality over the last hour");
    case TLinkSpan::Session:
        return QStringLiteral("Link quality over the whole session");
    }
    return QStringLiteral("Link quality over the last 10 minutes");
}

} // namespace

TLinkQualityPlot::TLinkQualityPlot(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // The plot paints all of itself, so that a tick repaints nothing under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(AccessibleName(FSpan));
    setAccessibleDescription(FHistory.Summary());
    FTripMax = FHistory.RoundTripAxisMax();
    // The tooltip and the copied text tell the time of day of program time.
    FHistory.SetWallClock(std::int64_t(Platform::Clock().TickCount()),
                          QDateTime::currentDateTime());
    BuildMenu();
    Measure();
}

void TLinkQualityPlot::BuildMenu() {
    PopupMenuLinkQuality = new QMenu(this);
    PopupMenuLinkQuality->setObjectName(QStringLiteral("PopupMenuLinkQuality"));
    MenuItemCopyData = PopupMenuLinkQuality->addAction(QStringLiteral("Copy Data"));
    MenuItemCopyData->setObjectName(QStringLiteral("MenuItemCopyData"));
    connect(MenuItemCopyData, &QAction::triggered, this, &TLinkQualityPlot::MenuItemCopyDataClick);
    PopupMenuLinkQuality->addSeparator();
    auto* spans = new QActionGroup(PopupMenuLinkQuality);
    spans->setExclusive(true);
    const auto addSpan = [&](TLinkSpan span, const QString& text, const char* name) {
        QAction* action = PopupMenuLinkQuality->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setCheckable(true);
        action->setChecked(span == FSpan);
        spans->addAction(action);
        connect(action, &QAction::triggered, this, [this, span] { SetSpan(span); });
        return action;
    };
    MenuItemSpanTenMinutes =
        addSpan(TLinkSpan::TenMinutes, QStringLiteral("10 Minutes"), "MenuItemSpanTenMinutes");
    MenuItemSpanOneHour =
        addSpan(TLinkSpan::OneHour, QStringLiteral("1 Hour"), "MenuItemSpanOneHour");
    MenuItemSpanSession =
        addSpan(TLinkSpan::Session, QStringLiteral("Whole Session"), "MenuItemSpanSession");
}

void TLinkQualityPlot::FollowSpan() {
    FColumnsDue = true;
    FShownFrom = FHistory.SpanStart(FSpan);
    FSpanMs = FHistory.SpanMs(FSpan);
    FTripMax = FHistory.RoundTripAxisMax(FShownFrom);
}

void TLinkQualityPlot::AddSample(const TLinkSample& sample) {
    const bool stateChanged = !FHistory.IsEmpty() && FHistory.Latest().State != sample.State;
    FHistory.Add(sample);
    FollowSpan();
    // A screen reader speaks a new description of the focused control: with
    // the focus here, only a change of the connection state is worth that;
    // the description is brought up to date again when the focus comes.
    if (!hasFocus() || stateChanged)
        setAccessibleDescription(FHistory.Summary(FShownFrom));
    update();
}

void TLinkQualityPlot::Clear() {
    FHistory.Clear();
    FollowSpan();
    FHoverTime.reset();
    setAccessibleDescription(FHistory.Summary());
    update();
}

void TLinkQualityPlot::SetSpan(TLinkSpan span) {
    // The group unchecks the others.
    (span == TLinkSpan::TenMinutes ? MenuItemSpanTenMinutes
     : span == TLinkSpan::OneHour  ? MenuItemSpanOneHour
                                   : MenuItemSpanSession)
        ->setChecked(true);
    if (span == FSpan)
        return;
    FSpan = span;
    FollowSpan();
    FHoverTime.reset();
    // A span of fixed length has its time axis in the background.
    FBackground = QPixmap();
    setAccessibleName(AccessibleName(FSpan));
    setAccessibleDescription(FHistory.Summary(FShownFrom));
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
    FColumnsDue = true;
    const TMargins margins = Margins();
    FArea = QRectF(margins.Left, margins.Top, width() - margins.Left - margins.Right,
                   height() - margins.Top - margins.Bottom);
    FBackground = QPixmap();
}

void TLinkQualityPlot::PrepareLabels() {
    FMarkFont = MarkFont(font());
    FMarkLabels.clear();
    FMarkLinePixmaps.fill(QPixmap());
    FTripLabels.clear();
    FTimeLabels.clear();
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

std::int64_t TLinkQualityPlot::StartTime() const {
    return FHistory.IsEmpty() ? 0 : FHistory.Latest().TimeMs - FSpanMs;
}

double TLinkQualityPlot::X(std::int64_t timeMs) const {
    const QRectF area = PlotArea();
    return area.left() + double(timeMs - StartTime()) * area.width() / double(FSpanMs);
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

bool TLinkQualityPlot::DrawsColumns() const {
    // Up to two ticks a pixel each tick is drawn; the ten minutes of one tick
    // every 1.2 s always are.
    return double(FHistory.Size() - FShownFrom) > 2 * std::max(1.0, FArea.width());
}

template <class Draw> void TLinkQualityPlot::ForEachLine(TLinkValue series, Draw draw) const {
    if (DrawsColumns()) {
        ForEachColumnLine(series, draw);
        return;
    }
    FHistory.ForEachRun(
        series,
        [&](std::size_t first, std::size_t last) {
            FRunPoints.clear();
            for (std::size_t index = first; index <= last; ++index) {
                const TLinkSample& sample = FHistory.At(index);
                FRunPoints.emplace_back(X(sample.TimeMs), Y(series, *LinkValue(sample, series)));
            }
            draw(FRunPoints.data(), int(FRunPoints.size()));
        },
        FShownFrom);
}

const std::vector<TLinkQualityPlot::TColumn>& TLinkQualityPlot::Columns() const {
    if (!FColumnsDue)
        return FColumns;
    FColumnsDue = false;
    FColumns.clear();
    const QRectF area = PlotArea();
    const int columns = std::max(1, int(std::ceil(area.width())));
    const double columnMs = double(FSpanMs) / std::max(1.0, area.width());
    const std::int64_t start = StartTime();
    const std::size_t size = FHistory.Size();
    std::size_t index = FShownFrom;
    for (int column = 0; column < columns && index < size; ++column) {
        const std::size_t next =
            column + 1 == columns
                ? size
                : FHistory.FirstAtOrAfter(start + std::int64_t(std::ceil((column + 1) * columnMs)),
                                          index);
        if (next == index)
            continue;
        TColumn& entry = FColumns.emplace_back();
        entry.First = index;
        entry.Last = next - 1;
        entry.X = std::min(area.left() + column + 0.5, area.right());
        entry.Extremes = FHistory.Extremes(index, next - 1);
        for (const TLinkValue series : {TLinkValue::Signal, TLinkValue::RoundTrip}) {
            if (!entry.Extremes.Of(series).Min)
                continue;
            // Mostly the column's first and last ticks themselves.
            std::size_t first = entry.First;
            while (!LinkValue(FHistory.At(first), series))
                ++first;
            std::size_t last = entry.Last;
            while (!LinkValue(FHistory.At(last), series))
                --last;
            entry.FirstKnownMs[SeriesIndex(series)] = FHistory.At(first).TimeMs;
            entry.LastKnownMs[SeriesIndex(series)] = FHistory.At(last).TimeMs;
        }
        index = next;
    }
    return FColumns;
}

// Each pixel column draws its ticks as a vertical stroke from their smallest
// to their largest value. A line joins two columns unless the ticks with the
// value lie further apart than the ticks that a line joins and than a column:
// a gap wider than a pixel shows, a narrower one would come and go as the
// columns move on with each tick.
template <class Draw> void TLinkQualityPlot::ForEachColumnLine(TLinkValue series, Draw draw) const {
    FRunPoints.clear();
    const auto endLine = [&] {
        if (!FRunPoints.empty())
            draw(FRunPoints.data(), int(FRunPoints.size()));
        FRunPoints.clear();
    };
    const std::int64_t joinedMs =
        std::max(TLinkQualityHistory::MaxSpacingMs,
                 std::int64_t(std::ceil(double(FSpanMs) / std::max(1.0, PlotArea().width()))));
    const std::size_t at = SeriesIndex(series);
    std::optional<std::int64_t> lineEndMs;
    for (const TColumn& column : Columns()) {
        const TLinkRange& range = column.Extremes.Of(series);
        if (!range.Min) {
            endLine();
            lineEndMs.reset();
            continue;
        }
        if (!lineEndMs || column.FirstKnownMs[at] - *lineEndMs > joinedMs)
            endLine();
        lineEndMs = column.LastKnownMs[at];
        // From the extreme nearer to where the line comes from to the other:
        // each pixel of the column is drawn once.
        const double low = Y(series, *range.Min);
        const double high = Y(series, *range.Max);
        const double from = FRunPoints.empty() ? low : FRunPoints.back().y();
        const bool highFirst = std::abs(from - high) < std::abs(from - low);
        FRunPoints.emplace_back(column.X, highFirst ? high : low);
        if (low != high)
            FRunPoints.emplace_back(column.X, highFirst ? low : high);
    }
    endLine();
}

QList<QPolygonF> TLinkQualityPlot::Lines(TLinkValue series) const {
    QList<QPolygonF> lines;
    ForEachLine(series, [&lines](const QPointF* points, int count) {
        lines.append(QPolygonF(QList<QPointF>(points, points + count)));
    });
    return lines;
}

std::vector<TLinkQualityPlot::TTimeMark> TLinkQualityPlot::TimeMarks() const {
    const QRectF area = PlotArea();
    std::vector<TTimeMark> marks;
    const auto at = [&](std::int64_t agoMs) {
        return area.right() - double(agoMs) * area.width() / double(FSpanMs);
    };
    // The ends: how far back the axis reaches, and now.
    marks.push_back({area.left(),
                     FSpan == TLinkSpan::Session
                         ? Ago(FSpanMs)
                         : QStringLiteral("-%1 min").arg(FSpanMs / MinuteMs),
                     false});
    std::int64_t step = 0;
    if (FSpan == TLinkSpan::Session) {
        step = SessionSteps.back();
        for (const std::int64_t candidate : SessionSteps) {
            if (FSpanMs <= candidate * MostSessionSteps) {
                step = candidate;
                break;
            }
        }
    } else {
        step = FSpan == TLinkSpan::TenMinutes ? 2 * MinuteMs : 10 * MinuteMs;
    }
    // Between them the steps back from now: bare minutes where the ends say
    // the unit; in the session's, which may end at any minute, with units.
    std::vector<TTimeMark> between;
    for (std::int64_t ago = step; ago < FSpanMs; ago += step) {
        QString label;
        if (FSpan != TLinkSpan::Session)
            label = QStringLiteral("-%1").arg(ago / MinuteMs);
        else
            label = Ago(ago);
        between.push_back({at(ago), label, true});
    }
    std::reverse(between.begin(), between.end());
    marks.insert(marks.end(), between.begin(), between.end());
    marks.push_back({area.right(), QStringLiteral("now"), false});

    // A label that would touch its neighbour keeps its grid line only.
    const auto extent = [&](std::size_t index) {
        const double width = TimeLabel(marks[index].Label).size().width();
        const double x = marks[index].X;
        if (index == 0)
            return std::make_pair(x, x + width);
        if (index + 1 == marks.size())
            return std::make_pair(x - width, x);
        return std::make_pair(x - width / 2, x + width / 2);
    };
    const double gap = QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' '));
    const double nowLeft = extent(marks.size() - 1).first;
    double taken = extent(0).second;
    for (std::size_t index = 1; index + 1 < marks.size(); ++index) {
        const auto [left, right] = extent(index);
        if (left < taken + gap || right > nowLeft - gap) {
            marks[index].Label.clear();
            continue;
        }
        taken = right;
    }
    return marks;
}

QStringList TLinkQualityPlot::TimeLabels() const {
    QStringList labels;
    for (const TTimeMark& mark : TimeMarks())
        if (!mark.Label.isEmpty())
            labels << mark.Label;
    return labels;
}

const QStaticText& TLinkQualityPlot::TimeLabel(const QString& text) const {
    auto label = FTimeLabels.find(text);
    if (label == FTimeLabels.end()) {
        if (FTimeLabels.size() > KeptTimeLabels)
            FTimeLabels.clear();
        label = FTimeLabels.insert(text, QStaticText(text));
        label->prepare(QTransform(), font());
    }
    return *label;
}

void TLinkQualityPlot::DrawTimeAxis(QPainter& painter) const {
    const QRectF area = PlotArea();
    const std::vector<TTimeMark> marks = TimeMarks();
    const QColor grid = GridColor(palette());
    for (const TTimeMark& mark : marks)
        if (mark.GridLine)
            painter.fillRect(QRectF(std::floor(mark.X), area.top(), 1, area.height()), grid);
    painter.setPen(palette().color(QPalette::WindowText));
    const double top = area.bottom() + 3;
    for (std::size_t index = 0; index < marks.size(); ++index) {
        if (marks[index].Label.isEmpty())
            continue;
        const QStaticText& label = TimeLabel(marks[index].Label);
        const double width = label.size().width();
        const double x = marks[index].X;
        const double left = index + 1 == marks.size() ? x - width : index == 0 ? x : x - width / 2;
        painter.drawStaticText(QPointF(left, top), label);
    }
}

void TLinkQualityPlot::RenderBackground() {
    const qreal ratio = devicePixelRatioF();
    FBackground = QPixmap(size() * ratio);
    FBackground.setDevicePixelRatio(ratio);
    FBackground.fill(palette().color(QPalette::Base));

    QPainter painter(&FBackground);
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    const QRectF area = PlotArea();

    // The grid: the value axes share their lines; the time axis has its own
    // with its labels.
    painter.setPen(QPen(GridColor(palette()), 0));
    for (int step = 1; step < SignalSteps; ++step) {
        const double y = area.bottom() - step * area.height() / SignalSteps;
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    // The session's axis grows with it and is drawn with each tick.
    if (FSpan != TLinkSpan::Session)
        DrawTimeAxis(painter);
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
    if (FSpan == TLinkSpan::Session)
        DrawTimeAxis(painter);
    DrawRoundTripAxis(painter);
    const QRectF area = PlotArea();

    if (FHistory.IsEmpty()) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("No values yet"));
    } else {
        painter.save();
        painter.setClipRect(area.adjusted(0, 0, 1, 1));
        DrawStateMarks(painter);
        // Columns lie on whole pixels: their strokes need no smoothing, and
        // the raster engine draws them without it several times as fast.
        painter.setRenderHint(QPainter::Antialiasing, !DrawsColumns());
        for (const TLinkValue series : {TLinkValue::RoundTrip, TLinkValue::Signal}) {
            const QColor color = SeriesColor(series);
            // Cosmetic one-pixel lines keep the raster engine on its fast path.
            painter.setPen(QPen(color, 0));
            painter.setBrush(color);
            ForEachLine(series, [&painter](const QPointF* points, int count) {
                if (count == 1)
                    painter.drawEllipse(points[0], 1.5, 1.5);
                else
                    painter.drawPolyline(points, count);
            });
        }
        DrawHover(painter);
        painter.restore();
    }

    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

const QPixmap& TLinkQualityPlot::MarkLine(int state) const {
    const bool connected = IsConnected(state);
    QPixmap& line = FMarkLinePixmaps[connected ? 1 : 0];
    const QRectF area = PlotArea();
    const qreal ratio = devicePixelRatioF();
    const QSize size = (QSizeF(1, std::ceil(area.height()) + 1) * ratio).toSize();
    if (line.size() != size || line.devicePixelRatio() != ratio) {
        line = QPixmap(size);
        line.setDevicePixelRatio(ratio);
        // Opaque, so that a copy of it needs no blending: a dash's gap shows
        // the plot's ground.
        line.fill(palette().color(QPalette::Base));
        QPainter painter(&line);
        painter.setPen(QPen(MarkColor(state), 0, Qt::DashLine));
        painter.drawLine(QPointF(0.5, 0), QPointF(0.5, area.height()));
    }
    return line;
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
    // One line a pixel column: where several changes fall on one, the line
    // tells the newest state other than "Connected" among them, so that a
    // short loss of the link stays visible in a long span.
    FMarkLines.clear();
    FHistory.ForEachStateMark(FShownFrom, [this](const TLinkStateMark& mark) {
        const double x = std::round(X(mark.TimeMs)) + 0.5;
        if (!FMarkLines.empty() && FMarkLines.back().first == x) {
            if (!IsConnected(mark.State))
                FMarkLines.back().second = mark.State;
            return;
        }
        FMarkLines.emplace_back(x, mark.State);
    });
    const QRectF area = PlotArea();
    for (const auto& [x, state] : FMarkLines)
        painter.drawPixmap(QPointF(x - 0.5, area.top()), MarkLine(state));
    // The labels over the lines, the newest first, each right of its line
    // where it fits, else left of it, in the first of three rows where it
    // overlaps no other; where none has room, the tooltip of the ticks tells
    // the state.
    std::array<double, 3> rowStart{};
    rowStart.fill(area.right() + 1e9);
    for (auto line = FMarkLines.rbegin(); line != FMarkLines.rend(); ++line) {
        const auto& [x, state] = *line;
        const QPixmap& label = MarkLabel(state);
        const QSizeF size = label.deviceIndependentSize();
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
    if (!index || *index < FShownFrom || FHistory.At(*index).TimeMs != *FHoverTime)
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
    if (FHistory.IsEmpty() || area.width() <= 0 || at.x() < area.left() - 2 ||
        at.x() > area.right() + 2)
        return std::nullopt;
    const double msPerPixel = double(FSpanMs) / area.width();
    const std::int64_t time = StartTime() + std::int64_t((at.x() - area.left()) * msPerPixel);
    // Where a pixel holds several ticks, any of them is under the mouse.
    const std::int64_t tolerance =
        std::max(TLinkQualityHistory::MaxSpacingMs / 2, std::int64_t(msPerPixel / 2));
    std::optional<std::size_t> index = FHistory.Nearest(time, tolerance);
    // Not one left of the plot.
    if (index && *index < FShownFrom) {
        index = FShownFrom;
        if (std::abs(FHistory.At(FShownFrom).TimeMs - time) > tolerance)
            index.reset();
    }
    return index;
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
    setAccessibleDescription(FHistory.Summary(FShownFrom));
    QWidget::focusInEvent(event);
}

QPoint TLinkQualityPlot::KeyboardMenuPoint() const {
    const QRectF area = PlotArea();
    const double x = FHoverTime ? X(*FHoverTime) : area.center().x();
    return QPointF(std::clamp(x, area.left(), area.right()), area.center().y()).toPoint();
}

void TLinkQualityPlot::keyPressEvent(QKeyEvent* event) {
    if (OpenContextMenuByKey(this, event, KeyboardMenuPoint()))
        return;
    QWidget::keyPressEvent(event);
}

void TLinkQualityPlot::contextMenuEvent(QContextMenuEvent* event) {
    // Some systems send both the key and the request for it.
    if (!PopupMenuLinkQuality->isVisible())
        PopupMenuLinkQuality->popup(event->globalPos());
    event->accept();
}

void TLinkQualityPlot::MenuItemCopyDataClick() const {
    QGuiApplication::clipboard()->setText(FHistory.CopyText(FShownFrom));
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
