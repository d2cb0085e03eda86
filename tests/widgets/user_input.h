#pragma once

// What a user does to a dialog's controls, and time passing for its timers,
// for the unit tests of dialogs and pages: controls are found by their
// object names and worked with keys and clicks, never through a handler.

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>

namespace UserInput {

// Chooses an item of a combo box from its drop-down list with the keyboard:
// F4 opens the list, the arrow keys walk it and Return takes the item, so
// that the box reports one choice and none of the items passed on the way.
// False when there is no such item or the list did not take the choice.
inline bool Choose(QComboBox* box, const QString& itemText) {
    const int target = box ? box->findText(itemText) : -1;
    if (target < 0)
        return false;
    QTest::keyClick(box, Qt::Key_F4);
    QAbstractItemView* list = box->view();
    if (!list->isVisible())
        return false;
    if (!list->currentIndex().isValid())
        QTest::keyClick(list, Qt::Key_Home);
    const int start = list->currentIndex().row();
    for (int row = start; row < target; ++row)
        QTest::keyClick(list, Qt::Key_Down);
    for (int row = start; row > target; --row)
        QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    return box->currentIndex() == target && !list->isVisible();
}

// The timer's period is over: it fires as the event loop would make it fire,
// at once. A stopped timer does not fire; false then.
inline bool Elapse(QTimer* timer) {
    if (!timer || !timer->isActive())
        return false;
    QTimerEvent event(timer->timerId());
    QCoreApplication::sendEvent(timer, &event);
    return true;
}

} // namespace UserInput
