/*
 * Builds the page of device switches and file commands and turns what the user does on it into
 * signals; apart from the states of its check boxes it keeps no settings. The constructor makes
 * the widgets, nests them through layouts and connects them. A changed switch goes out as
 * ConfigChange with the box as sender, a pressed button as a request signal, and the work is left
 * to whoever is connected.
 */
#include "settings_page.h"

#include "widgets/named_widget.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

TSettingsPage::TSettingsPage(QWidget* parent) : QWidget(parent) {
    GroupBoxAdvanced = new QGroupBox(QStringLiteral("Advanced Settings "));
    CheckBoxWebserver =
        Named(new QCheckBox(QStringLiteral("Enable Webserver")), "CheckBoxWebserver");
    // The widgets are made without a parent. A layout installed on a box gives that box ownership
    // of what is added, and the page's own layout below does the same for the boxes.
    auto* advanced = new QVBoxLayout(GroupBoxAdvanced);
    advanced->addWidget(CheckBoxWebserver);

    GBAdditional = Named(new QGroupBox(QStringLiteral(" Additional Settings ")), "GBAdditional");
    CheckBoxLogSettings =
        Named(new QCheckBox(QStringLiteral("Allow Changing Log Settings")), "CheckBoxLogSettings");
    CheckBoxScriptUpload =
        Named(new QCheckBox(QStringLiteral("Allow Script Upload")), "CheckBoxScriptUpload");
    CheckBoxScriptControl =
        Named(new QCheckBox(QStringLiteral("Allow Script Control")), "CheckBoxScriptControl");
    CheckBoxUserData =
        Named(new QCheckBox(QStringLiteral("Allow User Data Download")), "CheckBoxUserData");
    CheckBoxDebugCmds =
        Named(new QCheckBox(QStringLiteral("Allow Debug Commands")), "CheckBoxDebugCmds");
    auto* additional = new QVBoxLayout(GBAdditional);
    for (QCheckBox* box : {CheckBoxLogSettings, CheckBoxScriptUpload, CheckBoxScriptControl,
                           CheckBoxUserData, CheckBoxDebugCmds})
        additional->addWidget(box);

    // toggled also fires when code changes a box, so filling the page emits ConfigChange as well.
    // CheckBoxIncludeSecrets is not in this list: it is an option of saving to a file, and ticking
    // it changes no setting.
    for (QCheckBox* box : {CheckBoxWebserver, CheckBoxLogSettings, CheckBoxScriptUpload,
                           CheckBoxScriptControl, CheckBoxUserData, CheckBoxDebugCmds})
        connect(box, &QCheckBox::toggled, this, [this, box] { emit ConfigChange(box); });

    // The device's kept configurations, and its settings in a file.
    GBConfigurationFiles = Named(new QGroupBox(QStringLiteral(" Configuration History and Files ")),
                                 "GBConfigurationFiles");
    ButtonHistory = Named(new QPushButton(QStringLiteral("&History...")), "ButtonHistory");
    ButtonSaveToFile =
        Named(new QPushButton(QStringLiteral("Save to &File...")), "ButtonSaveToFile");
    CheckBoxIncludeSecrets = Named(new QCheckBox(QStringLiteral("Include passwords and &keys")),
                                   "CheckBoxIncludeSecrets");
    ButtonLoadFromFile =
        Named(new QPushButton(QStringLiteral("&Load from File...")), "ButtonLoadFromFile");
    auto* files = new QGridLayout(GBConfigurationFiles);
    files->addWidget(ButtonHistory, 0, 0);
    files->addWidget(ButtonSaveToFile, 1, 0);
    files->addWidget(CheckBoxIncludeSecrets, 1, 1);
    files->addWidget(ButtonLoadFromFile, 2, 0);
    files->setColumnStretch(1, 1);
    connect(ButtonHistory, &QPushButton::clicked, this, &TSettingsPage::HistoryRequested);
    // The box is read at the press, so the signal carries its state of that moment.
    connect(ButtonSaveToFile, &QPushButton::clicked, this,
            [this] { emit SaveToFileRequested(CheckBoxIncludeSecrets->isChecked()); });
    connect(ButtonLoadFromFile, &QPushButton::clicked, this, &TSettingsPage::LoadFromFileRequested);

    ButtonReset = Named(new QPushButton(QStringLiteral("Factory &Reset")), "ButtonReset");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBoxAdvanced);
    layout->addWidget(GBAdditional);
    layout->addWidget(GBConfigurationFiles);
    layout->addStretch(1);
    layout->addWidget(ButtonReset, 0, Qt::AlignRight);
    connect(ButtonReset, &QPushButton::clicked, this, &TSettingsPage::FactoryResetRequested);
}

void TSettingsPage::SetAdditionalShown(bool shown) {
    // Hiding the group leaves its boxes as they are: their states can still be read and set.
    GBAdditional->setVisible(shown);
}
