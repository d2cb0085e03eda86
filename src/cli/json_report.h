#pragma once

// The JSON output: one object per run, as docs/norvelctl.md gives its schema.
// Every key is named once, here.

#include "cli/report.h"

#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>

namespace JsonKey {
// The run.
inline constexpr QLatin1StringView Command{"command"};
inline constexpr QLatin1StringView ExitCode{"exit_code"};
inline constexpr QLatin1StringView Devices{"devices"};
inline constexpr QLatin1StringView Error{"error"};
inline constexpr QLatin1StringView Problems{"problems"};
inline constexpr QLatin1StringView Summary{"summary"};
inline constexpr QLatin1StringView Counts{"counts"};
inline constexpr QLatin1StringView Done{"done"};
inline constexpr QLatin1StringView Unchanged{"unchanged"};
inline constexpr QLatin1StringView Failed{"failed"};
inline constexpr QLatin1StringView Skipped{"skipped"};
// A device.
inline constexpr QLatin1StringView Serial{"serial"};
inline constexpr QLatin1StringView Outcome{"outcome"};
inline constexpr QLatin1StringView Messages{"messages"};
inline constexpr QLatin1StringView Notes{"notes"};
inline constexpr QLatin1StringView Changes{"changes"};
inline constexpr QLatin1StringView Product{"product"};
inline constexpr QLatin1StringView Ean{"ean"};
inline constexpr QLatin1StringView Firmware{"firmware"};
inline constexpr QLatin1StringView Settings{"settings"};
inline constexpr QLatin1StringView Addresses{"addresses"};
inline constexpr QLatin1StringView Link{"link"};
// A change.
inline constexpr QLatin1StringView Field{"field"};
inline constexpr QLatin1StringView From{"from"};
inline constexpr QLatin1StringView To{"to"};
inline constexpr QLatin1StringView Secret{"secret"};
// The addresses of show.
inline constexpr QLatin1StringView Address{"address"};
inline constexpr QLatin1StringView Netmask{"netmask"};
inline constexpr QLatin1StringView Gateway{"gateway"};
inline constexpr QLatin1StringView Mac{"mac"};
inline constexpr QLatin1StringView Dhcp{"dhcp"};
// The link (as TJob::ReadLink gives it).
inline constexpr QLatin1StringView LinkState{"state"};
inline constexpr QLatin1StringView LinkSpeed{"speed"};
inline constexpr QLatin1StringView LinkRssi{"rssi_dbm"};
// history.
inline constexpr QLatin1StringView Folder{"folder"};
inline constexpr QLatin1StringView Versions{"versions"};
inline constexpr QLatin1StringView Id{"id"};
inline constexpr QLatin1StringView Time{"time"};
inline constexpr QLatin1StringView Action{"action"};
inline constexpr QLatin1StringView ProgramVersion{"program_version"};
inline constexpr QLatin1StringView Usable{"usable"};
inline constexpr QLatin1StringView Problem{"problem"};
// list.
inline constexpr QLatin1StringView Reached{"reached"};
inline constexpr QLatin1StringView By{"by"};
inline constexpr QLatin1StringView Channel{"channel"};
inline constexpr QLatin1StringView UsbPort{"usb_port"};
inline constexpr QLatin1StringView HostName{"host_name"};
inline constexpr QLatin1StringView DeviceName{"device_name"};
inline constexpr QLatin1StringView Usage{"usage"};
inline constexpr QLatin1StringView NotOpened{"not_opened"};
inline constexpr QLatin1StringView Refused{"refused"};
} // namespace JsonKey

namespace JsonReport {

// One device's object, of a command that works with devices.
QJsonObject Device(const TDeviceReport& device);
// One device's object of list.
QJsonObject Listed(const TListedDevice& device);
// The run's one object.
QJsonObject Run(const TRunReport& report);

// An object as the output's text. Qt's writer escapes the C0 control
// characters but leaves DEL and the C1 ones as they are, and a terminal may
// take U+009B for the start of a control sequence: they go as \u escapes too,
// which JSON allows in any string (and they appear nowhere else).
QString Text(const QJsonObject& object);

} // namespace JsonReport
