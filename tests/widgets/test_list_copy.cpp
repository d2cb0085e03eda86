/*
 * Checks the text that CopyListViewSelection puts on the clipboard for the selected rows of a tree
 * widget. The tests share one list, and Qt Test runs init before each of them, so rows, selection
 * and clipboard start out the same. In the expected text a tab follows every cell, the last one
 * too, and CR LF ends the row.
 */
#include "widgets/list_copy.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTreeWidget>

class TestListCopy : public QObject {
    Q_OBJECT

    QTreeWidget list;

private slots:
    void init() {
        list.clear();
        list.setColumnCount(3);
        list.setSelectionMode(QAbstractItemView::MultiSelection);
        for (int row = 0; row < 6; ++row)
            list.addTopLevelItem(
                new QTreeWidgetItem({QStringLiteral("Row%1").arg(row),
                                     QStringLiteral("v%1").arg(row), QStringLiteral("t")}));
        // A known text shows whether a copy touched the clipboard: with nothing selected it must
        // still be there.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }

    void oneRow() {
        list.topLevelItem(0)->setText(0, QStringLiteral("Port"));
        list.topLevelItem(0)->setText(1, QStringLiteral("11416"));
        list.topLevelItem(0)->setText(2, QStringLiteral("TCP/IP"));
        list.topLevelItem(0)->setSelected(true);
        CopyListViewSelection(&list);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Port\t11416\tTCP/IP\t\r\n"));
    }

    void rowsInListOrder() {
        // Row 5 is selected before row 2, so output in selection order would fail the comparison.
        list.topLevelItem(5)->setSelected(true);
        list.topLevelItem(2)->setSelected(true);
        CopyListViewSelection(&list);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("Row2\tv2\tt\t\r\nRow5\tv5\tt\t\r\n"));
    }

    void nothingSelectedKeepsClipboard() {
        CopyListViewSelection(&list);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    void shortRowGetsEmptyTexts() {
        // One text in a three-column list: the two missing cells still add their tabs, which makes
        // three.
        auto* item = new QTreeWidgetItem({QStringLiteral("Only")});
        list.addTopLevelItem(item);
        item->setSelected(true);
        CopyListViewSelection(&list);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Only\t\t\t\r\n"));
    }
};

QTEST_MAIN(TestListCopy)
#include "test_list_copy.moc"
