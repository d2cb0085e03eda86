#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>

#include <functional>

// A page control walked as a wizard: the pages show no tabs, and a Back and a
// Next button that the control takes over move between them. The owner may
// choose the page each step goes to through events. On the last page the Next
// button reads "&Finish" and closes a modal dialog with OK.
class TWizardPageControl : public QTabWidget {
    Q_OBJECT
public:
    using TBtnBackClick = std::function<void(QObject* Sender)>;
    using TBtnNextClick = std::function<void(QObject* Sender, bool FinalState)>;
    using TOnFinish = std::function<void(QObject* Sender)>;
    using TOnCalculatePageIndex =
        std::function<void(QObject* Sender, int CurrentPageIndex, int& NextPageIndex)>;
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TWizardPageControl(QWidget* parent = nullptr);

    TBtnBackClick OnButtonBackClick;
    TBtnNextClick OnButtonNextClick;
    TOnFinish OnFinish;
    TOnCalculatePageIndex OnCalculateNextPage;
    TOnCalculatePageIndex OnCalculatePrevPage;
    TNotifyEvent OnPageChange;

    QPushButton* BtnNext() const { return FBtnNext; }
    QPushButton* BtnBack() const { return FBtnBack; }
    void SetBtnNext(QPushButton* button);
    void SetBtnBack(QPushButton* button);
    void SetLabelHeader(QLabel* label);
    void SetLabelInfo(QLabel* label);
    void SetLabelWelcome(QLabel* label);
    void SetHeaderCaption(const QStringList& lines);
    void SetInfoCaption(const QStringList& lines);

    // The pages are in place: start on the first one.
    void Loaded();

    // The Next step for an owner that runs it itself, as a double click on
    // its list does; Sender is the owner (the Next button passes itself).
    void RunNextStep(QObject* Sender) { NextClick(Sender); }

    // The modal result that the Next button gives on the current page.
    int NextModalResult() const;

protected:
    void tabInserted(int index) override;

private:
    // The Next and Back buttons' handlers. A step may keep processing
    // messages while its handler talks to a device; a Next or Back that
    // comes meanwhile is ignored.
    void NextClick(QObject* Sender);
    void BackClick(QObject* Sender);

    void UpdateButtons();
    void UpdateCaptions();
    void SetActivePage(int index);

    QPointer<QPushButton> FBtnNext;
    QPointer<QPushButton> FBtnBack;
    QPointer<QLabel> FLabelHeader;
    QPointer<QLabel> FLabelInfo;
    QPointer<QLabel> FLabelWelcome;
    QStringList FHeaderCaption;
    QStringList FInfoCaption;
    QMetaObject::Connection FNextConnection;
    QMetaObject::Connection FBackConnection;
    bool FStepRunning = false;
};
