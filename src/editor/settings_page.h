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

signals:
    void ConfigChange(QObject* Sender);
};
