/*
 * Compares the width of a cell's display text with the room the view's style leaves for it, and
 * answers tooltip requests by the result: helpEvent asks IsCut, then shows the text or takes down
 * a tip.
 */
#include "cut_cell_tooltip.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

void TCutCellTooltip::Install(QAbstractItemView* view) {
    // setItemDelegate takes no ownership; the parent passed here deletes the delegate with the
    // view.
    view->setItemDelegate(new TCutCellTooltip(view));
}

bool TCutCellTooltip::IsCut(const QAbstractItemView* view, const QModelIndex& index) {
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return false;
    QStyleOptionViewItem option;
    option.initFrom(view);
    // initFrom fills in the font metrics but not the item's font.
    option.font = view->font();
    option.text = text;
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.rect = view->visualRect(index);
    const QStyle* style = view->style();
    // The place the style gives the text inside the cell, margins taken off.
    const QRect place = style->subElementRect(QStyle::SE_ItemViewItemText, &option, view);
    // Text exactly as wide as its place still fits: 80 pixels in 80 is not cut, 81 is.
    return option.fontMetrics.horizontalAdvance(text) > place.width();
}

bool TCutCellTooltip::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event && view && event->type() == QEvent::ToolTip && index.isValid() &&
        !index.data(Qt::ToolTipRole).isValid()) {
        if (IsCut(view, index)) {
            // The cell's rectangle makes the tip vanish once the mouse leaves that cell.
            QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view,
                               view->visualRect(index));
            return true;
        }
        // A tip from a neighbouring cell would otherwise linger over this one.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
