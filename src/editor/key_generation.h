#pragma once

struct TEditorPages;

// The Security page's "Passphrase..." button: asks for a passphrase and the
// SSID, keeps the passphrase as the pending passphrase and shows the keys that
// the remote device library derives from it in the key edits. Clears the key
// placeholder flag whether the dialog is confirmed or not.
void BitBtnEnterPassphraseForKeysClick(const TEditorPages& pages);
