#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;

// The program's help: its topics in a browser of their own, with contents,
// back, forward and find in the topic. One window for the program; every
// Help button and F1 show their topic in it. It never keeps the program
// running: the program ends with its main window, and the help with it.
class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent = nullptr);

    void ShowTopic(const QString& topic);
    // The file name of the topic shown.
    QString CurrentTopic() const;

    QPushButton* HelpContentsBtn;
    QPushButton* HelpBackBtn;
    QPushButton* HelpForwardBtn;
    QLineEdit* HelpFindEdit;
    QPushButton* HelpFindBtn;
    // "Not found" after a search that found nothing; hidden otherwise.
    QLabel* HelpFindResult;
    QTextBrowser* HelpBrowser;

private:
    void FindNext();
    void ShowFindResult(const QString& text);
};

// Installs the help window as the program's help, and F1 in every window:
// the topic of the focused control's nearest window or page with a help
// context ("HelpContext") or topic ("HelpTopic").
void InstallHelpWindow();
// The help window, once help was shown; null before.
THelpWindow* HelpWindow();
