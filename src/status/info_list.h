#pragma once

#include "device/net_address.h"
#include "device/velm.h"
#include "settings/editor_settings.h"

#include <QString>

class TInfoPage;

// What the information list shows: the device, its channel, the editor's
// settings (as the editor holds them now) and the addresses the device
// reports.
struct TInfoSource {
    const TVelm* Device = nullptr;
    std::int32_t Channel = 0; // the session's CAN channel
    TEditorSettings Settings;
    const DeviceAddressInfo* AddressInfo = nullptr;
    const LiveLinkInfo* LiveInfo = nullptr;
    QString RoundtripTime; // the Status page's round-trip text
    QString ProfileName;
    bool Debug = false; // "-debug": the rows of type "Debug"
};

// Clears the list and adds every row.
void BuildInfoList(TInfoPage* page, const TInfoSource& source);
// Refreshes the live rows in place, writing a cell only when it changed
// (the channel and power rows always).
void UpdateInfoList(TInfoPage* page, const TInfoSource& source);
