#pragma once

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QPushButton;

// The Settings page: the device's service switches.
class TSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit TSettingsPage(QWidget* parent = nullptr);

    QGroupBox* GroupBoxAdvanced;
    QCheckBox* CheckBoxWebserver;
    QGroupBox* GBAdditional;
    QCheckBox* CheckBoxLogSettings;
    QCheckBox* CheckBoxScriptUpload;
    QCheckBox* CheckBoxScriptControl;
    QCheckBox* CheckBoxUserData;
    QCheckBox* CheckBoxDebugCmds;
    QPushButton* ButtonReset;

    // The "Additional Settings" are offered with "-debug" only.
    void SetAdditionalShown(bool shown);

signals:
    void ConfigChange(QObject* Sender);
    // "Factory Reset" was pressed.
    void FactoryResetRequested();
};
