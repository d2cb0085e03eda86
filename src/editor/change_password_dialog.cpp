#include "change_password_dialog.h"

#include "app/message_box.h"
#include "select/velm.h"
#include "widgets/named_widget.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormChangePwd::TFormChangePwd(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormChangePwd"));
    setWindowTitle(QStringLiteral("Change Password"));
    setMinimumSize(250, 270);
    auto* group = new QGroupBox(QStringLiteral(" Enter New Password "));
    EditNewPwd1 = Named(new QLineEdit, "EditNewPwd1");
    EditNewPwd2 = Named(new QLineEdit, "EditNewPwd2");
    for (QLineEdit* edit : {EditNewPwd1, EditNewPwd2})
        edit->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("New Password "), EditNewPwd1);
    form->addRow(QStringLiteral("Retype New Password "), EditNewPwd2);

    ButtonApply = Named(new QPushButton(QStringLiteral("Change")), "ButtonApply");
    ButtonCancel = Named(new QPushButton(QStringLiteral("Cancel")), "ButtonCancel");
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
    EditNewPwd1->setFocus();
}

QString TFormChangePwd::NewPassword() const {
    return EditNewPwd1->text();
}

bool TFormChangePwd::FormCloseQuery() {
    if (EditNewPwd1->text() != EditNewPwd2->text()) {
        MessageBox::Show(MessageBox::Kind::Plain,
                         QStringLiteral("The passwords you typed do not match. Type the new "
                                        "password in both text boxes."),
                         MessageBox::Buttons::Ok, this);
        return false;
    }
    if (EditNewPwd1->text().size() > MaxPasswordLength) {
        MessageBox::Show(MessageBox::Kind::Plain,
                         QStringLiteral("The password you typed is too long."),
                         MessageBox::Buttons::Ok, this);
        return false;
    }
    return true;
}

void TFormChangePwd::accept() {
    // Cancel is never refused; OK only with a usable password.
    if (FormCloseQuery())
        QDialog::accept();
}
