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
};
