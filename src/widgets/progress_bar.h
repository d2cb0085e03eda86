#pragma once

#include <QProgressBar>

// The bar of the signal strength display. Qt draws its own background, so the
// class only gives the control its own type.
class TProgressBar : public QProgressBar {
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;
};
