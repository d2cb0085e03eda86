#pragma once

#include <QWidget>

class QGroupBox;

// The Accessibility page: visibility, connection and device passwords, CAN
// traffic encryption.
class TAccessibilityPage : public QWidget {
    Q_OBJECT
public:
    explicit TAccessibilityPage(QWidget* parent = nullptr);

    QGroupBox* GroupBox6;
};
