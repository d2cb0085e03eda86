#include "key_generation.h"

#include "core/encryption_modes.h"
#include "device/device_libraries.h"
#include "device/device_text.h"
#include "editor/configure_page.h"
#include "editor/editor_pages.h"
#include "editor/generate_keys_dialog.h"
#include "editor/security_page.h"
#include "widgets/message_box_presenter.h"

#include <QCheckBox>
#include <QLineEdit>

#include <array>

namespace {

// What the library may write into each key buffer; it has to end the key
// with a zero inside this.
constexpr std::size_t KeyBufferSize = 256;
using TKeyBuffer = std::array<char, KeyBufferSize>;

QString KeyText(const TKeyBuffer& buffer) {
    return FromDeviceText(buffer.data(), buffer.size());
}

// The generators' status is not looked at: a failed call leaves its buffer
// zero, and the empty key then stands in the edit for the check to judge.
void GenerateWepKeys(const QByteArray& passphrase, TSecurityPage& security) {
    std::array<TKeyBuffer, 4> keys64{};
    TKeyBuffer key128{};
    if (RemoteLib.nvrNetworkGenerateWepKeys)
        RemoteLib.nvrNetworkGenerateWepKeys(passphrase.constData(), keys64[0].data(),
                                            keys64[1].data(), keys64[2].data(), keys64[3].data(),
                                            key128.data());
    // Only a WEP mode shows WEP keys; for the others they are dropped.
    switch (security.SelectedEncryptionCode()) {
    case EncryptionMode::Wep64:
        for (std::size_t i = 0; i < keys64.size(); ++i)
            security.WepKeyEdits[i]->setText(KeyText(keys64[i]));
        break;
    case EncryptionMode::Wep128:
        for (QLineEdit* edit : security.WepKeyEdits)
            edit->setText(KeyText(key128));
        break;
    default:
        break;
    }
}

QString GenerateWpaKey(const QByteArray& passphrase, const QByteArray& ssid) {
    TKeyBuffer key{};
    if (RemoteLib.nvrNetworkGenerateWpaKeys)
        RemoteLib.nvrNetworkGenerateWpaKeys(passphrase.constData(), ssid.constData(), key.data());
    return KeyText(key);
}

// The Security page's "Passphrase..." button.
void BitBtnEnterPassphraseForKeysClick(const TEditorPages& pages) {
    TSecurityPage& security = *pages.Security;
    QLineEdit* ssidEdit = pages.Configure->SSIDEdit;
    {
        // The main window as parent only centres the dialog on it; the
        // dialog lives for this click alone.
        TGenerateKeysDlg dialog(security.window());
        dialog.SSIDText = ssidEdit->text();
        if (ExecDialog(&dialog) == QDialog::Accepted) {
            security.ClearKeyPlaceholder();
            ssidEdit->setText(dialog.SSIDText);
            security.SetPendingPassphrase(dialog.GetPassphrase());
            // The dialog refused texts that ISO-8859-1 cannot carry.
            const QByteArray passphrase = ToDeviceText(security.PendingPassphrase());
            if (dialog.CBWep->isChecked())
                GenerateWepKeys(passphrase, security);
            const QByteArray ssid = ToDeviceText(ssidEdit->text());
            if (dialog.CBWpa->isChecked())
                security.KeyEdit5->setText(GenerateWpaKey(passphrase, ssid));
            if (dialog.CBWpa2->isChecked())
                security.KeyEdit6->setText(GenerateWpaKey(passphrase, ssid));
        }
    }
    // Cancelled or not, placeholders still standing now count as typed keys.
    security.ClearKeyPlaceholder();
}

} // namespace

void ConnectKeyGeneration(const TEditorPages& pages) {
    QObject::connect(pages.Security, &TSecurityPage::PassphraseRequested, pages.Security,
                     [pages] { BitBtnEnterPassphraseForKeysClick(pages); });
}
