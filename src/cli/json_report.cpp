/*
 * Turns a run's report into one JSON object and that object into text for a terminal. Run builds
 * the outer object and fills its devices array through Device and Listed, which lean on the
 * helpers before them for changes, readings, history versions and the ways a device is reached.
 * Optional parts of a report become keys only when they are set, so a missing key differs from a
 * null or an empty array. No state is kept between calls, and Text works on the finished object
 * alone.
 */
#include "json_report.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace JsonReport {

namespace {

// An empty list gives an empty array, not null, so the key it goes under keeps one type.
QJsonArray Strings(const QStringList& texts) {
    QJsonArray array;
    for (const QString& text : texts)
        array.append(text);
    return array;
}

QJsonArray Changes(const QList<TFieldChange>& changes) {
    QJsonArray array;
    for (const TFieldChange& change : changes)
        array.append(QJsonObject{{JsonKey::Field, change.Name},
                                 {JsonKey::From, change.From},
                                 {JsonKey::To, change.To},
                                 {JsonKey::Secret, change.Secret}});
    return array;
}

// Writes into the caller's object instead of returning one, so that a reading's keys stand beside
// the serial number and the outcome, not one level deeper.
void AddReading(QJsonObject& object, const TDeviceReading& reading) {
    QJsonObject settings;
    for (const TSettingField& field : reading.Settings)
        settings.insert(field.Name, field.Value);
    object.insert(JsonKey::Product, reading.Product);
    object.insert(JsonKey::Ean, reading.Ean);
    object.insert(JsonKey::Firmware, reading.Firmware);
    // null for a device that holds no valid configuration.
    object.insert(JsonKey::Settings,
                  reading.Settings.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(settings));
    object.insert(JsonKey::Addresses, reading.Addresses);
    object.insert(JsonKey::Link, reading.Link);
}

QJsonArray Versions(const std::vector<THistoryVersion>& versions) {
    QJsonArray list;
    for (const THistoryVersion& version : versions) {
        // The time goes out in UTC, whatever zone the version holds it in. An invalid time becomes
        // an empty string, while an empty outcome becomes null.
        QJsonObject entry{
            {JsonKey::Id, version.Id},
            {JsonKey::Time,
             version.Time.isValid() ? version.Time.toUTC().toString(Qt::ISODateWithMs) : QString()},
            {JsonKey::Action, version.Action},
            {JsonKey::ProgramVersion, version.ProgramVersion},
            {JsonKey::Outcome, version.Outcome.isEmpty() ? QJsonValue(QJsonValue::Null)
                                                         : QJsonValue(version.Outcome)},
            {JsonKey::Usable, version.Usable()}};
        if (!version.Usable())
            entry.insert(JsonKey::Problem, version.Problem);
        list.append(entry);
    }
    return list;
}

QJsonObject Reached(const TReachedBy& reached) {
    switch (reached.Way) {
    case TReachedBy::TWay::Usb:
        return {{JsonKey::By, QStringLiteral("usb")},
                {JsonKey::Channel, reached.Channel},
                {JsonKey::UsbPort, reached.UsbPort}};
    case TReachedBy::TWay::Network:
        return {{JsonKey::By, QStringLiteral("network")},
                {JsonKey::Channel, reached.Channel},
                {JsonKey::HostName, reached.HostName}};
    // Leaves the switch for the return after it, which gives the function a result on every path.
    // There is no default label, so a compiler can warn when a new way is added but not handled.
    case TReachedBy::TWay::Lan:
        break;
    }
    return {{JsonKey::By, QStringLiteral("lan")},
            {JsonKey::Address, reached.Address},
            {JsonKey::HostName, reached.HostName},
            {JsonKey::DeviceName, reached.DeviceName}};
}

} // namespace

// Serial, outcome, summary and messages are present for every device. The rest depends on which
// parts the command filled in.
QJsonObject Device(const TDeviceReport& device) {
    // The cast to qint64 picks one of QJsonValue's number constructors and keeps a serial number
    // above 2147483647, such as 3000000000, positive.
    QJsonObject object{{JsonKey::Serial, qint64(device.Serial)},
                       {JsonKey::Outcome, OutcomeWord(device.Outcome)},
                       {JsonKey::Summary, device.Summary},
                       {JsonKey::Messages, Strings(device.Messages)}};
    // Tests whether the part is set, not whether it has entries: notes that are set but empty
    // still give the key, with [].
    if (device.Notes)
        object.insert(JsonKey::Notes, Strings(*device.Notes));
    if (device.Changes)
        object.insert(JsonKey::Changes, Changes(*device.Changes));
    if (device.Reading)
        AddReading(object, *device.Reading);
    if (device.Kept) {
        object.insert(JsonKey::Folder, device.Kept->Folder);
        object.insert(JsonKey::Versions, Versions(device.Kept->Versions));
    }
    return object;
}

QJsonObject Listed(const TListedDevice& device) {
    QJsonObject object{{JsonKey::Serial, qint64(device.Serial)},
                       {JsonKey::Product, device.Product},
                       {JsonKey::Ean, device.Ean}};
    if (device.Firmware)
        object.insert(JsonKey::Firmware, *device.Firmware);
    QJsonArray reached;
    for (const TReachedBy& way : device.Reached)
        reached.append(Reached(way));
    // Inserted even when no way was found, so a reader can go through the array without testing
    // for the key.
    object.insert(JsonKey::Reached, reached);
    if (device.Usage)
        object.insert(JsonKey::Usage, *device.Usage);
    if (device.Link)
        object.insert(JsonKey::Link, *device.Link);
    if (device.NotOpened)
        object.insert(JsonKey::NotOpened, *device.NotOpened);
    // Written only when true; a reader takes a missing key as false.
    if (device.Refused)
        object.insert(JsonKey::Refused, true);
    return object;
}

QJsonObject Run(const TRunReport& report) {
    // Only a null command becomes JSON null; an empty string that is not null stays "".
    QJsonObject run{{JsonKey::Command, report.Command.isNull() ? QJsonValue(QJsonValue::Null)
                                                               : QJsonValue(report.Command)},
                    {JsonKey::ExitCode, report.ExitCode}};
    // A request returns from inside the switch and so has neither devices nor counts. The other
    // forms, a run that ended with an error included, go on to the shared part below.
    switch (report.Form) {
    case TRunReport::TForm::Request:
        // A request to the window concerns no device.
        run.insert(JsonKey::Summary, report.Summary);
        return run;
    case TRunReport::TForm::Ended:
        run.insert(JsonKey::Error, report.Error);
        if (!report.Problems.isEmpty())
            run.insert(JsonKey::Problems, Strings(report.Problems));
        break;
    case TRunReport::TForm::Outcomes:
    case TRunReport::TForm::Show:
    case TRunReport::TForm::History:
    case TRunReport::TForm::List:
        break;
    }
    // Both lists feed the same array, and the key is there even when both are empty.
    QJsonArray devices;
    for (const TDeviceReport& device : report.Devices)
        devices.append(Device(device));
    for (const TListedDevice& device : report.Listed)
        devices.append(Listed(device));
    run.insert(JsonKey::Devices, devices);
    if (report.Counted) {
        const TOutcomeCounts counts = report.Counts();
        run.insert(JsonKey::Counts, QJsonObject{{JsonKey::Done, counts.Done},
                                                {JsonKey::Unchanged, counts.Unchanged},
                                                {JsonKey::Failed, counts.Failed},
                                                {JsonKey::Skipped, counts.Skipped}});
    }
    return run;
}

QString Text(const QJsonObject& object) {
    // toJson ends indented text with a line feed, which trimmed() removes; whoever prints the text
    // ends the line.
    const QString text =
        QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented).trimmed());
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n'))
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

} // namespace JsonReport
