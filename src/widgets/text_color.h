#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

// A label's text in one colour, enabled or not.
inline void SetTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}
