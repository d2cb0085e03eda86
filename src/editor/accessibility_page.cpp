#include "accessibility_page.h"

#include "widgets/named_widget.h"

#include <QGroupBox>
#include <QVBoxLayout>

TAccessibilityPage::TAccessibilityPage(QWidget* parent) : QWidget(parent) {
    GroupBox6 = Named(new QGroupBox(QStringLiteral("CAN Encryption Password")), "GroupBox6");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox6);
    layout->addStretch(1);
}
