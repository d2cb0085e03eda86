#pragma once

class QObject;
class TWirelessNetwork;
struct TEditorPages;

// Takes a scanned network's name, channel, mode and security over into the
// editor pages; a security the editor cannot hold is reported (the box owned
// by owner) and taken as "Open". The caller marks the settings changed.
void AdoptNetwork(const TEditorPages& pages, const TWirelessNetwork& network, QObject* owner);
