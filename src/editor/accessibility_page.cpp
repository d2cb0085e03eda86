#include "accessibility_page.h"

#include "editor/change_password_dialog.h"
#include "widgets/message_box_presenter.h"
#include "widgets/named_widget.h"
#include "widgets/password_edit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TAccessibilityPage::TAccessibilityPage(QWidget* parent) : QWidget(parent) {
    GroupBoxNetworkAccessibility = new QGroupBox(QStringLiteral(" Network Accessibility "));
    RBPublic =
        Named(new QRadioButton(QStringLiteral("Public (visible for all, no password to connect)")),
              "RBPublic");
    RBProtected = Named(
        new QRadioButton(QStringLiteral("Protected (visible for all, password needed to connect)")),
        "RBProtected");
    RBPrivate =
        Named(new QRadioButton(QStringLiteral("Private (invisible, password needed to connect)")),
              "RBPrivate");
    // Checked before any signal is connected, so no handler runs for it. The password row is
    // therefore disabled by hand below to match the public level.
    RBPublic->setChecked(true);
    LabelConnectionPwd =
        Named(new QLabel(QStringLiteral("Connection Password")), "LabelConnectionPwd");
    EditConnectionPwd = Named(new QLineEdit, "EditConnectionPwd");
    SetPasswordMask(EditConnectionPwd);
    LabelConnectionPwd->setEnabled(false);
    EditConnectionPwd->setEnabled(false);
    // The layout makes the group box the parent of its buttons. Radio buttons exclude one another
    // among siblings, so this choice stays independent of the one in the flash group.
    auto* access = new QGridLayout(GroupBoxNetworkAccessibility);
    access->addWidget(RBPublic, 0, 0, 1, 2);
    access->addWidget(RBProtected, 1, 0, 1, 2);
    access->addWidget(RBPrivate, 2, 0, 1, 2);
    access->addWidget(LabelConnectionPwd, 3, 0);
    access->addWidget(EditConnectionPwd, 3, 1);
    LabelConnectionPwd->setBuddy(EditConnectionPwd);

    GroupBox6 = Named(new QGroupBox(QStringLiteral("CAN Encryption Password")), "GroupBox6");
    CheckBoxEncryptTraffic =
        Named(new QCheckBox(QStringLiteral("Encrypt Traffic")), "CheckBoxEncryptTraffic");
    LabelEncryptionPassword =
        Named(new QLabel(QStringLiteral("Encryption Password")), "LabelEncryptionPassword");
    EditCanEncryptionPwd = Named(new QLineEdit, "EditCanEncryptionPwd");
    SetPasswordMask(EditCanEncryptionPwd);
    LabelEncryptionPassword->setEnabled(false);
    EditCanEncryptionPwd->setEnabled(false);
    auto* encryption = new QGridLayout(GroupBox6);
    encryption->addWidget(CheckBoxEncryptTraffic, 0, 0, 1, 2);
    encryption->addWidget(LabelEncryptionPassword, 1, 0);
    encryption->addWidget(EditCanEncryptionPwd, 1, 1);
    LabelEncryptionPassword->setBuddy(EditCanEncryptionPwd);

    GroupBoxFlashPassword = new QGroupBox(QStringLiteral(" Flash Parameter Password "));
    RadioButtonNoPassword =
        Named(new QRadioButton(QStringLiteral("No password")), "RadioButtonNoPassword");
    RadioButtonProtectPwd = Named(new QRadioButton(QStringLiteral("Password Protect my Device ")),
                                  "RadioButtonProtectPwd");
    RadioButtonNoPassword->setChecked(true);
    BitBtnChangePwd =
        Named(new QPushButton(QStringLiteral("Change &Password...")), "BitBtnChangePwd");
    BitBtnChangePwd->setEnabled(false);
    auto* flash = new QGridLayout(GroupBoxFlashPassword);
    flash->addWidget(RadioButtonNoPassword, 0, 0);
    flash->addWidget(RadioButtonProtectPwd, 1, 0);
    flash->addWidget(BitBtnChangePwd, 1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBoxNetworkAccessibility);
    layout->addWidget(GroupBox6);
    layout->addWidget(GroupBoxFlashPassword);
    layout->addStretch(1);

    // Switching levels toggles two buttons, one off and one on. Acting only on the checked one
    // gives one report per switch: going from public to private reports RBPrivate and nothing for
    // RBPublic.
    for (QRadioButton* level : {RBPublic, RBProtected, RBPrivate})
        connect(level, &QRadioButton::toggled, this, [this, level](bool checked) {
            if (checked)
                RBPrivateToggle(level);
        });
    connect(CheckBoxEncryptTraffic, &QCheckBox::toggled, this,
            &TAccessibilityPage::EncryptTrafficCheck);
    for (QRadioButton* protection : {RadioButtonNoPassword, RadioButtonProtectPwd})
        connect(protection, &QRadioButton::toggled, this, [this, protection](bool checked) {
            if (checked)
                RadioButtonProtectPwdClick(protection);
        });
    connect(BitBtnChangePwd, &QPushButton::clicked, this,
            &TAccessibilityPage::BitBtnChangePwdClick);
    // textChanged also fires when code sets a different text, so filling these edits by setText
    // reports ConfigChange just as typing does.
    for (QLineEdit* edit : {EditConnectionPwd, EditCanEncryptionPwd})
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { emit ConfigChange(edit); });
}

int TAccessibilityPage::AccessLevel() const {
    if (RBPublic->isChecked())
        return 1;
    if (RBProtected->isChecked())
        return 2;
    // Private is the remaining case and is not tested itself.
    return 3;
}

// The enabled state comes from the buttons; Sender is only passed on. A typed password stays in
// the edit when it is disabled.
void TAccessibilityPage::RBPrivateToggle(QObject* Sender) {
    const bool needsPassword = RBPrivate->isChecked() || RBProtected->isChecked();
    LabelConnectionPwd->setEnabled(needsPassword);
    EditConnectionPwd->setEnabled(needsPassword);
    emit ConfigChange(Sender);
}

void TAccessibilityPage::EncryptTrafficCheck() {
    const bool encrypted = CheckBoxEncryptTraffic->isChecked();
    EditCanEncryptionPwd->setEnabled(encrypted);
    LabelEncryptionPassword->setEnabled(encrypted);
    emit ConfigChange(CheckBoxEncryptTraffic);
}

void TAccessibilityPage::RadioButtonProtectPwdClick(QObject* Sender) {
    if (RadioButtonNoPassword->isChecked() && FDevicePassword)
        FDevicePassword->clear();
    BitBtnChangePwd->setEnabled(RadioButtonProtectPwd->isChecked());
    emit ConfigChange(Sender);
}

void TAccessibilityPage::BitBtnChangePwdClick() {
    {
        TFormChangePwd dialog(this);
        if (ExecDialog(&dialog) == QDialog::Accepted && FDevicePassword)
            *FDevicePassword = dialog.NewPassword();
    }
    emit ConfigChange(BitBtnChangePwd);
}

void TAccessibilityPage::ResetToDefaults() {
    // Works through the toggled signal: if protection was chosen, RadioButtonProtectPwdClick
    // clears the password and emits ConfigChange. If this button is already checked, no signal
    // fires and nothing else happens.
    RadioButtonNoPassword->setChecked(true);
}

void TAccessibilityPage::SetCanEncryptionShown(bool shown) {
    // Only visibility changes; the check box and the password keep their values while hidden.
    GroupBox6->setVisible(shown);
}
