/*
 * Keeps earlier configuration documents of each device as JSON files, one folder per serial
 * number. Save writes a version with its checksum and then deletes the oldest ones beyond the
 * limit; Versions and Version load them again through Read. File names begin with the UTC time, so
 * sorting by name is sorting by age, and both the pruning and the listing depend on that. A file
 * that cannot be used is still returned, with the reason in its Problem field.
 */
#include "device_history.h"

#include "core/program_version.h"
#include "platform/private_folder.h"
#include "platform/replace_file.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <atomic>

namespace {

constexpr int FileFormat = 1;
// No version file is larger: a document is at most a few kilobytes.
constexpr qint64 MaxFileBytes = 1 << 20;

// Shared by all histories in the process and atomic, so two saves at the same moment still get
// different names.
std::atomic<unsigned> NameCounter{0};

QString Digest(const QByteArray& document) {
    return QString::fromLatin1(
        QCryptographicHash::hash(document, QCryptographicHash::Sha256).toHex());
}

// A leading dot rules out hidden files and also the bare ".json" that an empty id would produce.
bool IsVersionName(const QString& name) {
    return name.endsWith(QLatin1String(".json")) && !name.startsWith(QLatin1Char('.'));
}

} // namespace

QString HistoryActionText(THistoryAction action) {
    switch (action) {
    case THistoryAction::Write:
        return QStringLiteral("write");
    case THistoryAction::FactoryReset:
        return QStringLiteral("factory reset");
    // Restore leaves the switch to share the final return, which gives the function a result for
    // every value.
    case THistoryAction::Restore:
        break;
    }
    return QStringLiteral("restore");
}

TDeviceHistory::TDeviceHistory(QString root) : FRoot(std::move(root)) {}

QString TDeviceHistory::DefaultRoot() {
    QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    // A relative XDG_DATA_HOME is ignored like an unset one; otherwise the history would depend on
    // the current directory.
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/norvel-config/history");
}

QString TDeviceHistory::Folder(std::uint32_t serial) const {
    return FRoot + QLatin1Char('/') + QString::number(serial);
}

// Returns false at the first failure, before id is set; both id and problem may be null. Failing
// to delete old versions does not count as a failure, since the new one is already stored.
bool TDeviceHistory::Save(std::uint32_t serial, const QByteArray& document, THistoryAction action,
                          QString* id, QString* problem) {
    // The folders above ours may be shared; ours are the user's alone.
    const QString program = QFileInfo(FRoot).path();
    QString folderProblem;
    // For a root of /a/b/c the program folder is /a/b, and only /a is made here with ordinary
    // permissions.
    if (!QDir().mkpath(QFileInfo(program).path())) {
        if (problem)
            *problem = QStringLiteral("%1 cannot be made.").arg(QFileInfo(program).path());
        return false;
    }
    // The list runs from the outside in, because each folder lies inside the one before it.
    for (const QString& folder : {program, FRoot, Folder(serial)}) {
        if (!Platform::EnsurePrivateFolder(folder, Platform::TLooseFolder::Tighten,
                                           &folderProblem)) {
            if (problem)
                *problem = QStringLiteral("%1 %2.").arg(folder, folderProblem);
            return false;
        }
    }
    // UTC keeps the order of names intact when local time is set back for winter. The counter is
    // padded to ten digits, the most a 32-bit value needs: 9 becomes 0000000009 and sorts before
    // 0000000010, whereas a plain "10" would sort before "9".
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The counter has all its digits: versions of the same millisecond sort
    // as they were kept.
    const QString name = QStringLiteral("%1-%2-%3")
                             .arg(now.toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'")))
                             .arg(QCoreApplication::applicationPid())
                             .arg(NameCounter.fetch_add(1), 10, 10, QLatin1Char('0'));
    // The serial number is widened to 64 bits because the upper half of its range does not fit a
    // signed 32-bit integer.
    const QJsonObject content{
        {QStringLiteral("format"), FileFormat},
        {QStringLiteral("serial"), qint64(serial)},
        {QStringLiteral("time"), now.toString(Qt::ISODateWithMs)},
        {QStringLiteral("program_version"), QLatin1String(ProgramVersion)},
        {QStringLiteral("action"), HistoryActionText(action)},
        // The document's bytes are ISO-8859-1: each one is a character.
        {QStringLiteral("document"), QString::fromLatin1(document)},
        {QStringLiteral("sha256"), Digest(document)},
    };
    QString error;
    const QString path = Folder(serial) + QLatin1Char('/') + name + QStringLiteral(".json");
    if (!Platform::ReplaceFile(path, QJsonDocument(content).toJson(), true, &error)) {
        if (problem)
            *problem = QStringLiteral("%1 cannot be written: %2").arg(path, error);
        return false;
    }
    if (id)
        *id = name;

    // The oldest beyond the limit go.
    QStringList names =
        QDir(Folder(serial)).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    // Other files in the folder neither count towards the limit nor get deleted.
    names.removeIf([](const QString& file) { return !IsVersionName(file); });
    // The names are in ascending order, so the first is the oldest. takeFirst shortens the list
    // even if the file cannot be removed, so the loop ends; such a file comes up again at the next
    // Save.
    while (names.size() > MaxVersions)
        QFile::remove(Folder(serial) + QLatin1Char('/') + names.takeFirst());
    return true;
}

void TDeviceHistory::Remove(std::uint32_t serial, const QString& id) {
    // The id becomes part of a path, so one with a slash, which could point into another folder,
    // is ignored. Whether the file was there or could be deleted is not reported.
    if (!id.isEmpty() && !id.contains(QLatin1Char('/')))
        QFile::remove(Folder(serial) + QLatin1Char('/') + id + QStringLiteral(".json"));
}

// Does not fail outright: Id and Serial are always filled in, and a non-empty Problem tells why
// the version must not be used. Look at Problem before Document, since a document that fails the
// later checks is still in the result.
THistoryVersion TDeviceHistory::Read(std::uint32_t serial, const QString& path) const {
    THistoryVersion version;
    // Only the last suffix is cut, so the id plus ".json" gives the same file name again in
    // Version and Remove.
    version.Id = QFileInfo(path).completeBaseName();
    version.Serial = serial;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        version.Problem = QStringLiteral("cannot be read: %1").arg(file.errorString());
        return version;
    }
    // Checked before readAll, so that a huge file is not loaded into memory.
    if (file.size() > MaxFileBytes) {
        version.Problem = QStringLiteral("is too large to be a version");
        return version;
    }
    QJsonParseError error{};
    // Valid JSON that is not an object, such as a list, gives an empty object here; its format
    // then reads as 0 and is refused below.
    const QJsonObject content = QJsonDocument::fromJson(file.readAll(), &error).object();
    if (error.error != QJsonParseError::NoError) {
        version.Problem = QStringLiteral("is damaged: %1").arg(error.errorString());
        return version;
    }
    version.Time =
        QDateTime::fromString(content.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    version.ProgramVersion = content.value(QStringLiteral("program_version")).toString();
    version.Action = content.value(QStringLiteral("action")).toString();
    const QString text = content.value(QStringLiteral("document")).toString();
    version.Document = text.toLatin1();
    // The first check that fails names the problem, and the format comes first because the other
    // fields can only be judged in a known one. A missing serial reads as -1, which no unsigned
    // serial equals. Converting the document back to text catches characters beyond ISO-8859-1,
    // which toLatin1 cannot keep.
    if (content.value(QStringLiteral("format")).toInt() != FileFormat)
        version.Problem = QStringLiteral("has a format this program does not know");
    else if (content.value(QStringLiteral("serial")).toInteger(-1) != qint64(serial))
        version.Problem = QStringLiteral("belongs to the device with S/N %1")
                              .arg(content.value(QStringLiteral("serial")).toInteger(-1));
    else if (!version.Time.isValid())
        version.Problem = QStringLiteral("is damaged: it has no time");
    else if (version.Document.isEmpty() || QString::fromLatin1(version.Document) != text ||
             Digest(version.Document) != content.value(QStringLiteral("sha256")).toString())
        version.Problem = QStringLiteral("is damaged: its document does not match its checksum");
    return version;
}

std::vector<THistoryVersion> TDeviceHistory::Versions(std::uint32_t serial) const {
    std::vector<THistoryVersion> versions;
    const QDir folder(Folder(serial));
    QStringList names = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    // Walks the sorted names backwards, so the newest version comes first; damaged ones stay in
    // the list with their Problem set.
    for (auto name = names.crbegin(); name != names.crend(); ++name)
        if (IsVersionName(*name))
            versions.push_back(Read(serial, folder.filePath(*name)));
    return versions;
}

THistoryVersion TDeviceHistory::Version(std::uint32_t serial, const QString& id) const {
    const QString path = Folder(serial) + QLatin1Char('/') + id + QStringLiteral(".json");
    // The id must name a file directly in this device's folder; anything else gets a placeholder
    // with a Problem, so callers handle it like a damaged version.
    if (id.contains(QLatin1Char('/')) || !IsVersionName(id + QStringLiteral(".json")) ||
        !QFileInfo(path).isFile()) {
        THistoryVersion missing;
        missing.Id = id;
        missing.Serial = serial;
        missing.Problem = QStringLiteral("is not a kept version of this device");
        return missing;
    }
    return Read(serial, path);
}
