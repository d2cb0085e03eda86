#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

// Shows a cell's whole text as its tooltip when the column is too narrow for
// it, so that fixed column widths never hide what a cell says. A cell whose
// text fits, or that has a tooltip of its own, is left as it is.
class TCutCellTooltip : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Gives the view's cells this behaviour; the view owns the delegate.
    static void Install(QAbstractItemView* view);

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The cell's text does not fit into its place in the view.
    static bool IsCut(const QAbstractItemView* view, const QModelIndex& index);
};
