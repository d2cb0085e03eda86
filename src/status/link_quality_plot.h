#pragma once

#include "status/link_quality_history.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPolygonF>
#include <QStaticText>
#include <QStringList>
#include <QWidget>

#include <array>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QMenu;

// The Status page's plot of the link over a span of time that ends now: the
// signal strength (dBm, left axis) and the round-trip time (ms, right axis)
// of each live tick, a gap where a value is unknown or ticks did not come,
// and the connection state changes marked on the time axis. The tooltip
// tells the tick under the mouse. Its context menu (right click, the Menu key
// or Shift+F10) copies the ticks shown and chooses the span: the last 10
// minutes, the last hour or the whole session. It only draws: the ticks live
// in its TLinkQualityHistory.
//
// Where the span holds more ticks than the plot has pixels across, each pixel
// column draws the extremes of its ticks, so that a long session repaints as
// fast as a short one.
class TLinkQualityPlot : public QWidget {
    Q_OBJECT
public:
    // The signal axis, fixed so that positions compare over time.
    static constexpr int SignalAxisMin = -100;
    static constexpr int SignalAxisMax = -20;

    explicit TLinkQualityPlot(QWidget* parent = nullptr);

    void AddSample(const TLinkSample& sample);
    // Forgets the ticks; the span stays as chosen.
    void Clear();
    const TLinkQualityHistory& History() const { return FHistory; }

    // The span shown; 10 minutes until the user chooses another.
    TLinkSpan Span() const { return FSpan; }
    void SetSpan(TLinkSpan span);
    // The index of the oldest tick within the span.
    std::size_t ShownFrom() const { return FShownFrom; }

    // The series' lines as they are drawn now, in the widget's coordinates:
    // one per run of joined ticks with a value; a run of one tick shows as a
    // dot.
    QList<QPolygonF> Lines(TLinkValue series) const;
    // Where the ticks are drawn: the time axis runs along its bottom, the
    // newest tick at its right edge.
    QRectF PlotArea() const;
    // The time axis' labels as they are drawn, left to right.
    QStringList TimeLabels() const;

    // The context menu and its items.
    QMenu* PopupMenuLinkQuality = nullptr;
    QAction* MenuItemCopyData = nullptr;
    QAction* MenuItemSpanTenMinutes = nullptr;
    QAction* MenuItemSpanOneHour = nullptr;
    QAction* MenuItemSpanSession = nullptr;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct TMargins {
        double Left = 0;
        double Top = 0;
        double Right = 0;
        double Bottom = 0;
    };
    // A label of the time axis and the grid line above it (none at the
    // axis' ends).
    struct TTimeMark {
        double X = 0;
        QString Label;
        bool GridLine = false;
    };
    void BuildMenu();
    // Puts the ticks shown on the clipboard.
    void MenuItemCopyDataClick() const;
    // The span's start and the values that follow it, after each change of
    // the ticks or the span.
    void FollowSpan();
    TMargins Margins() const;
    // The plot area is measured once for each size and font.
    void Measure();
    // The label texts, laid out once for each font, before the first paint
    // with it.
    void PrepareLabels();
    // The program time at the left end of the time axis.
    std::int64_t StartTime() const;
    double X(std::int64_t timeMs) const;
    double Y(TLinkValue series, int value) const;
    // Each pixel column draws its ticks' extremes rather than every tick.
    bool DrawsColumns() const;
    // The ticks of each pixel column that has some, worked out once for each
    // change of the ticks, the span or the size.
    struct TColumn {
        std::size_t First = 0;
        std::size_t Last = 0;
        double X = 0;
        TLinkExtremes Extremes;
        // For each series that has a value here (signal, round trip): the
        // times of the first and the last tick with one.
        std::array<std::int64_t, 2> FirstKnownMs{};
        std::array<std::int64_t, 2> LastKnownMs{};
    };
    const std::vector<TColumn>& Columns() const;
    // Calls draw(points, count) for each run of joined ticks with a value;
    // the points live in a buffer that the next run reuses.
    template <class Draw> void ForEachLine(TLinkValue series, Draw draw) const;
    template <class Draw> void ForEachColumnLine(TLinkValue series, Draw draw) const;
    // The tick under a point of the widget.
    std::optional<std::size_t> SampleAt(const QPoint& at) const;
    void UpdateHover(const QPoint& at);
    // Where a context menu opened from the keyboard shows: at the tick under
    // the mouse, else in the middle of the plot.
    QPoint KeyboardMenuPoint() const;
    // Frame, grid, the signal axis' labels and the legend, and for a span of
    // fixed length the time axis: they change only with the size, the look
    // and the span.
    void RenderBackground();
    // The time axis of the span, with no two labels overlapping.
    std::vector<TTimeMark> TimeMarks() const;
    void DrawTimeAxis(QPainter& painter) const;
    const QStaticText& TimeLabel(const QString& text) const;
    // The round-trip axis' labels, which follow the largest round trip.
    void DrawRoundTripAxis(QPainter& painter) const;
    const QStaticText& RoundTripLabel(int value) const;
    void DrawStateMarks(QPainter& painter) const;
    // A state mark's dashed line, drawn once for each height, in the colour
    // of "Connected" or of any other state: many marks in a long span cost
    // a copy each.
    const QPixmap& MarkLine(int state) const;
    // A state mark's label, drawn once for each state.
    const QPixmap& MarkLabel(int state) const;
    void DrawHover(QPainter& painter) const;

    TLinkQualityHistory FHistory;
    TLinkSpan FSpan = TLinkSpan::TenMinutes;
    std::size_t FShownFrom = 0;
    std::int64_t FSpanMs = TLinkQualityHistory::TenMinutesMs;
    bool FLabelsPrepared = false;
    QFont FMarkFont;
    QRectF FArea;
    QPixmap FBackground;
    mutable QHash<int, QPixmap> FMarkLabels;
    mutable std::array<QPixmap, 2> FMarkLinePixmaps;
    mutable QHash<int, QStaticText> FTripLabels;
    mutable QHash<QString, QStaticText> FTimeLabels;
    int FTripMax = 0;
    std::optional<std::int64_t> FHoverTime;
    mutable std::vector<QPointF> FRunPoints;
    mutable std::vector<TColumn> FColumns;
    mutable bool FColumnsDue = true;
    // The state marks drawn, one per pixel column: its x and state.
    mutable std::vector<std::pair<double, int>> FMarkLines;
};
