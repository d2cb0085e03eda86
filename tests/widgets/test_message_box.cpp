/*
 * Tests message boxes and dialogs both with a test scope and with real widgets. While a TTestScope
 * is alive, Show takes its answer from the scope's queue and leaves a record there, and ExecDialog
 * goes to the scope's handler. Boxes from CreateWidgetBox are inspected directly for text format
 * and default button. The last test uses no scope and checks that calls still return when nobody
 * can answer.
 */
#include "core/message_box.h"
#include "widgets/message_box_presenter.h"

#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include <algorithm>
#include <optional>

class TestMessageBox : public QObject {
    Q_OBJECT

private slots:
    void answersAndRecords() {
        MessageBox::TTestScope scope;
        // One answer serves three boxes: the first takes Yes, and the other two fall back to the
        // closing answer of their button set, No for YesNo and Abort for OkAbort.
        scope.QueueAnswer(MessageBox::Result::Yes);
        QCOMPARE(MessageBox::Show(MessageBox::Kind::Confirmation, QStringLiteral("Apply?"),
                                  MessageBox::Buttons::YesNo),
                 MessageBox::Result::Yes);
        // Without a queued answer the box is closed like a user would close it.
        QCOMPARE(MessageBox::Show(MessageBox::Kind::Warning, QStringLiteral("Sure?"),
                                  MessageBox::Buttons::YesNo),
                 MessageBox::Result::No);
        QCOMPARE(MessageBox::Show(MessageBox::Kind::Error, QStringLiteral("Unknown device"),
                                  MessageBox::Buttons::OkAbort),
                 MessageBox::Result::Abort);
        // TakeShown hands over the records, oldest first, and empties the scope, which the final
        // check relies on.
        const QList<MessageBox::TShown> shown = scope.TakeShown();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[0].text, QStringLiteral("Apply?"));
        QCOMPARE(shown[0].kind, MessageBox::Kind::Confirmation);
        QCOMPARE(shown[2].buttons, MessageBox::Buttons::OkAbort);
        QVERIFY(scope.Shown().isEmpty());
    }

    void dialogsGoToTheHandler() {
        MessageBox::TTestScope scope;
        QDialog dialog;
        // With no handler set, ExecDialog reports Rejected at once instead of waiting for input.
        QCOMPARE(ExecDialog(&dialog), int(QDialog::Rejected));
        QObject* seen = nullptr;
        // The handler's return value becomes the result of ExecDialog. It writes to a local by
        // reference, so it must not be called after this test ends.
        scope.SetDialogHandler([&](QObject* d) {
            seen = d;
            return int(QDialog::Accepted);
        });
        QCOMPARE(ExecDialog(&dialog), int(QDialog::Accepted));
        QCOMPARE(seen, &dialog);
    }

    // What a box says may come from a device or a file: it is shown as the
    // characters it holds, never as markup.
    void boxesShowTextAsText() {
        const QString text =
            QStringLiteral("Family <b>zap</b> <img src=\"x\"> <a href=\"y\">z</a>");
        const std::unique_ptr<QMessageBox> box = CreateWidgetBox(
            MessageBox::Kind::Warning, text, MessageBox::Buttons::Ok, nullptr, std::nullopt);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        // The box draws its message through a child label, so the format is checked there as well.
        // The label is found by its exact text, markup characters included.
        const QList<QLabel*> labels = box->findChildren<QLabel*>();
        const auto shown = std::find_if(labels.begin(), labels.end(),
                                        [&](const QLabel* label) { return label->text() == text; });
        QVERIFY(shown != labels.end());
        QCOMPARE((*shown)->textFormat(), Qt::PlainText);
    }

    // Enter presses the default button: the first of the set, unless the
    // caller named another one.
    void enterPressesTheDefaultButton_data() {
        // Qt Test pairs this slot with the test by the _data suffix; column names and types must
        // match the QFETCH lines there.
        QTest::addColumn<bool>("namedNo");
        QTest::addColumn<int>("pressed");
        QTest::newRow("first of the set") << false << int(QMessageBox::Yes);
        QTest::newRow("named No") << true << int(QMessageBox::No);
    }
    void enterPressesTheDefaultButton() {
        QFETCH(bool, namedNo);
        QFETCH(int, pressed);
        const std::unique_ptr<QMessageBox> box = CreateWidgetBox(
            MessageBox::Kind::Warning, QStringLiteral("Erase?"), MessageBox::Buttons::YesNo,
            nullptr, namedNo ? std::optional(MessageBox::Result::No) : std::nullopt);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QTest::keyClick(box.get(), Qt::Key_Return);
        // Events are processed until the box has closed, so clickedButton is read only after the
        // key press took effect.
        QTRY_VERIFY(!box->isVisible());
        QCOMPARE(box->standardButton(box->clickedButton()), QMessageBox::StandardButton(pressed));
    }

    void headlessRunAnswersAsClosed() {
        // Offscreen, with no test scope: nothing blocks.
        InstallWidgetMessageBoxes();
        QCOMPARE(MessageBox::Show(MessageBox::Kind::Information, QStringLiteral("Done"),
                                  MessageBox::Buttons::OkCancel),
                 MessageBox::Result::Cancel);
        QDialog dialog;
        QCOMPARE(ExecDialog(&dialog), int(QDialog::Rejected));
        // An empty presenter replaces the widget one. Show must still return, here with the only
        // button the box has.
        MessageBox::SetPresenter({});
        QCOMPARE(MessageBox::Show(MessageBox::Kind::Error, QStringLiteral("No window"),
                                  MessageBox::Buttons::Ok),
                 MessageBox::Result::Ok);
    }
};

QTEST_MAIN(TestMessageBox)
#include "test_message_box.moc"
