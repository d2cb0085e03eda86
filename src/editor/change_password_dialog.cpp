/*
 * Runs a small dialog that takes a new password twice and closes with OK only when the entry
 * passes its tests. The Change button leads to accept, which asks FormCloseQuery and passes
 * control to QDialog only on true; Cancel goes directly to reject and skips the tests. The caller
 * reads NewPassword after an accepted result, while the dialog object still exists.
 */
#include "change_password_dialog.h"

#include "config/config_document.h"
#include "core/message_box.h"
#include "device/device_text.h"
#include "device/velm.h"
#include "widgets/named_widget.h"
#include "widgets/password_edit.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormChangePwd::TFormChangePwd(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormChangePwd"));
    setProperty("HelpTopic", QStringLiteral("page-accessibility.html"));
    setWindowTitle(QStringLiteral("Change Password"));
    setMinimumSize(250, 270);
    auto* group = new QGroupBox(QStringLiteral(" Enter New Password "));
    EditNewPwd1 = Named(new QLineEdit, "EditNewPwd1");
    EditNewPwd2 = Named(new QLineEdit, "EditNewPwd2");
    for (QLineEdit* edit : {EditNewPwd1, EditNewPwd2})
        SetPasswordMask(edit);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("New Password "), EditNewPwd1);
    form->addRow(QStringLiteral("Retype New Password "), EditNewPwd2);

    ButtonApply = Named(new QPushButton(QStringLiteral("Change")), "ButtonApply");
    ButtonCancel = Named(new QPushButton(QStringLiteral("Cancel")), "ButtonCancel");
    // Enter in either edit presses Change, and so goes through the same tests as a click.
    ButtonApply->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonApply);
    buttons->addWidget(ButtonCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(ButtonApply, &QPushButton::clicked, this, &TFormChangePwd::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes after the layouts are in place, when the edit already belongs to this dialog, so the
    // cursor starts in the first field.
    EditNewPwd1->setFocus();
}

// Returns the first entry exactly as typed. It is known to equal the second one only after the
// dialog was accepted.
QString TFormChangePwd::NewPassword() const {
    return EditNewPwd1->text();
}

// Stops at the first failed test, so the user sees one message at a time. The match is tested
// first, which lets the later tests look at the first edit alone.
bool TFormChangePwd::FormCloseQuery() {
    if (EditNewPwd1->text() != EditNewPwd2->text()) {
        MessageBox::Show(MessageBox::Kind::Plain,
                         QStringLiteral("The passwords you typed do not match. Type the new "
                                        "password in both text boxes."),
                         MessageBox::Buttons::Ok, this);
        return false;
    }
    // A password of exactly MaxPasswordLength passes; one character more is refused.
    if (EditNewPwd1->text().size() > MaxPasswordLength) {
        MessageBox::Show(MessageBox::Kind::Plain,
                         QStringLiteral("The password you typed is too long."),
                         MessageBox::Buttons::Ok, this);
        return false;
    }
    // The device takes its password as ISO-8859-1 text in its document: any
    // other character would arrive as a stand-in or not at all, and every
    // later open would be refused.
    if (!IsDeviceText(EditNewPwd1->text()) ||
        !ConfigDocument::IsDocumentText(EditNewPwd1->text())) {
        // One message covers both tests. For example, é (U+00E9) belongs to ISO-8859-1, while the
        // euro sign (U+20AC) does not.
        MessageBox::Show(MessageBox::Kind::Plain,
                         QStringLiteral("The password contains characters that cannot be sent to "
                                        "the device. Use only Western European (ISO-8859-1) "
                                        "characters."),
                         MessageBox::Buttons::Ok, this);
        return false;
    }
    return true;
}

// On a refusal the base accept is not called, so the dialog stays open with both entries kept for
// correction.
void TFormChangePwd::accept() {
    // Cancel is never refused; OK only with a usable password.
    if (FormCloseQuery())
        QDialog::accept();
}
