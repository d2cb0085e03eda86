#pragma once

// What a norvelctl command reports: the outcome of each device it worked
// with, then the run's. The commands fill it; the JSON and the text renderer
// print it, the one as docs/norvelctl.md gives its schema, the other as lines
// for a person.

#include "service/device_history.h"
#include "settings/settings_fields.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// What became of one device. Unchanged: apply found that the device holds
// the file's settings already and left it alone (diff and --dry-run: that
// it would).
enum class TDeviceOutcome { Done, Unchanged, Failed, Skipped };

// The outcome as the output names it: "done", "unchanged", "failed",
// "skipped".
QString OutcomeWord(TDeviceOutcome outcome);

// How many devices had each outcome.
struct TOutcomeCounts {
    int Done = 0;
    int Unchanged = 0;
    int Failed = 0;
    int Skipped = 0;
    int Total() const { return Done + Unchanged + Failed + Skipped; }
};

// What show read of a device: its product, its settings as the editor shows
// them (secrets masked; none for a device that holds no valid
// configuration), its current addresses and its link.
struct TDeviceReading {
    QString Product;
    QString Ean;
    QString Firmware;
    QList<TSettingField> Settings;
    QJsonObject Addresses; // the keys of JsonKey::Address...
    QJsonObject Link;      // the keys of JsonKey::Link...
};

// The versions kept of a device, and where.
struct TKeptVersions {
    QString Folder;
    std::vector<THistoryVersion> Versions;
};

// One device of a command that works with devices. A part is there when the
// command tells it: the notes for every command but show and history, the
// changes for diff, apply and restore.
struct TDeviceReport {
    std::uint32_t Serial = 0;
    TDeviceOutcome Outcome = TDeviceOutcome::Failed;
    QString Summary;      // one line: what was done, or why not
    QStringList Messages; // what the device operations said
    std::optional<QStringList> Notes;
    std::optional<QList<TFieldChange>> Changes;
    std::optional<TDeviceReading> Reading; // show, of a device it read
    std::optional<TKeptVersions> Kept;     // history
};

// How a device was reached, for list.
struct TReachedBy {
    enum class TWay { Usb, Network, Lan } Way = TWay::Usb;
    int Channel = 0;    // usb, network
    qint64 UsbPort = 0; // usb
    QString HostName;   // network, lan
    QString Address;    // lan
    QString DeviceName; // lan
};

// One device that list found: on a channel, on the LAN or both.
struct TListedDevice {
    std::uint32_t Serial = 0;
    QString Product;
    QString Ean;
    std::optional<QString> Firmware; // a device on a channel
    std::vector<TReachedBy> Reached;
    std::optional<QString> Usage; // from discovery
    // The link when the device was opened, else why not.
    std::optional<QJsonObject> Link;
    std::optional<QString> NotOpened;
    bool Refused = false; // not opened because a rule of the selection refuses it
};

// A whole run.
struct TRunReport {
    // How the text renderer shows the devices.
    enum class TForm {
        Outcomes, // a line per device, its changes, notes and messages
        Show,     // the one device's reading, or why it could not be read
        History,  // the versions kept, as a table
        List,     // a table of the devices found
        Request,  // no devices: the run's summary
        Ended,    // ended before any device was reported: the error and its problems
    };
    TForm Form = TForm::Outcomes;
    QString Command; // null when none could be told
    int ExitCode = 0;
    std::vector<TDeviceReport> Devices;
    std::vector<TListedDevice> Listed; // list
    QString Summary;                   // request-reset
    QString Error;                     // a run that ended
    QStringList Problems;              // a file that did not pass
    // The run changed devices: what became of them must not be lost when
    // standard output is gone.
    bool DevicesChanged = false;
    // Standard output holds something else (an export to "-"): the report
    // goes to standard error.
    bool OnStandardError = false;
    // A usage error: the text ends in a pointer to --help.
    bool PointToHelp = false;
    // A command of a selection of devices: the output ends in how many had
    // each outcome.
    bool Counted = false;
    // The text output has shown each device as it finished: at the end
    // only what follows the devices is left to show.
    bool Streamed = false;

    TOutcomeCounts Counts() const;
};

// A run that ends before any device is reported.
TRunReport EndedRun(const QString& command, int code, const QString& error,
                    const QStringList& problems = {});
