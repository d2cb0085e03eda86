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
    QGroupBox* GBConfigurationFiles;
    QPushButton* ButtonHistory;
    QPushButton* ButtonSaveToFile;
    QCheckBox* CheckBoxIncludeSecrets;
    QPushButton* ButtonLoadFromFile;
    QPushButton* ButtonReset;

    // The "Additional Settings" are offered with "-debug" only.
    void SetAdditionalShown(bool shown);

signals:
    void ConfigChange(QObject* Sender);
    // "Factory Reset" was pressed.
    void FactoryResetRequested();
    // "History...", "Save to File..." and "Load from File..." were pressed.
    void HistoryRequested();
    void SaveToFileRequested(bool includeSecrets);
    void LoadFromFileRequested();
};
