#pragma once

#include <QList>
#include <QWidget>

#include <optional>

// A small line of one network's signal per scan, the newest scan at the
// right; a gap where a scan did not hear the network. Drawn over the band
// that the network list shows. It takes the focus, so that the keyboard's
// Menu key or Shift+F10 reaches the context menu its owner gives it.
class TSignalSparkline : public QWidget {
    Q_OBJECT
public:
    static constexpr int BandMin = -90;
    static constexpr int BandMax = -35;

    explicit TSignalSparkline(QWidget* parent = nullptr);

    // The readings per scan, oldest first; none: nothing to show.
    void SetSignals(const QList<std::optional<int>>& readings, const QString& summary);
    const QList<std::optional<int>>& Signals() const { return FSignals; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<std::optional<int>> FSignals;
};
