#include "check_config_result_dialog.h"

TCheckConfigResultDlg::TCheckConfigResultDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CheckConfigResultDlg"));
    setWindowTitle(QStringLiteral("Checking Configuration..."));
}
