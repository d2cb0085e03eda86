#pragma once

#include <QDialog>
#include <QStringList>

class QAction;
class QKeyEvent;
class QMenu;
class QPushButton;
class QTextBrowser;

// Shows an HTML list of problems: those of the configuration check, or the
// device library's reason for rejecting a document. Created for one use,
// given its lines, shown modally; every way of closing it gives the Cancel
// result.
class TCheckConfigResultDlg : public QDialog {
    Q_OBJECT
public:
    explicit TCheckConfigResultDlg(QWidget* parent = nullptr);

    // Keeps a copy of the lines and shows them, joined by line breaks, as one
    // HTML document.
    void SetMessages(const QStringList& messages);

    QTextBrowser* HTMLViewer1;
    QPushButton* CloseBtn;
    QPushButton* HelpBtn;
    QMenu* PopupMenu1;
    QAction* Copytoclipboard1;
    QAction* Selectall1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when the key was handled.
    bool HTMLViewer1KeyDown(QKeyEvent* event);
    void PopupMenu1Popup();
    void Copytoclipboard1Click();
    void Selectall1Click();
    void HelpBtnClick();

    QStringList FMessages;
};
