#pragma once

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

// The Configuration page: the wireless network settings.
class TConfigurePage : public QWidget {
    Q_OBJECT
public:
    explicit TConfigurePage(QWidget* parent = nullptr);

    // The items of OpModeComboBox: "Infrastructure", then "AdHoc".
    static const QStringList OperationModeItems;

    // Replaces the region list's items by the regions, each carrying its
    // code; none is selected until the editor is filled.
    void FillItems();
    // The defaults a new connection starts from: the first item of the
    // operation mode, channel and the three hidden lists.
    void ResetToDefaults();
    // The Ethernet family has no SSID to edit.
    void SetSsidEditable(bool editable);
    // Takes a scanned network's name, channel and mode over, searching all
    // channels; -1 for the mode leaves none selected.
    void AdoptNetwork(const QString& ssid, int channel, int operationModeIndex);
    // The region code of the selected region, 1 (Europe) when none is.
    int SelectedRegionCode() const;
    // The selected channel number, 0 when none is.
    int SelectedChannel() const;

    QGroupBox* GroupBoxConfigurationSettings;
    QLineEdit* SSIDEdit;
    QComboBox* OpModeComboBox;
    QCheckBox* CheckBoxSearchAllChannels;
    QComboBox* ChannelComboBox;
    QComboBox* RegDomainComboBox;
    QPushButton* ButtonBrowseNetworks;
    QComboBox* MaxPComboBox;
    QComboBox* DataRComboBox;
    QComboBox* LinkAdComboBox;

signals:
    // Some setting of the page was edited.
    void ConfigChange(QObject* Sender);
    // "Browse Networks..." was pressed.
    void BrowseNetworksRequested();

private:
    void RegDomainComboBoxChange();
    void CheckBoxSearchAllChannelsClick();
    void OpModeComboBoxChange();
};
