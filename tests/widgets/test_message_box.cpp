#include "app/message_box.h"
#include "widgets/message_box_presenter.h"

#include <QDialog>
#include <QTest>

class TestMessageBox : public QObject {
    Q_OBJECT

private slots:
    void answersAndRecords() {
        MessageBox::TTestScope scope;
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
        QCOMPARE(ExecDialog(&dialog), int(QDialog::Rejected));
        QObject* seen = nullptr;
        scope.SetDialogHandler([&](QObject* d) {
            seen = d;
            return int(QDialog::Accepted);
        });
        QCOMPARE(ExecDialog(&dialog), int(QDialog::Accepted));
        QCOMPARE(seen, &dialog);
    }

    void headlessRunAnswersAsClosed() {
        // Offscreen, with no test scope: nothing blocks.
        InstallWidgetMessageBoxes();
        QCOMPARE(MessageBox::Show(MessageBox::Kind::Information, QStringLiteral("Done"),
                                  MessageBox::Buttons::OkCancel),
                 MessageBox::Result::Cancel);
        QDialog dialog;
        QCOMPARE(ExecDialog(&dialog), int(QDialog::Rejected));
        MessageBox::SetPresenter({});
        QCOMPARE(MessageBox::Show(MessageBox::Kind::Error, QStringLiteral("No window"),
                                  MessageBox::Buttons::Ok),
                 MessageBox::Result::Ok);
    }
};

QTEST_MAIN(TestMessageBox)
#include "test_message_box.moc"
