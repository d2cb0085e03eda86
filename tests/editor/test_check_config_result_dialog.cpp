#include "core/message_box.h"
#include "editor/check_config_result_dialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

namespace {

// Fragments, not complete HTML: the list opens in one entry and closes in another, so the markup
// only makes sense once the entries are joined in order.
const QStringList Lines = {
    "<br><b><font color=#ff0000>Configuration has ERRORS.</font></b><br><br>", "<ul>",
    "<li>The SSID appears to be incorrect (Configuration Tab).</li>",          "</ul>",
    "<br><br><hr><b>Correct the above problems and then try again.</b>",
};

// Opens the viewer's context menu as a right click does; the menu is left
// open for the caller to read.
QMenu* OpenContextMenu(TCheckConfigResultDlg& dialog) {
    // A text browser is a scroll area, and its mouse and menu events arrive at the viewport, so
    // the event is sent there.
    QWidget* viewport = dialog.HTMLViewer1->viewport();
    const QPoint at(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    auto* menu = dialog.findChild<QMenu*>("PopupMenu1");
    // Null when there is no such menu or it does not become visible within the wait, so callers
    // check the result before using it.
    return menu && QTest::qWaitFor([menu] { return menu->isVisible(); }) ? menu : nullptr;
}

} // namespace

class TestCheckConfigResultDialog : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before each test function and each data row; the check that an empty
    // selection copies nothing relies on it.
    void init() { QGuiApplication::clipboard()->clear(); }

    void showsTheLinesAsOneHtmlDocument() {
        TCheckConfigResultDlg dialog;
        QCOMPARE(dialog.windowTitle(), "Checking Configuration...");
        dialog.SetMessages(Lines);
        auto* viewer = dialog.findChild<QTextBrowser*>("HTMLViewer1");
        QVERIFY(viewer);
        QVERIFY(viewer->isReadOnly());
        QCOMPARE(viewer->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        const QString text = viewer->toPlainText();
        QVERIFY(text.contains("Configuration has ERRORS."));
        QVERIFY(text.contains("The SSID appears to be incorrect (Configuration Tab)."));
        QVERIFY(text.endsWith("Correct the above problems and then try again."));
        QVERIFY(!text.contains("<li>"));
        // The markup is read, not shown: bold and the red colour survive.
        QVERIFY(viewer->toHtml().contains("#ff0000"));
    }

    void copyNeedsASelection() {
        TCheckConfigResultDlg dialog;
        dialog.SetMessages(Lines);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* copy = dialog.findChild<QAction*>("Copytoclipboard1");
        auto* selectAll = dialog.findChild<QAction*>("Selectall1");
        QVERIFY(copy && selectAll);
        QCOMPARE(copy->text(), "&Copy");
        QCOMPARE(selectAll->text(), "Select &All");

        QMenu* menu = OpenContextMenu(dialog);
        QVERIFY(menu);
        QVERIFY(!copy->isEnabled());
        // Hidden before it is opened again, or the second wait would be met by the menu still
        // showing from the first.
        menu->hide();

        selectAll->trigger();
        menu = OpenContextMenu(dialog);
        QVERIFY(menu);
        QVERIFY(copy->isEnabled());
        copy->trigger();
        menu->hide();

        // The copy has to offer two forms: plain text equal to what the viewer shows, and HTML for
        // programs that keep the formatting.
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QCOMPARE(data->text(), dialog.HTMLViewer1->toPlainText());
        QVERIFY(data->hasHtml());
        QVERIFY(data->html().contains("Configuration has ERRORS."));
    }

    void ctrlCCopiesTheSelection() {
        TCheckConfigResultDlg dialog;
        dialog.SetMessages(Lines);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        // Nothing selected: the clipboard stays as it was.
        QTest::keyClick(dialog.HTMLViewer1, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());

        dialog.Selectall1->trigger();
        QTest::keyClick(dialog.HTMLViewer1, Qt::Key_C, Qt::ControlModifier);
        const QString copied = QGuiApplication::clipboard()->text();
        QCOMPARE(copied, dialog.HTMLViewer1->toPlainText());
        QVERIFY(copied.contains("Correct the above problems and then try again."));
    }

    void everyWayOfClosingIsCancel_data() {
        // The numbers are the cases of the switch in the test; 3 is handled by its default branch.
        QTest::addColumn<int>("way");
        QTest::newRow("Close button") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("Enter") << 2;
        QTest::newRow("system menu") << 3;
    }
    void everyWayOfClosingIsCancel() {
        QFETCH(int, way);
        TCheckConfigResultDlg dialog;
        dialog.SetMessages(Lines);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Rejected is 0, which is also the result of a new dialog. Starting from -1 proves that
        // the closing itself set it.
        dialog.setResult(-1);
        auto* close = dialog.findChild<QPushButton*>("CloseBtn");
        QVERIFY(close);
        QCOMPARE(close->text(), "Close");
        switch (way) {
        case 0:
            QTest::mouseClick(close, Qt::LeftButton);
            break;
        case 1:
            QTest::keyClick(&dialog, Qt::Key_Escape);
            break;
        case 2:
            // In a QDialog, Enter clicks the default button, so this row also shows that no
            // default button accepts.
            QTest::keyClick(&dialog, Qt::Key_Return);
            break;
        default:
            // QDialog turns a close event into a reject, the same path as closing from the system
            // menu.
            dialog.close();
        }
        // Checked without waiting: each way has to close the dialog before its call returns.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestCheckConfigResultDialog)
#include "test_check_config_result_dialog.moc"
