#include "select_device_dialog.h"

#include "device/device_libraries.h"

TSelectDeviceDlg::TSelectDeviceDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SelectDeviceDlg"));
    setWindowTitle(QStringLiteral("Select Device"));
    FormCreate();
}

void TSelectDeviceDlg::FormCreate() {
    LoadBusLibrary();
    PendingSerial = -1;
}
