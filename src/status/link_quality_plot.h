#pragma once

#include "status/link_quality_history.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPolygonF>
#include <QStaticText>
#include <QWidget>

#include <optional>
#include <vector>

// The Status page's plot of the link over the last ten minutes: the signal
// strength (dBm, left axis) and the round-trip time (ms, right axis) of each
// live tick, a gap where a value is unknown or ticks did not come, and the
// connection state changes marked on the time axis. The tooltip tells the
// tick under the mouse; Ctrl+C copies every tick as text. It only draws:
// the ticks live in its TLinkQualityHistory.
class TLinkQualityPlot : public QWidget {
    Q_OBJECT
public:
    // The signal axis, fixed so that positions compare over time.
    static constexpr int SignalAxisMin = -100;
    static constexpr int SignalAxisMax = -20;

    explicit TLinkQualityPlot(QWidget* parent = nullptr);

    void AddSample(const TLinkSample& sample);
    void Clear();
    const TLinkQualityHistory& History() const { return FHistory; }

    // The series' lines as they are drawn now, in the widget's coordinates:
    // one per run of joined ticks with a value; a run of one tick shows as a
    // dot.
    QList<QPolygonF> Lines(TLinkValue series) const;
    // Where the ticks are drawn: the time axis runs along its bottom, the
    // newest tick at its right edge.
    QRectF PlotArea() const;
    // Puts the ticks on the clipboard as Ctrl+C does.
    void CopyToClipboard() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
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
    TMargins Margins() const;
    // The plot area is measured once for each size and font.
    void Measure();
    // The label texts, laid out once for each font, before the first paint
    // with it.
    void PrepareLabels();
    double X(std::int64_t timeMs) const;
    double Y(TLinkValue series, int value) const;
    // Calls draw(points, count) for each run of joined ticks with a value;
    // the points live in a buffer that the next run reuses.
    template <class Draw> void ForEachLine(TLinkValue series, Draw draw) const;
    // The tick under a point of the widget.
    std::optional<std::size_t> SampleAt(const QPoint& at) const;
    void UpdateHover(const QPoint& at);
    // Frame, grid, the signal and time axes' labels and the legend: they
    // change only with the size and the look.
    void RenderBackground();
    // The round-trip axis' labels, which follow the largest round trip.
    void DrawRoundTripAxis(QPainter& painter) const;
    const QStaticText& RoundTripLabel(int value) const;
    void DrawStateMarks(QPainter& painter) const;
    // A state mark's label, drawn once for each state.
    const QPixmap& MarkLabel(int state) const;
    void DrawHover(QPainter& painter) const;

    TLinkQualityHistory FHistory;
    bool FLabelsPrepared = false;
    QFont FMarkFont;
    QRectF FArea;
    QPixmap FBackground;
    mutable QHash<int, QPixmap> FMarkLabels;
    mutable QHash<int, QStaticText> FTripLabels;
    int FTripMax = 0;
    std::optional<std::int64_t> FHoverTime;
    mutable std::vector<QPointF> FRunPoints;
};
