#include "security_page.h"

#include "widgets/named_widget.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

TSecurityPage::TSecurityPage(QWidget* parent) : QWidget(parent) {
    GroupBoxEncryption = new QGroupBox(QStringLiteral(" Encryption "));
    EncrypComboBox = Named(new QComboBox, "EncrypComboBox");
    auto* form = new QFormLayout(GroupBoxEncryption);
    form->addRow(QStringLiteral("Encryption"), EncrypComboBox);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBoxEncryption);
    layout->addStretch(1);
}
