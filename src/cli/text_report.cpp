/*
 * Turns the result of a run into lines of text and hands each one to the sink together with the
 * stream it belongs to. Run picks the layout from the report's form: an ended run, a request and a
 * device list are written on the spot, while outcomes, readings and kept versions go device by
 * device through Device and may close with the counts. When Streamed is set the devices count as
 * already shown, and Run adds only what follows them. The number of readings shown lives in the
 * object across calls, so one object has to serve a whole run.
 */
#include "text_report.h"

#include "cli/json_report.h"
#include "core/escaped_text.h"

#include <algorithm>

namespace {

// What the operations said of a failed device, but for the line its summary
// repeats: a device that failed with what a box said tells it once.
QStringList MessagesBeyondSummary(const TDeviceReport& device) {
    QStringList messages;
    // The test looks at the end of the summary: with the summary "not read: no answer", the
    // message "no answer" is dropped and "port closed" stays. An empty message is dropped too,
    // since every text ends with it. The order of the rest is kept.
    for (const QString& message : device.Messages)
        if (!device.Summary.endsWith(message))
            messages << message;
    return messages;
}

// Lan leaves the switch for the return below it, so the function has a result on every path, and
// without a default a compiler can warn when a new way is added.
QString ReachedText(const TReachedBy& reached) {
    switch (reached.Way) {
    case TReachedBy::TWay::Usb:
        return QStringLiteral("USB port %1").arg(reached.UsbPort);
    case TReachedBy::TWay::Network:
        return QStringLiteral("network %1").arg(reached.HostName);
    case TReachedBy::TWay::Lan:
        break;
    }
    return QStringLiteral("LAN %1").arg(reached.Address);
}

// The cases are tried in order: a link that was read wins, then the reason why the device was not
// opened, then a dash. The signal strength is added only to the state "Connected", as in
// "Connected, -60 dBm"; with another state the value is left out even when the object holds it.
QString LinkColumn(const TListedDevice& device) {
    if (device.Link) {
        const QJsonObject& link = *device.Link;
        QString text = link.value(JsonKey::LinkState).toString();
        if (link.contains(JsonKey::LinkRssi) && text == QLatin1String("Connected"))
            text += QStringLiteral(", %1 dBm").arg(link.value(JsonKey::LinkRssi).toInt());
        return text;
    }
    // NotOpened is dereferenced only inside this test, as it may hold no text. Refused merely
    // changes the word before the reason.
    if (device.NotOpened)
        return (device.Refused ? QStringLiteral("(refused: %1)")
                               : QStringLiteral("(not opened: %1)"))
            .arg(*device.NotOpened);
    return QStringLiteral("-");
}

} // namespace

// The forms Ended, Request and List return from their own case; the three that hold device reports
// leave the switch and share the code after it.
void TTextReport::Run(const TRunReport& report) const {
    switch (report.Form) {
    case TRunReport::TForm::Ended:
        Err(QStringLiteral("norvelctl: ") + report.Error);
        for (const QString& problem : report.Problems)
            Err(QStringLiteral("  ") + problem);
        if (report.PointToHelp)
            Err(QStringLiteral("Try \"norvelctl --help\"."));
        return;
    case TRunReport::TForm::Request:
        // The exit code alone picks the stream: the summary of a request that succeeded is output,
        // that of one that failed is an error.
        if (report.ExitCode == 0)
            Out(QStringLiteral("norvelctl: ") + report.Summary);
        else
            Err(QStringLiteral("norvelctl: ") + report.Summary);
        return;
    case TRunReport::TForm::List:
        // An empty list gets no heading, so standard output stays empty and a script reading it
        // sees no rows.
        if (report.Listed.empty()) {
            Err(QStringLiteral("norvelctl: no device found."));
            return;
        }
        ListHeading();
        for (const TListedDevice& device : report.Listed)
            Listed(device);
        return;
    case TRunReport::TForm::Outcomes:
    case TRunReport::TForm::Show:
    case TRunReport::TForm::History:
        break;
    }
    // Devices already shown as they finished must not appear twice; the counts are still due, as
    // they are known only at the end.
    if (!report.Streamed)
        for (const TDeviceReport& device : report.Devices)
            Device(report.Form, device);
    if (report.Counted)
        Counts(report.Counts());
}

// A total of 1 takes the singular: "1 device: done 1, unchanged 0, failed 0, skipped 0". Any other
// total, 0 included, takes the plural.
void TTextReport::Counts(const TOutcomeCounts& counts) const {
    Out(QStringLiteral("%1 %2: done %3, unchanged %4, failed %5, skipped %6")
            .arg(counts.Total())
            .arg(counts.Total() == 1 ? QStringLiteral("device") : QStringLiteral("devices"))
            .arg(counts.Done)
            .arg(counts.Unchanged)
            .arg(counts.Failed)
            .arg(counts.Skipped));
}

void TTextReport::Device(TRunReport::TForm form, const TDeviceReport& device) const {
    switch (form) {
    case TRunReport::TForm::Show:
        Reading(device);
        return;
    case TRunReport::TForm::History:
        Versions(device);
        return;
    case TRunReport::TForm::Outcomes:
    case TRunReport::TForm::List:
    case TRunReport::TForm::Request:
    case TRunReport::TForm::Ended:
        break;
    }
    Outcome(device);
}

// The word and the summary go into one arg call, which fills both places in a single pass. In
// separate calls, a "%3" inside the first text would be taken for a place to fill.
void TTextReport::Outcome(const TDeviceReport& device) const {
    Out(QStringLiteral("%1: %2: %3")
            .arg(device.Serial)
            .arg(OutcomeWord(device.Outcome), device.Summary));
    // A missing list of changes is treated as an empty one. A secret's line names the field and
    // leaves out From and To.
    for (const TFieldChange& change : device.Changes.value_or(QList<TFieldChange>()))
        Out(change.Secret ? QStringLiteral("  %1: changed").arg(change.Name)
                          : QStringLiteral("  %1: \"%2\" -> \"%3\"")
                                .arg(change.Name, change.From, change.To));
    for (const QString& note : device.Notes.value_or(QStringList()))
        Out(QStringLiteral("  note: ") + note);
    // The messages appear for a failed device only; with another outcome they are not printed,
    // whatever they hold.
    if (device.Outcome == TDeviceOutcome::Failed)
        for (const QString& message : MessagesBeyondSummary(device))
            Out(QStringLiteral("  ") + message);
}

void TTextReport::Reading(const TDeviceReport& device) const {
    // Both conditions are needed: the outcome may be another one, and the optional reading is
    // dereferenced further down. A device that ends here does not raise the counter, so it causes
    // no empty line before the next reading.
    if (device.Outcome != TDeviceOutcome::Done || !device.Reading) {
        Err(QStringLiteral("norvelctl: %1: %2").arg(device.Serial).arg(device.Summary));
        for (const QString& message : MessagesBeyondSummary(device))
            Err(QStringLiteral("  ") + message);
        return;
    }
    // The counter is raised after the comparison: the first reading finds 0 and gets no empty
    // line, each later one does. It is mutable because this method is const.
    if (FReadings++ > 0)
        Out(QString());
    const TDeviceReading& reading = *device.Reading;
    // The negative width pads the name on the right to 24 characters, colon included, so the
    // values start in column 26. A longer name is not cut; it pushes its value to the right.
    const auto line = [this](const QString& name, const QString& value) {
        Out(QStringLiteral("%1 %2").arg(name + QLatin1Char(':'), -24).arg(value));
    };
    line(QStringLiteral("serial"), QString::number(device.Serial));
    line(QStringLiteral("product"), reading.Product);
    line(QStringLiteral("ean"), reading.Ean);
    line(QStringLiteral("firmware"), reading.Firmware);
    Out(QString());
    for (const TSettingField& field : reading.Settings)
        line(field.Name, field.Value);
    // With no settings the summary stands in their place and tells why there are none.
    if (reading.Settings.isEmpty())
        line(QStringLiteral("settings"), QStringLiteral("none: ") + device.Summary);
    Out(QString());
    // A key absent from the JSON object reads as an empty text or as false, so these lines are
    // printed even when nothing is known, with an empty value and no "(DHCP)".
    const QJsonObject& addresses = reading.Addresses;
    line(QStringLiteral("current address"),
         addresses.value(JsonKey::Address).toString() +
             (addresses.value(JsonKey::Dhcp).toBool() ? QStringLiteral(" (DHCP)") : QString()));
    line(QStringLiteral("current netmask"), addresses.value(JsonKey::Netmask).toString());
    line(QStringLiteral("current gateway"), addresses.value(JsonKey::Gateway).toString());
    line(QStringLiteral("mac address"), addresses.value(JsonKey::Mac).toString());
    const QJsonObject& link = reading.Link;
    line(QStringLiteral("link"), link.value(JsonKey::LinkState).toString());
    // Speed and signal get a line only when the object holds them, unlike the state above.
    if (link.contains(JsonKey::LinkSpeed))
        line(QStringLiteral("link speed"), link.value(JsonKey::LinkSpeed).toString());
    if (link.contains(JsonKey::LinkRssi))
        line(QStringLiteral("signal"),
             QStringLiteral("%1 dBm").arg(link.value(JsonKey::LinkRssi).toInt()));
}

// A device without kept versions falls back to an empty record: its summary line is printed with
// an empty folder, and the table is left out.
void TTextReport::Versions(const TDeviceReport& device) const {
    const TKeptVersions kept = device.Kept.value_or(TKeptVersions());
    Out(QStringLiteral("%1: %2 in %3").arg(device.Serial).arg(device.Summary, kept.Folder));
    if (kept.Versions.empty())
        return;
    // A file's texts stay on their line, and bring no control characters
    // to the terminal: escaped before the columns are measured.
    const auto known = [](const QString& text) {
        // A dash holds the place of an empty text, so that the columns after it can still be told
        // apart.
        return text.isEmpty() ? QStringLiteral("-") : EscapeControls(text);
    };
    int idWidth = 0;
    int programWidth = int(QStringLiteral("PROGRAM").size());
    // The first pass only measures, on the escaped texts that the second pass prints; measuring
    // the raw ones would give too small a width wherever escaping lengthens a text.
    for (const THistoryVersion& version : kept.Versions) {
        idWidth = std::max(idWidth, int(EscapeControls(version.Id).size()));
        programWidth = std::max(programWidth, int(known(version.ProgramVersion).size()));
    }
    Out(QStringLiteral("%1 %2 %3 %4 %5")
            .arg(QStringLiteral("VERSION"), -idWidth)
            .arg(QStringLiteral("TIME (UTC)"), -20)
            .arg(QStringLiteral("ACTION"), -13)
            .arg(QStringLiteral("PROGRAM"), -programWidth)
            .arg(QStringLiteral("OUTCOME")));
    for (const THistoryVersion& version : kept.Versions) {
        // An invalid time becomes an empty text, which known() then shows as a dash. In UTC the
        // ISO form ends in "Z" and takes 20 characters for a year of four digits, the width of its
        // column.
        const QString time =
            version.Time.isValid() ? version.Time.toUTC().toString(Qt::ISODate) : QString();
        QString line = QStringLiteral("%1 %2 %3 %4 %5")
                           .arg(EscapeControls(version.Id), -idWidth)
                           .arg(known(time), -20)
                           .arg(known(version.Action), -13)
                           .arg(known(version.ProgramVersion), -programWidth)
                           .arg(known(version.Outcome));
        // The problem is appended after the columns are filled, so it cannot shift them.
        if (!version.Usable())
            line += QStringLiteral("  unusable: ") + version.Problem;
        Out(line);
    }
}

// These widths must equal those in Listed. They are fixed, not measured, because heading and rows
// are written by separate calls and a row knows nothing of the others.
void TTextReport::ListHeading() const {
    Out(QStringLiteral("%1 %2 %3 %4 %5 %6")
            .arg(QStringLiteral("SERIAL"), -7)
            .arg(QStringLiteral("PRODUCT"), -28)
            .arg(QStringLiteral("FIRMWARE"), -9)
            .arg(QStringLiteral("REACHED"), -36)
            .arg(QStringLiteral("USAGE"), -7)
            .arg(QStringLiteral("LINK")));
}

// All the ways to a device share one column, joined by commas. A text wider than its column is not
// cut and moves the rest of its row to the right.
void TTextReport::Listed(const TListedDevice& device) const {
    QStringList reached;
    for (const TReachedBy& way : device.Reached)
        reached << ReachedText(way);
    Out(QStringLiteral("%1 %2 %3 %4 %5 %6")
            .arg(qint64(device.Serial), -7)
            .arg(device.Product, -28)
            .arg(device.Firmware.value_or(QStringLiteral("-")), -9)
            .arg(reached.join(QStringLiteral(", ")), -36)
            .arg(device.Usage.value_or(QStringLiteral("-")), -7)
            .arg(LinkColumn(device)));
}
