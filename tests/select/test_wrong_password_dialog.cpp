/*
 * Checks the result code for each way of leaving the wrong password dialog. Every data row pairs
 * an action number with the expected result, and the test performs that action on a freshly shown
 * dialog, which must then be hidden.
 */
#include "select/wrong_password_dialog.h"

#include <QPushButton>
#include <QTest>

class TestWrongPasswordDialog : public QObject {
    Q_OBJECT

private slots:
    void results_data() {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("result");
        QTest::newRow("reset device") << 0 << int(QDialog::Accepted);
        QTest::newRow("cancel") << 1 << int(QDialog::Rejected);
        // Return must give the same result as Cancel, so pressing it by reflex neither accepts the
        // reset nor tries again.
        QTest::newRow("enter") << 2 << int(QDialog::Rejected);
        QTest::newRow("escape") << 3 << int(QDialog::Rejected);
        QTest::newRow("close box") << 4 << int(QDialog::Rejected);
        QTest::newRow("try again") << 5 << TWrongPasswordDlg::TryAgain;
    }
    void results() {
        QFETCH(int, action);
        TWrongPasswordDlg dialog(true);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Login Failure"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Rejected is 0, also a new dialog's result; starting from -1 proves that the action set
        // it.
        dialog.setResult(-1);
        switch (action) {
        case 0:
            QTest::mouseClick(dialog.BtnReset, Qt::LeftButton);
            break;
        case 1:
            QTest::mouseClick(dialog.CancelButton, Qt::LeftButton);
            break;
        case 2:
            QTest::keyClick(&dialog, Qt::Key_Return);
            break;
        case 3:
            QTest::keyClick(&dialog, Qt::Key_Escape);
            break;
        case 5:
            QTest::mouseClick(dialog.BtnTryAgain, Qt::LeftButton);
            break;
        default:
            // Action 4, the close box, has no case of its own and lands here.
            dialog.close();
        }
        QVERIFY(!dialog.isVisible());
        QTEST(dialog.result(), "result");
    }
};

QTEST_MAIN(TestWrongPasswordDialog)
#include "test_wrong_password_dialog.moc"
