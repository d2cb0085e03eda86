#pragma once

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

    // The region code of the selected region, 1 (Europe) when none is.
    // Replaces the region list's items by the regions, each carrying its
    // code; none is selected until the editor is filled.
    void FillItems();
    int SelectedRegionCode() const;
    // The selected channel number, 0 when none is.
    int SelectedChannel() const;

    void RegDomainComboBoxChange();
    void CheckBoxSearchAllChannelsClick();
    void OpModeComboBoxChange();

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
};
