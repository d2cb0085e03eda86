/*
 * Walks the pages of a tab widget as a wizard. A click on Next or Back ends in NextClick or
 * BackClick, which proposes the neighbouring page, lets the owner's event replace it, shows the
 * page and then runs the remaining events. Both share one flag, so a second step cannot start
 * inside a running one. Buttons and captions are derived from the current index. They are held by
 * QPointer, so one destroyed elsewhere reads as null and is skipped.
 */
#include "wizard_page_control.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabBar>

TWizardPageControl::TWizardPageControl(QWidget* parent) : QTabWidget(parent) {
    tabBar()->hide();
    setFocusPolicy(Qt::NoFocus);
    // However a page comes to the front (a step, or its owner choosing one),
    // the buttons and captions follow it.
    connect(this, &QTabWidget::currentChanged, this, [this] {
        UpdateButtons();
        UpdateCaptions();
    });
}

// The old click connection is dropped first; otherwise a replaced button would still step the
// wizard.
void TWizardPageControl::SetBtnNext(QPushButton* button) {
    if (FBtnNext)
        disconnect(FNextConnection);
    FBtnNext = button;
    if (button) {
        FNextConnection =
            connect(button, &QPushButton::clicked, this, [this, button] { NextClick(button); });
        // A Next button that goes away takes its event with it.
        connect(button, &QObject::destroyed, this, [this] { OnButtonNextClick = nullptr; });
    }
    UpdateButtons();
}

void TWizardPageControl::SetBtnBack(QPushButton* button) {
    if (FBtnBack)
        disconnect(FBackConnection);
    FBtnBack = button;
    if (button) {
        FBackConnection =
            connect(button, &QPushButton::clicked, this, [this, button] { BackClick(button); });
        connect(button, &QObject::destroyed, this, [this] { OnButtonBackClick = nullptr; });
        button->setText(QStringLiteral("< &Back"));
        UpdateButtons();
    }
}

void TWizardPageControl::SetLabelHeader(QLabel* label) {
    FLabelHeader = label;
    UpdateCaptions();
}

void TWizardPageControl::SetLabelInfo(QLabel* label) {
    FLabelInfo = label;
    UpdateCaptions();
}

void TWizardPageControl::SetLabelWelcome(QLabel* label) {
    FLabelWelcome = label;
    UpdateCaptions();
}

void TWizardPageControl::SetHeaderCaption(const QStringList& lines) {
    FHeaderCaption = lines;
    UpdateCaptions();
}

void TWizardPageControl::SetInfoCaption(const QStringList& lines) {
    FInfoCaption = lines;
    UpdateCaptions();
}

// Setting index 0 emits no currentChanged when page 0 is already current, so the buttons and
// captions are refreshed explicitly.
void TWizardPageControl::Loaded() {
    setCurrentIndex(0);
    UpdateButtons();
    UpdateCaptions();
}

// Accepted only on the last page of two or more: with three pages, index 2 gives 1, indexes 0 and
// 1 give 0; a lone page gives 0.
int TWizardPageControl::NextModalResult() const {
    const int i = currentIndex();
    return i > 0 && i == count() - 1 ? int(QDialog::Accepted) : 0;
}

void TWizardPageControl::UpdateButtons() {
    const int i = currentIndex();
    const int n = count();
    // Index -1, a control without pages, counts as first. A lone page is first and not last, so
    // its button reads Next.
    const bool first = i <= 0;
    const bool last = !first && i == n - 1;
    if (FLabelWelcome)
        FLabelWelcome->setVisible(first);
    if (FLabelInfo)
        FLabelInfo->setVisible(!first);
    if (FLabelHeader)
        FLabelHeader->setVisible(!first);
    if (FBtnBack)
        FBtnBack->setEnabled(!first);
    if (FBtnNext)
        FBtnNext->setText(last ? QStringLiteral("&Finish") : QStringLiteral("&Next >"));
}

void TWizardPageControl::UpdateCaptions() {
    const int i = currentIndex();
    // A page without a line keeps the label's text.
    if (FLabelInfo && i >= 0 && i < FInfoCaption.size())
        FLabelInfo->setText(FInfoCaption.at(i));
    if (FLabelHeader && i >= 0 && i < FHeaderCaption.size())
        FLabelHeader->setText(FHeaderCaption.at(i));
}

void TWizardPageControl::SetActivePage(int index) {
    setCurrentIndex(index);
    UpdateButtons();
    UpdateCaptions();
}

void TWizardPageControl::NextClick(QObject* Sender) {
    if (FStepRunning)
        return;
    const QScopedValueRollback running(FStepRunning, true);
    // Like a modal dialog's button, "&Finish" sets the dialog's result before
    // the click is handled; the dialog closes once the handling is over,
    // unless a handler took the result back.
    auto* dialog = qobject_cast<QDialog*>(window());
    // Judged on the page before the step, so moving on to the last page sets no result; neither
    // does a step run by another Sender.
    if (dialog && Sender == FBtnNext && NextModalResult() != 0)
        dialog->setResult(NextModalResult());

    const int n = count();
    const int i = currentIndex();
    int next = i < n - 1 ? i + 1 : i;
    if (OnCalculateNextPage)
        OnCalculateNextPage(this, i, next);
    SetActivePage(next);
    // The index is read again after the move: with two pages the step from 0 to 1 already passes
    // true, as Finish on 1 does.
    if (OnButtonNextClick)
        OnButtonNextClick(Sender, currentIndex() == n - 1);
    if (OnPageChange)
        OnPageChange(Sender);
    if (OnFinish && currentIndex() == n - 1)
        OnFinish(this);

    // A handler that called setResult(0) keeps the dialog open; one that already closed it left it
    // hidden, so done does not run twice.
    if (dialog && dialog->result() != 0 && dialog->isVisible())
        dialog->done(dialog->result());
}

void TWizardPageControl::BackClick(QObject* Sender) {
    if (FStepRunning)
        return;
    const QScopedValueRollback running(FStepRunning, true);
    const int i = currentIndex();
    int prev = i > 0 ? i - 1 : i;
    if (OnCalculatePrevPage)
        OnCalculatePrevPage(this, i, prev);
    SetActivePage(prev);
    if (OnButtonBackClick)
        OnButtonBackClick(Sender);
    if (OnPageChange)
        OnPageChange(Sender);
}

void TWizardPageControl::tabInserted(int index) {
    QTabWidget::tabInserted(index);
    // Pages never show a tab.
    tabBar()->hide();
}
