/*
 * Copies one scanned network into the editor: name, channel and mode go to the configure page,
 * encryption and ciphers to the security page. An encryption index of -1 is reported and replaced
 * by 0 before the security page sees it, while a cipher index of -1 is passed on as "no change".
 */
#include "network_adoption.h"

#include "core/message_box.h"
#include "device/wireless_network.h"
#include "editor/configure_page.h"
#include "editor/editor_pages.h"
#include "editor/security_page.h"

void AdoptNetwork(const TEditorPages& pages, const TWirelessNetwork& network, QObject* owner) {
    pages.Configure->AdoptNetwork(network.SSID, network.Channel, network.OperationalModeIndex());

    int encryption = network.EncryptionModeIndex();
    if (encryption == -1) {
        MessageBox::Show(MessageBox::Kind::Error,
                         QStringLiteral("Unsupported security settings. (") +
                             network.SecurityText() + QStringLiteral(") "),
                         MessageBox::Buttons::Ok, owner);
        encryption = 0;
    }
    // TKIP is the lists' first item, AES the second; a network that names
    // neither leaves the list as it is.
    const auto cipher = [&](int kind) {
        if (!network.HasRsn() && !network.HasWpa())
            return -1;
        // CCMP is asked first, so a network that offers both ciphers gives 1, AES.
        if (network.UsesCcmp(kind))
            return 1;
        return network.UsesTkip(kind) ? 0 : -1;
    };
    pages.Security->AdoptSecurity(encryption, cipher(CipherGroup), cipher(CipherPairwise));
}
