#pragma once

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

// The keyboard's way to a control's context menu: the Menu key, or
// Shift+F10. Not every platform turns them into a context menu request, so a
// control that has a menu of its own sends itself the request a right click
// would, for the point given; true when the key was one of them.
inline bool OpenContextMenuByKey(QWidget* widget, QKeyEvent* event, const QPoint& at) {
    const bool menuKey = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (!menuKey && !shiftF10)
        return false;
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, widget->mapToGlobal(at),
                              event->modifiers());
    QCoreApplication::sendEvent(widget, &request);
    event->accept();
    return true;
}
