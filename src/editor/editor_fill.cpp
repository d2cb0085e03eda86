#include "config/nvrlibxml.h"
#include "core/debug_trace.h"
#include "core/exceptions.h"
#include "core/message_box.h"
#include "editor/accessibility_page.h"
#include "editor/configure_page.h"
#include "editor/editor_pages.h"
#include "editor/network_page.h"
#include "editor/security_page.h"
#include "editor/settings_page.h"
#include "platform/replace_file.h"
#include "widgets/field_text.h"
#include "widgets/ip_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

namespace CD = ConfigDocument;

// xml.txt is replaced, never written through: a link planted under that name
// would have its target overwritten. It is for the user alone, as it holds a
// configuration.
void WriteDumpFile(const std::string& text) {
    // A failure leaves as an exception through Dump and FillEditor. Since Dump runs before the
    // first control is written, the editor then still shows what it showed before.
    QString error;
    if (!Platform::ReplaceFile(QStringLiteral("xml.txt"),
                               QByteArrayView(text.data(), qsizetype(text.size())), true, &error))
        throw EInOutError("Cannot write xml.txt: " + error.toStdString());
}

// Sends the configuration to the trace, to xml.txt or to both. The two get the same masked copy,
// and with both switches off the masking is skipped altogether.
void Dump(const TFillSource& source, const QByteArray& text) {
    if (!source.DumpConfig && !source.DumpConfigFile)
        return;
    const std::string masked = MaskSecrets(std::string_view(text.constData(), size_t(text.size())));
    // The text goes in as an argument and not as the format, because a percent sign in the
    // configuration would otherwise be read as a conversion.
    if (source.DumpConfig)
        DebugTraceAlways("%s", masked.c_str());
    if (source.DumpConfigFile)
        WriteDumpFile(masked);
}

void FillKeys(const TEditorPages& pages, const TrevAviXML& reader, const TFillSource& source,
              bool textEmpty) {
    TSecurityPage* security = pages.Security;
    if (textEmpty) {
        for (QLineEdit* edit : security->KeyEdits())
            edit->clear();
        return;
    }
    security->ClearKeyPlaceholder();
    switch (security->SelectedEncryptionCode()) {
    case EncryptionMode::Wep64:
        for (int index = 0; index < 4; ++index)
            security->ShowKey(security->WepKeyEdits[index], reader.GetWepKey(index),
                              source.DefaultsInUse);
        break;
    case EncryptionMode::Wep128: {
        // One 128-bit key for all four places; the placeholder rule once.
        security->ShowKey(security->KeyEdit1, reader.GetWepKey(4), source.DefaultsInUse);
        for (int index = 1; index < 4; ++index)
            security->ShowKey(security->WepKeyEdits[index], security->KeyEdit1->text(), true);
        break;
    }
    default:
        security->ShowKey(security->SelectedEncryptionCode() == EncryptionMode::Wpa
                              ? security->KeyEdit5
                              : security->KeyEdit6,
                          reader.GetWpaKey(reader.GetSsid()), source.DefaultsInUse);
        break;
    }
}

} // namespace

TFillResult FillEditor(const TEditorPages& pages, const TFillSource& source) {
    TFillResult result;
    TrevAviXML own;
    const TrevAviXML& reader = source.Loaded ? *source.Loaded : own;
    QByteArray text = source.ConfigText;
    if (!source.Loaded && !text.isEmpty() && own.LoadFromText(text) != 0) {
        MessageBox::Show(MessageBox::Kind::Error,
                         QStringLiteral("The parameter area is not correct. No parameters can be "
                                        "retrieved. Default settings will be used."),
                         MessageBox::Buttons::Ok);
        result.ConfigTextRejected = true;
        text.clear();
    }
    Dump(source, text);

    TConfigurePage* configure = pages.Configure;
    TSecurityPage* security = pages.Security;
    TNetworkPage* network = pages.Network;
    TAccessibilityPage* access = pages.Accessibility;
    TSettingsPage* settings = pages.Settings;

    SetStoredText(configure->SSIDEdit, reader.GetSsid());
    // A code without a mode shows as "Open".
    security->EncrypComboBox->setCurrentIndex(
        std::max(0, EncryptionMode::Position(reader.GetEncryptionMode())));
    security->ComboBoxGroupEnc->setCurrentIndex(reader.GetGroupEncryption() == CD::Cipher::Aes ? 1
                                                                                               : 0);
    security->ComboBoxPairwiseEnc->setCurrentIndex(
        reader.GetPairwiseEncryption() == CD::Cipher::Aes ? 1 : 0);

    const QString trafficType = reader.GetTrafficEncryptionType();
    if (trafficType != QLatin1String("NONE") && !trafficType.isEmpty()) {
        access->CheckBoxEncryptTraffic->setChecked(true);
        access->EditCanEncryptionPwd->setText(reader.GetTrafficEncryptionKey());
    } else {
        access->CheckBoxEncryptTraffic->setChecked(false);
    }

    const int mode = reader.GetOperationMode();
    configure->OpModeComboBox->setCurrentIndex(
        mode >= 0 && mode < configure->OpModeComboBox->count() ? mode : 0);

    switch (reader.GetAccessLevel()) {
    case 1:
        access->RBPublic->setChecked(true);
        break;
    case 2:
        access->RBProtected->setChecked(true);
        break;
    case 3:
        access->RBPrivate->setChecked(true);
        break;
    default:
        break; // the level shown before stays
    }
    access->EditConnectionPwd->setText(reader.GetAccessPassword());

    QComboBox* region = configure->RegDomainComboBox;
    region->setCurrentIndex(0);
    for (int position = 0; position < region->count(); ++position)
        if (region->itemData(position).toInt() == reader.GetRegulatoryDomain())
            region->setCurrentIndex(position);

    const int channel = reader.GetChannel();
    configure->ChannelComboBox->setCurrentIndex(channel < 0 ? 5 : channel - 1);
    configure->CheckBoxSearchAllChannels->setChecked(reader.GetSearchAllChannels());
    security->SetActiveKey(reader.GetActiveKey());

    FillKeys(pages, reader, source, text.isEmpty());

    const int authentication = reader.GetAuthenticationType();
    security->AuthenComboBox->setCurrentIndex(
        authentication == 0 || authentication == 1 ? authentication : -1);

    if (reader.GetAddressType() == 2) {
        network->RBSTatic->setChecked(true);
    } else {
        network->RBDHCP->setChecked(true);
    }
    network->FollowAddressMode();
    if (!reader.GetDeviceIpAddr().isEmpty()) {
        network->IPEdit->SetText(reader.GetDeviceIpAddr());
    } else {
        // A link-local address nobody else is likely to have.
        QRandomGenerator* random = QRandomGenerator::global();
        const std::uint32_t a = random->bounded(255u);
        const std::uint32_t b = random->bounded(255u);
        network->IPEdit->SetHValue((169u << 24) | (254u << 16) | (a << 8) | b);
    }
    if (!reader.GetDeviceNetmask().isEmpty())
        network->NetMaskEdit->SetText(reader.GetDeviceNetmask());
    else
        network->NetMaskEdit->SetHValue(0xFFFF0000u);
    if (!reader.GetDeviceGateway().isEmpty())
        network->GatewayEdit->SetText(reader.GetDeviceGateway());
    else
        network->GatewayEdit->SetHValue(0xA9FE0101u); // 169.254.1.1
    SetStoredText(network->IpPortNumber,
                  reader.GetPort().isEmpty() ? QStringLiteral("11416") : reader.GetPort());
    SetStoredText(network->MTUEdit,
                  reader.GetMtu().isEmpty() ? QStringLiteral("1492") : reader.GetMtu());

    settings->CheckBoxWebserver->setChecked(reader.GetWebserverEnabled());
    settings->CheckBoxLogSettings->setChecked(reader.GetChangeLogSettings());
    settings->CheckBoxUserData->setChecked(reader.GetUserDataDownload());
    settings->CheckBoxDebugCmds->setChecked(reader.GetDebugCommands());
    settings->CheckBoxScriptUpload->setChecked(false);
    settings->CheckBoxScriptControl->setChecked(false);

    SetStoredText(network->EditDeviceName,
                  reader.GetDeviceName().isEmpty()
                      ? QStringLiteral("Norvel Remote #%1").arg(source.SerialNumber)
                      : reader.GetDeviceName());
    result.ProfileName = reader.GetProfileName();
    if (!source.SessionHostName.isEmpty())
        SetStoredText(network->EditHostName, source.SessionHostName);
    else if (!reader.GetHostName().isEmpty())
        SetStoredText(network->EditHostName, reader.GetHostName());
    else
        SetStoredText(
            network->EditHostName,
            QString::asprintf("nv-%.5X-%.6u", source.EanLow & 0xFFFFFu, source.SerialNumber));

    if (!source.SessionPassword.isEmpty())
        access->RadioButtonProtectPwd->setChecked(true);
    else
        access->RadioButtonNoPassword->setChecked(true);

    security->FollowSelectedMode();
    own.FreeDocument();
    return result;
}

void ShowFileSecrets(const TEditorPages& pages, const TEditorSettings& settings) {
    TSecurityPage* security = pages.Security;
    security->SetPendingPassphrase(settings.PendingPassphrase);
    if (!settings.KeyPlaceholder && settings.PendingPassphrase.isEmpty()) {
        const auto edits = security->KeyEdits();
        for (size_t index = 0; index < edits.size(); ++index)
            if (!settings.Keys[index].isEmpty())
                security->ShowKey(edits[index], settings.Keys[index], true);
        security->ClearKeyPlaceholder();
    }
    pages.Accessibility->EditConnectionPwd->setText(settings.ConnectionPassword);
    if (settings.EncryptTraffic)
        pages.Accessibility->EditCanEncryptionPwd->setText(settings.CanEncryptionPassword);
}

TEditorSettings GatherSettings(const TEditorPages& pages, const QString& profileName) {
    TEditorSettings s;
    const TConfigurePage* configure = pages.Configure;
    const TSecurityPage* security = pages.Security;
    const TNetworkPage* network = pages.Network;
    const TAccessibilityPage* access = pages.Accessibility;
    const TSettingsPage* settings = pages.Settings;

    s.Ssid = configure->SSIDEdit->text();
    // Disabled for the Ethernet family. The window itself is disabled while
    // OK writes, which must not count here.
    s.SsidEnabled = configure->SSIDEdit->isEnabledTo(configure);
    // The operation mode list holds "Infrastructure" and "AdHoc"; no
    // selection means any.
    switch (configure->OpModeComboBox->currentIndex()) {
    case 0:
        s.OperationMode = CD::OperationMode::Infrastructure;
        break;
    case 1:
        s.OperationMode = CD::OperationMode::Adhoc;
        break;
    default:
        s.OperationMode = CD::OperationMode::Any;
        break;
    }
    // The channel list holds "1" to "14" in order.
    s.Channel = configure->ChannelComboBox->currentIndex() + 1;
    s.SearchAllChannels = configure->CheckBoxSearchAllChannels->isChecked();
    s.RegionCode = configure->RegDomainComboBox->currentIndex() < 0
                       ? -1
                       : configure->RegDomainComboBox->currentData().toInt();

    s.StaticAddress = network->RBSTatic->isChecked();
    s.IpText = network->IPEdit->Text();
    s.NetmaskText = network->NetMaskEdit->Text();
    s.GatewayText = network->GatewayEdit->Text();
    s.IpValue = network->IPEdit->HValue();
    s.NetmaskValue = network->NetMaskEdit->HValue();
    s.GatewayValue = network->GatewayEdit->HValue();
    s.DeviceName = network->EditDeviceName->text();
    s.HostName = network->EditHostName->text();
    s.PortText = network->IpPortNumber->text();
    s.MtuText = network->MTUEdit->text();

    s.EncryptionMode = EncryptionMode::CodeAt(security->EncrypComboBox->currentIndex());
    const auto keys = security->KeyEdits();
    for (size_t i = 0; i < keys.size(); ++i)
        s.Keys[i] = keys[i]->text();
    s.ActiveKey = security->ActiveKey();
    // The second item of each list names the second choice.
    s.Authentication = security->AuthenComboBox->currentIndex() == 1 ? CD::Authentication::SharedKey
                                                                     : CD::Authentication::Open;
    s.GroupCipher =
        security->ComboBoxGroupEnc->currentIndex() == 1 ? CD::Cipher::Aes : CD::Cipher::Tkip;
    s.PairwiseCipher =
        security->ComboBoxPairwiseEnc->currentIndex() == 1 ? CD::Cipher::Aes : CD::Cipher::Tkip;
    s.KeyPlaceholder = security->KeyPlaceholder();
    s.PendingPassphrase = security->PendingPassphrase();

    s.AccessLevel = access->AccessLevel();
    s.ConnectionPassword = access->EditConnectionPwd->text();
    s.NoDevicePassword = access->RadioButtonNoPassword->isChecked();
    s.EncryptTraffic = access->CheckBoxEncryptTraffic->isChecked();
    s.CanEncryptionPassword = access->EditCanEncryptionPwd->text();

    s.Webserver = settings->CheckBoxWebserver->isChecked();
    s.LogSettings = settings->CheckBoxLogSettings->isChecked();
    s.ScriptUpload = settings->CheckBoxScriptUpload->isChecked();
    s.ScriptControl = settings->CheckBoxScriptControl->isChecked();
    s.UserData = settings->CheckBoxUserData->isChecked();
    s.DebugCmds = settings->CheckBoxDebugCmds->isChecked();
    s.ProfileName = profileName;
    return s;
}
