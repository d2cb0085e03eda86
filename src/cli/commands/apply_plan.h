#pragma once

// What applying a configuration file does to a device, for diff and apply
// (and show, which reads a device's settings as they do): the file, read
// and checked before any device is touched, the settings it makes for each
// device, and what keeps a device from taking them.

#include "cli/fleet.h"
#include "cli/norvelctl.h"
#include "cli/report.h"
#include "config/nvrlibxml.h"
#include "settings/document_settings.h"
#include "settings/settings_fields.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// A configuration file, read and checked before any device is touched.
class TConfigFile {
public:
    // False with the reasons in `problems`.
    bool Load(const QString& path, QStringList& problems);
    // The check of the window and the device library's verdict on the
    // document the file makes; false with their findings.
    bool Check(bool withIdentity, QStringList& problems) const;

    const TrevAviXML& Reader() const { return FReader; }

private:
    QByteArray FText;
    TrevAviXML FReader;
};

// Loads and checks the file for a command; the run's end (exit code 2,
// with the findings) when it does not pass.
std::optional<TRunReport> LoadChecked(const QString& command, const QString& path,
                                      TConfigFile& file, bool withIdentity);

// What the editor knows of a device, for its settings.
// The device's password is the one it was opened with only while its document
// protects it: a device without protection takes any password, and the one
// given for the whole fleet is not to become its own.
TDocumentDevice DocumentDevice(TJob& job, const TrevAviXML& document);

// The shape of the job's device's settings.
TSettingsShape Shape(TJob& job, const QString& devicePassword);

// What applying the file changes on the job's device (into its result), and
// the settings it writes.
TApplySettings PlanApply(TJob& job, const TrevAviXML& file, bool withIdentity);

// What keeps a device from taking the settings that applying the file
// writes to it: a file of another product family, then the window's check
// and the device library's verdict on the very document this device would be
// written. apply refuses on it before it writes, and diff and --dry-run tell
// the same. Empty when the device would take them.
QString RefusalOnDevice(TJob& job, const TrevAviXML& file, const TApplySettings& apply);

// Whether a device that apply or diff compared with the file holds its
// settings already: the comparison went through and found no field to
// change. Such a device is reported unchanged.
bool HoldsTheFile(const TJobResult& result);

// "1 field would change", "7 fields would change".
QString FieldsWouldChange(qsizetype count);

// Fails the job for a refusal of RefusalOnDevice: what the file would have
// changed is not what happens.
void Refuse(TJob& job, const QString& refusal, bool written);
