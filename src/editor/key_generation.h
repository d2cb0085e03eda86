#pragma once

struct TEditorPages;

// Makes the Security page's "Passphrase..." button generate keys: it asks for
// a passphrase and the SSID, keeps the passphrase as the pending passphrase
// and shows the keys that the remote device library derives from it in the
// key edits. The key placeholder flag is cleared whether the dialog is
// confirmed or not. The pages stay alive as long as the button.
void ConnectKeyGeneration(const TEditorPages& pages);
