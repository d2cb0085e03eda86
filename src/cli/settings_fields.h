#pragma once

// The settings of a device as named fields, for showing them and for telling
// what a write changes. The names are those of the command line's output and
// stay as they are; secrets never show their values.

#include "config/editor_settings.h"

#include <QList>
#include <QString>

struct TSettingField {
    QString Name;
    QString Value; // a secret: "********", or "(none)" when empty
    bool Secret = false;
    QString Compared; // what tells whether it changed; a secret's own value
};

// What a device holds besides its document's settings.
struct TSettingsShape {
    bool Wireless = true;      // the wireless fields (not for the Ethernet family)
    bool CanEncryption = true; // the CAN encryption fields
    QString DevicePassword;    // the password that protects the settings
};

QList<TSettingField> SettingFields(const TEditorSettings& settings, const TSettingsShape& shape);

// One field whose value differs.
struct TFieldChange {
    QString Name;
    QString From; // the secrets: both "changed"
    QString To;
    bool Secret = false;
};

// The fields of `after` that differ from `before`, in field order.
QList<TFieldChange> ChangedFields(const QList<TSettingField>& before,
                                  const QList<TSettingField>& after);
