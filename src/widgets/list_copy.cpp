#include "list_copy.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTreeWidget>

void CopyListViewSelection(QTreeWidget* list) {
    QString text;
    const int columns = list->columnCount();
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = list->topLevelItem(row);
        if (!item->isSelected())
            continue;
        // A row with fewer texts than columns gets empty texts for the rest.
        for (int column = 0; column < columns; ++column)
            text += item->text(column) + QLatin1Char('\t');
        text += QLatin1String("\r\n");
    }
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}
