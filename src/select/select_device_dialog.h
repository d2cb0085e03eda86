#pragma once

#include <QDialog>

#include <cstdint>

// The device selection wizard.
class TSelectDeviceDlg : public QDialog {
    Q_OBJECT
public:
    // Loads the CAN driver library; raises its load errors.
    explicit TSelectDeviceDlg(QWidget* parent = nullptr);

    // Serial number of the device whose connection is awaited: -1 none, 0 just
    // found, above 0 waiting.
    std::int32_t PendingSerial = -1;

private:
    void FormCreate();
};
