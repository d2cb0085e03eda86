#include "generate_keys_dialog.h"

TGenerateKeysDlg::TGenerateKeysDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GenerateKeysDlg"));
    setWindowTitle(QStringLiteral("Generate keys"));
}
