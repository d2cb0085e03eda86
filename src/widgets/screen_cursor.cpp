/*
 * Shows the hourglass as Qt's override cursor, replacing one already set.
 */
#include "screen_cursor.h"

#include <QApplication>
#include <QCursor>

void ShowHourglass() {
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(Qt::WaitCursor);
    else
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void RestoreCursor() {
    // Qt stacks override cursors, so a single restore could leave another showing.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

bool HourglassShown() {
    return QApplication::overrideCursor() != nullptr;
}
