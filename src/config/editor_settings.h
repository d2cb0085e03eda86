#pragma once

#include "config/config_document.h"

#include <QString>

#include <array>
#include <cstdint>
#include <iterator>

// The editor's settings as its controls hold them, gathered in one record so
// that the configuration check and the document writer need no window. The
// main window fills it from its pages; names follow the controls.
struct TEditorSettings {
    // Configuration page.
    QString Ssid;            // SSIDEdit
    bool SsidEnabled = true; // SSIDEdit is disabled for the Ethernet family
    int OpModeIndex = 0;     // OpModeComboBox position: 0 Infrastructure, 1 AdHoc, -1 none
    QString ChannelText;     // ChannelComboBox text, "1".."14"; empty when none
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
    int EncryptionIndex = 4;     // EncrypComboBox position 0..4 (codes 0,1,2,4,5); -1 none
    std::array<QString, 6> Keys; // KeyEdit1..KeyEdit6
    int ActiveKey = 1;           // the checked RadioButtonKey1..4
    int AuthenticationIndex = 0; // AuthenComboBox: 0 open system, 1 shared key
    int GroupCipherIndex = 0;    // ComboBoxGroupEnc: 0 TKIP, 1 AES
    int PairwiseCipherIndex = 0; // ComboBoxPairwiseEnc: 0 TKIP, 1 AES
    bool KeyPlaceholder = false; // the key edits stand for keys the device keeps
    QString PendingPassphrase;   // keys come from this passphrase

    // The encryption mode code of the selected EncrypComboBox item; "Open"
    // when none is selected. The list has no item for code 3.
    int EncryptionModeCode() const {
        namespace EM = ConfigDocument::EncryptionMode;
        static constexpr int Codes[] = {EM::Open, EM::Wep64, EM::Wep128, EM::Wpa, EM::Wpa2};
        return EncryptionIndex >= 0 && EncryptionIndex < int(std::size(Codes))
                   ? Codes[EncryptionIndex]
                   : EM::Open;
    }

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
