#pragma once

#include "settings/editor_settings.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class TAccessibilityPage;
class TConfigurePage;
class TNetworkPage;
class TSecurityPage;
class TSettingsPage;

class TrevAviXML;

// The editor's five pages, for the operations that work across them.
struct TEditorPages {
    TConfigurePage* Configure = nullptr;
    TSecurityPage* Security = nullptr;
    TNetworkPage* Network = nullptr;
    TAccessibilityPage* Accessibility = nullptr;
    TSettingsPage* Settings = nullptr;
};

// What filling the editor starts from.
struct TFillSource {
    QByteArray ConfigText;   // the session's configuration text
    QString SessionHostName; // the host name the device reported at the open
    QString SessionPassword; // the password the session opens the device with
    std::uint32_t SerialNumber = 0;
    std::uint32_t EanLow = 0;
    bool DefaultsInUse = false;  // the parameter area was blank or damaged
    bool DumpConfig = false;     // trace the configuration text
    bool DumpConfigFile = false; // write it to xml.txt
    // The document already read from ConfigText (by whoever checked it
    // first), so that its messages are not shown twice.
    const TrevAviXML* Loaded = nullptr;
};

struct TFillResult {
    // The text could not be parsed: the session's text is to be emptied.
    bool ConfigTextRejected = false;
    QString ProfileName;
};

// Puts a device's configuration into every editing control, with a default
// for whatever the document lacks. May show the reader's messages and its
// own; raises EInOutError when xml.txt cannot be written.
TFillResult FillEditor(const TEditorPages& pages, const TFillSource& source);

// Puts the secrets of settings taken from a file into the editor after it was
// filled from that file: the passphrase or the keys the file gives (none:
// the device keeps its own), the connection password, and the CAN
// encryption password while the traffic is encrypted.
void ShowFileSecrets(const TEditorPages& pages, const TEditorSettings& settings);

// The editor's settings as the controls hold them.
TEditorSettings GatherSettings(const TEditorPages& pages, const QString& profileName);
