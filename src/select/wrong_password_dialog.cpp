/*
 * Builds a fixed-size message about a refused password and reports the user's choice as the
 * dialog's result code. Each button's click goes to its own handler, which only closes the dialog:
 * Try Again with 2, Reset Device with QDialog's Accepted (1), Cancel with Rejected (0). The reset
 * itself is left to whoever opened the dialog.
 */
#include "wrong_password_dialog.h"

#include "widgets/named_widget.h"
#include "widgets/text_color.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TWrongPasswordDlg::TWrongPasswordDlg(bool canTryAgain, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("WrongPasswordDlg"));
    setProperty("HelpTopic", QStringLiteral("troubleshooting.html#password"));
    setWindowTitle(QStringLiteral("Login Failure"));
    // These flags replace the default ones and leave a close button in the title bar, which
    // rejects the dialog like Cancel.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    setFixedSize(371, 262);

    auto* group = new QGroupBox(QStringLiteral(" Incorrect Password "));
    auto* sorry = new QLabel(QStringLiteral("Sorry, the entered password was not correct."));
    auto* reset = new QLabel(QStringLiteral("You can reset the password and all other "
                                            "configuration settings to the factory defaults by "
                                            "clicking 'Reset Device'. "));
    reset->setWordWrap(true);
    auto* warning = new QLabel(
        QStringLiteral("WARNING.  Clicking Reset Device will clear ALL configuration data. "));
    warning->setWordWrap(true);
    SetTextColor(warning, Qt::red);
    auto* ends = new QLabel(canTryAgain ? QStringLiteral("Click 'Try Again' to type the password "
                                                         "once more. 'Cancel' ends the program.")
                                        : QStringLiteral("'Cancel' ends the program."));
    ends->setObjectName(QStringLiteral("LabelCancelEnds"));
    ends->setWordWrap(true);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(sorry);
    groupLayout->addWidget(reset);
    groupLayout->addWidget(warning);
    groupLayout->addWidget(ends);

    // Made even when it is not offered, so the public pointer and the connection below stay valid.
    BtnTryAgain = Named(new QPushButton(QStringLiteral("Try Again")), "BtnTryAgain");
    BtnTryAgain->setAutoDefault(false);
    BtnTryAgain->setVisible(canTryAgain);
    BtnReset = Named(new QPushButton(QStringLiteral("Reset Device")), "BtnReset");
    CancelButton = Named(new QPushButton(QStringLiteral("Cancel")), "CancelButton");
    // Enter and Esc both press Cancel.
    CancelButton->setDefault(true);
    // Without autoDefault the button does not become the default on gaining focus: Enter still
    // presses Cancel, and the reset takes a click or Space.
    BtnReset->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnTryAgain);
    buttons->addWidget(BtnReset);
    buttons->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    // Adding the row gives its buttons this dialog as parent, which then deletes them.
    layout->addLayout(buttons);

    connect(BtnTryAgain, &QPushButton::clicked, this, &TWrongPasswordDlg::BtnTryAgainClick);
    connect(BtnReset, &QPushButton::clicked, this, &TWrongPasswordDlg::BtnResetClick);
    connect(CancelButton, &QPushButton::clicked, this, &TWrongPasswordDlg::CancelButtonClick);
}

// The code 2 is neither Accepted nor Rejected, so only the finished signal is emitted, not
// accepted or rejected.
void TWrongPasswordDlg::BtnTryAgainClick() {
    done(TryAgain);
}

void TWrongPasswordDlg::BtnResetClick() {
    accept();
}

void TWrongPasswordDlg::CancelButtonClick() {
    reject();
}
