#pragma once

// The settings of a device as named fields, for showing them and for telling
// what a write changes. The names are those of the command line's output and
// stay as they are; secrets never show their values.

#include "settings/editor_settings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TrevAviXML;
struct TVelm;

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

// The shape of the device's settings: its product decides the fields.
TSettingsShape ShapeOf(const TVelm& device, const QString& devicePassword);

// The fields of settings that were filled from `document`: the wireless keys
// as the document stores them, its passphrase when it has one.
QList<TSettingField> DocumentSettingFields(TEditorSettings settings, const TrevAviXML& document,
                                           const TSettingsShape& shape);

// The fields of a device's document as the device holds it, for comparing
// two of them: the password it protects the device with, an address only
// when it gives one. An empty or unreadable text gives the defaults.
QList<TSettingField> DocumentFields(const QByteArray& text, const TVelm& device);

// What the window calls a field: "SSID" for "ssid".
QString FieldCaption(const QString& name);

// One field whose value differs.
struct TFieldChange {
    QString Name;
    QString From; // the secrets: both "changed"
    QString To;
    bool Secret = false;
    // A secret: whether there was one before, and is one after.
    bool FromSet = true;
    bool ToSet = true;
};

// The fields of `after` that differ from `before`, in field order.
QList<TFieldChange> ChangedFields(const QList<TSettingField>& before,
                                  const QList<TSettingField>& after);

// What writing the document `to` changes on a device that holds `from`.
// Keys that `from` does not reveal cannot be compared and are left out.
QList<TFieldChange> DocumentChanges(const QByteArray& from, const QByteArray& to,
                                    const TVelm& device);

// A change as the window's pages word it, for the window's lists and
// messages: "Europe (ETSI)" for EUROPE_ETSI, "Static IP" for STATIC, "(none)"
// for nothing, and a secret as "current key" -> "new key" (or password). The
// command line keeps the document's words.
struct TShownChange {
    QString Caption;
    QString From;
    QString To;
};
TShownChange ChangeInPageWords(const TFieldChange& change);

// A change per line for a message, in the pages' words: "SSID: Lab -> Yard",
// "Region: World -> Europe (ETSI)".
QStringList ChangeLines(const QList<TFieldChange>& changes);
