#pragma once

#include "settings/editor_settings.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class TrevAviXML;

// What the editor knows of the device besides its document.
struct TDocumentDevice {
    std::uint32_t SerialNumber = 0;
    std::uint32_t EanLow = 0;
    std::uint32_t EanHigh = 0;
    QString SessionHostName; // the host name the device reported at the open
    QString SessionPassword; // the password the session opens the device with
};

// The settings that the editor shows after it was filled from a document:
// the same defaults for absent items, keys derived from a passphrase (a key
// the document does not reveal counts as kept, as the editor's placeholder
// does), and the SSID only for products that have one. A device address the
// document lacks becomes the editor's random link-local one.
TEditorSettings SettingsFromDocument(const TrevAviXML& reader, const TDocumentDevice& device);

// The settings that applying a file's document to a device writes. They are
// the file's, but for what the file leaves to the device:
// - a secret that the file does not hold (or holds only as the editor's
//   placeholder) stays the device's own: the connection and CAN encryption
//   passwords, the wireless keys, and the device password;
// - the device's identity (device name, host name and static address) stays
//   the device's unless withIdentity.
struct TApplySettings {
    TEditorSettings Settings;
    // The device password to write: the file's when it sets one, else the one
    // the device is opened with; none when the file turns protection off.
    QString DevicePassword;
};
TApplySettings SettingsToApply(const TrevAviXML& file, const TrevAviXML& deviceDocument,
                               const TDocumentDevice& device, bool withIdentity);
// The same with the device's settings as SettingsFromDocument gave them, so
// that a caller that shows them keeps the same random address.
TApplySettings SettingsToApply(const TrevAviXML& file, const TEditorSettings& own,
                               const TDocumentDevice& device, bool withIdentity);

// Whether the document protects the device's settings with a password.
bool DocumentProtects(const TrevAviXML& document);

// The password that a device's document protects it with; empty when the
// document does not protect the device.
QString DocumentDevicePassword(const QByteArray& text);
