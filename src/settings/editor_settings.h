#pragma once

#include "config/config_document.h"

#include <QString>

#include <array>
#include <cstdint>

// The editor's settings as its controls hold them, gathered in one record so
// that the configuration check and the document writer need no window. The
// pages fill it; names follow the controls, and the choices of lists are held
// as the document's codes, not as places in the lists.
struct TEditorSettings {
    // Configuration page.
    QString Ssid;            // SSIDEdit
    bool SsidEnabled = true; // SSIDEdit is disabled for the Ethernet family
    // Operation mode code of OpModeComboBox: "Infrastructure", "AdHoc", or
    // "ANY" when none is selected.
    int OperationMode = ConfigDocument::OperationMode::Infrastructure;
    int Channel = 0; // ChannelComboBox, 1 to 14; 0 when none is selected
    bool SearchAllChannels = true;
    int RegionCode = -1; // code of the RegDomainComboBox item; -1 when none is selected

    // Network page.
    bool StaticAddress = false;                 // RBSTatic checked (else RBDHCP)
    QString IpText = QStringLiteral("0.0.0.0"); // IPEdit Text, as its fields stand
    QString NetmaskText = QStringLiteral("0.0.0.0");
    QString GatewayText = QStringLiteral("0.0.0.0");
    std::uint32_t IpValue = 0; // IPEdit HValue
    std::uint32_t NetmaskValue = 0;
    std::uint32_t GatewayValue = 0;
    QString DeviceName; // EditDeviceName
    QString HostName;   // EditHostName
    QString PortText;   // IpPortNumber
    QString MtuText;    // MTUEdit

    // Security page.
    // Encryption mode code of the selected EncrypComboBox item; "Open" when
    // none is selected.
    int EncryptionMode = ConfigDocument::EncryptionMode::Wpa2;
    std::array<QString, 6> Keys; // KeyEdit1..KeyEdit6
    int ActiveKey = 1;           // the checked RadioButtonKey1..4
    // AuthenComboBox: open system, or shared key for its second item.
    int Authentication = ConfigDocument::Authentication::Open;
    // ComboBoxGroupEnc and ComboBoxPairwiseEnc: TKIP, or AES for the second item.
    int GroupCipher = ConfigDocument::Cipher::Tkip;
    int PairwiseCipher = ConfigDocument::Cipher::Tkip;
    bool KeyPlaceholder = false; // the key edits stand for keys the device keeps
    QString PendingPassphrase;   // keys come from this passphrase

    // Accessibility page.
    int AccessLevel = 1;           // 1 RBPublic, 2 RBProtected, 3 RBPrivate
    QString ConnectionPassword;    // EditConnectionPwd
    bool NoDevicePassword = true;  // RadioButtonNoPassword checked
    bool EncryptTraffic = false;   // CheckBoxEncryptTraffic
    QString CanEncryptionPassword; // EditCanEncryptionPwd

    // Settings page.
    bool Webserver = false;
    bool LogSettings = false;
    bool ScriptUpload = false;
    bool ScriptControl = false;
    bool UserData = false;
    bool DebugCmds = false;

    // Kept by the editor fill from the document's PROFILE_INFO.
    QString ProfileName;
};
