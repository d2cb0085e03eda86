/*
 * Puts a wizard page control in a real, shown dialog, clicks its buttons and checks which page,
 * captions, button states and dialog result follow. Each test builds its own fixture with the
 * number of pages it needs. The fixture's handlers append to one log, so a test can compare the
 * order of the callbacks as well as the end state. A test that replaces a handler loses that
 * handler's log entries and looks at the page or the dialog instead.
 */
#include "select/wizard_page_control.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

// A dialog with a wizard of n pages and a log of its events.
struct TWizardFixture {
    // The widgets below are created without a parent and become children of the dialog through its
    // layout. Destroying the dialog frees them, and the raw pointers own nothing.
    QDialog dialog;
    TWizardPageControl* wizard;
    QPushButton* next;
    QPushButton* back;
    QLabel* welcome;
    QLabel* info;
    QLabel* header;
    QStringList events;

    explicit TWizardFixture(int pages) {
        auto* layout = new QVBoxLayout(&dialog);
        wizard = new TWizardPageControl;
        for (int page = 0; page < pages; ++page)
            wizard->addTab(new QWidget, QStringLiteral("page %1").arg(page));
        next = new QPushButton;
        back = new QPushButton;
        welcome = new QLabel;
        info = new QLabel;
        header = new QLabel;
        for (QWidget* widget : {static_cast<QWidget*>(wizard), static_cast<QWidget*>(next),
                                static_cast<QWidget*>(back), static_cast<QWidget*>(welcome),
                                static_cast<QWidget*>(info), static_cast<QWidget*>(header)})
            layout->addWidget(widget);
        wizard->SetBtnNext(next);
        wizard->SetBtnBack(back);
        wizard->SetLabelWelcome(welcome);
        wizard->SetLabelInfo(info);
        wizard->SetLabelHeader(header);
        // nextPage arrives holding the proposed target, and a handler may overwrite it. A click on
        // page 0 of two logs "next 0->1".
        wizard->OnCalculateNextPage = [this](QObject*, int current, int& nextPage) {
            events << QStringLiteral("next %1->%2").arg(current).arg(nextPage);
        };
        wizard->OnCalculatePrevPage = [this](QObject*, int current, int& prev) {
            events << QStringLiteral("prev %1->%2").arg(current).arg(prev);
        };
        // With two pages, final is already true on the click that leaves page 0, so it logs
        // "nextclick 1" before the last page is reported as reached.
        wizard->OnButtonNextClick = [this](QObject*, bool final) {
            events << QStringLiteral("nextclick %1").arg(final);
        };
        wizard->OnButtonBackClick = [this](QObject*) {
            events << QStringLiteral("backclick");
        };
        wizard->OnPageChange = [this](QObject*) {
            events << QStringLiteral("change");
        };
        wizard->OnFinish = [this](QObject*) {
            events << QStringLiteral("finish");
        };
        wizard->Loaded();
        // isVisible() of a child stays false until its window is shown; without this, the checks
        // for hidden labels would pass whatever the wizard did.
        dialog.show();
    }
};

class TestWizardPageControl : public QObject {
    Q_OBJECT

private slots:
    void buttonsFollowThePage() {
        TWizardFixture f(2);
        QCOMPARE(f.back->text(), QStringLiteral("< &Back"));
        QCOMPARE(f.wizard->currentIndex(), 0);
        QVERIFY(f.welcome->isVisible());
        QVERIFY(!f.info->isVisible());
        QVERIFY(!f.header->isVisible());
        QVERIFY(!f.back->isEnabled());
        QCOMPARE(f.next->text(), QStringLiteral("&Next >"));
        QCOMPARE(f.wizard->NextModalResult(), 0);

        QTest::mouseClick(f.next, Qt::LeftButton);
        QCOMPARE(f.wizard->currentIndex(), 1);
        QVERIFY(!f.welcome->isVisible());
        QVERIFY(f.info->isVisible());
        QVERIFY(f.back->isEnabled());
        QCOMPARE(f.next->text(), QStringLiteral("&Finish"));
        QCOMPARE(f.wizard->NextModalResult(), int(QDialog::Accepted));
        // Arriving on the last page already finishes.
        QCOMPARE(f.events, (QStringList{"next 0->1", "nextclick 1", "change", "finish"}));
        QVERIFY(f.dialog.isVisible());
    }

    void finishClosesTheDialogWithOk() {
        TWizardFixture f(2);
        QTest::mouseClick(f.next, Qt::LeftButton);
        // Drops the entries of the click that reached the last page, so the comparison below sees
        // the second click alone.
        f.events.clear();
        QTest::mouseClick(f.next, Qt::LeftButton);
        QCOMPARE(f.wizard->currentIndex(), 1);
        // The proposal stops at the last index, hence 1->1, and the change is reported although
        // the page stays the same.
        QCOMPARE(f.events, (QStringList{"next 1->1", "nextclick 1", "change", "finish"}));
        QVERIFY(!f.dialog.isVisible());
        QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
    }

    void handlerMayTakeTheResultBack() {
        TWizardFixture f(2);
        QTest::mouseClick(f.next, Qt::LeftButton);
        // Runs during the click that would close the dialog. The dialog stays open only if its
        // result is set before this handler and looked at again after it, so that order matters.
        f.wizard->OnCalculateNextPage = [&](QObject*, int, int&) {
            f.dialog.setResult(0);
        };
        QTest::mouseClick(f.next, Qt::LeftButton);
        QVERIFY(f.dialog.isVisible());
    }

    void backOnTheFirstPageStays() {
        TWizardFixture f(3);
        // An owner may leave Back enabled there.
        f.back->setEnabled(true);
        QTest::mouseClick(f.back, Qt::LeftButton);
        QCOMPARE(f.wizard->currentIndex(), 0);
        // The proposed page stops at 0 instead of going to -1; the click and the change are still
        // reported.
        QCOMPARE(f.events, (QStringList{"prev 0->0", "backclick", "change"}));
        QTest::mouseClick(f.next, Qt::LeftButton);
        QCOMPARE(f.next->text(), QStringLiteral("&Next >")); // a middle page
        QTest::mouseClick(f.back, Qt::LeftButton);
        QCOMPARE(f.wizard->currentIndex(), 0);
    }

    void ownerKeepsThePage() {
        TWizardFixture f(2);
        // Overrides the proposed page 1 with 0, so the button must not turn to "&Finish" either.
        f.wizard->OnCalculateNextPage = [](QObject*, int current, int& next) {
            next = current;
        };
        QTest::mouseClick(f.next, Qt::LeftButton);
        QCOMPARE(f.wizard->currentIndex(), 0);
        QCOMPARE(f.next->text(), QStringLiteral("&Next >"));
    }

    void singlePageNeverFinishes() {
        // Page 0 is both the first and the last here, and it is treated as a first page.
        TWizardFixture f(1);
        QCOMPARE(f.next->text(), QStringLiteral("&Next >"));
        QCOMPARE(f.wizard->NextModalResult(), 0);
    }

    void captionsPerPage() {
        TWizardFixture f(3);
        f.info->setText(QStringLiteral("kept"));
        f.wizard->SetInfoCaption({QStringLiteral("info 0"), QStringLiteral("info 1")});
        f.wizard->SetHeaderCaption(
            {QStringLiteral("head 0"), QStringLiteral("head 1"), QStringLiteral("head 2")});
        // The new caption replaces "kept" at once, without a page change.
        QCOMPARE(f.info->text(), QStringLiteral("info 0"));
        QTest::mouseClick(f.next, Qt::LeftButton);
        QCOMPARE(f.info->text(), QStringLiteral("info 1"));
        QTest::mouseClick(f.next, Qt::LeftButton);
        QCOMPARE(f.info->text(), QStringLiteral("info 1")); // no line for page 2
        QCOMPARE(f.header->text(), QStringLiteral("head 2"));
    }

    void pagesNeverShowTabs() {
        TWizardFixture f(2);
        f.wizard->addTab(new QWidget, QStringLiteral("late"));
        QVERIFY(!f.wizard->tabBar()->isVisible());
    }

    void removedButtonIsForgotten() {
        TWizardFixture f(2);
        // A deleted child leaves its parent, so the dialog won't free it again. f.next dangles
        // from here on.
        delete f.next;
        QVERIFY(f.wizard->BtnNext() == nullptr);
        // The handler the fixture installed goes together with its button.
        QVERIFY(!f.wizard->OnButtonNextClick);
        f.wizard->RunNextStep(&f.dialog); // the owner's step works without a button
        QCOMPARE(f.wizard->currentIndex(), 1);
    }
};

QTEST_MAIN(TestWizardPageControl)
#include "test_wizard_page_control.moc"
