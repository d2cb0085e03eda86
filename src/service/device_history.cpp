#include "device_history.h"

#include "core/program_version.h"
#include "platform/private_folder.h"
#include "platform/read_file.h"
#include "platform/replace_file.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int FileFormat = 1;
// No version file is larger: it holds at most the 64 KiB that a device's
// parameter area gives, in JSON.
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

QDateTime RecordedTime(const QJsonObject& content) {
    return QDateTime::fromString(content.value(QStringLiteral("time")).toString(),
                                 Qt::ISODateWithMs);
}

// Whether a version is older than another: by the time it records, a file
// without one before all others, and by name within one millisecond (the
// names of one program count up).
bool Older(const QDateTime& time, const QString& name, const QDateTime& otherTime,
           const QString& otherName) {
    if (time.isValid() != otherTime.isValid())
        return !time.isValid();
    if (time != otherTime)
        return time < otherTime;
    return name < otherName;
}

// A version file as it lies in its folder.
struct TVersionFile {
    // Why it cannot be a version of the user's; empty when it can.
    QString Problem;
    // A regular file of the user's own: one the history may drop.
    bool Ours = false;
    QByteArray Bytes;
};

// Opens the file without following a link in its place, and checks the file
// that is open: one another user planted, or put a link to, is refused
// without the moment between a check and a read that a path gives.
TVersionFile OpenVersionFile(const QString& path) {
    TVersionFile result;
    // Non-blocking: a FIFO under a version's name must not stall a listing.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        result.Problem = error == ELOOP
                             ? QStringLiteral("is a symbolic link")
                             : QStringLiteral("cannot be read: %1").arg(qt_error_string(error));
        return result;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        result.Problem = QStringLiteral("cannot be checked: %1").arg(qt_error_string(errno));
    } else if (!S_ISREG(status.st_mode)) {
        result.Problem = QStringLiteral("is not a regular file");
    } else if (status.st_uid != ::geteuid()) {
        result.Problem = QStringLiteral("belongs to another user (uid %1)").arg(status.st_uid);
    } else {
        result.Ours = true;
        Platform::TFileRead read = Platform::ReadRegularFile(fd, MaxFileBytes);
        result.Problem = read.Problem;
        result.Bytes = std::move(read.Bytes);
    }
    ::close(fd);
    return result;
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

bool TDeviceHistory::Save(std::uint32_t serial, const QByteArray& document, THistoryAction action,
                          QString* id, QString* problem) {
    // The folders above ours may be shared; ours are the user's alone.
    const QString program = QFileInfo(FRoot).path();
    QString folderProblem;
    if (!QDir().mkpath(QFileInfo(program).path())) {
        if (problem)
            *problem = QStringLiteral("%1 cannot be made.").arg(QFileInfo(program).path());
        return false;
    }
    for (const QString& folder : {program, FRoot, Folder(serial)}) {
        if (!Platform::EnsurePrivateFolder(folder, Platform::TLooseFolder::Tighten,
                                           &folderProblem)) {
            if (problem)
                *problem = QStringLiteral("%1 %2.").arg(folder, folderProblem);
            return false;
        }
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The counter has all its digits: versions of the same millisecond sort
    // as they were kept.
    const QString name = QStringLiteral("%1-%2-%3")
                             .arg(now.toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'")))
                             .arg(QCoreApplication::applicationPid())
                             .arg(NameCounter.fetch_add(1), 10, 10, QLatin1Char('0'));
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

    // The oldest beyond the limit go, by the time each file records: a name
    // tells the clock of whoever kept it, which may have been ahead, and
    // files may have been copied in. The version just kept is the running
    // operation's and stays whatever its time; a file that is not the user's
    // own is not the history's to drop.
    struct TOther {
        QDateTime Time;
        QString Name;
    };
    std::vector<TOther> others;
    const QDir folder(Folder(serial));
    for (const QString& file :
         folder.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::System, QDir::Name)) {
        if (!IsVersionName(file) || file == name + QStringLiteral(".json"))
            continue;
        const TVersionFile version = OpenVersionFile(folder.filePath(file));
        if (version.Ours)
            others.push_back({RecordedTime(QJsonDocument::fromJson(version.Bytes).object()), file});
    }
    const auto excess = qsizetype(others.size()) + 1 - MaxVersions;
    if (excess > 0) {
        std::sort(others.begin(), others.end(), [](const TOther& a, const TOther& b) {
            return Older(a.Time, a.Name, b.Time, b.Name);
        });
        for (qsizetype i = 0; i < excess; ++i)
            QFile::remove(folder.filePath(others[size_t(i)].Name));
    }
    return true;
}

void TDeviceHistory::Remove(std::uint32_t serial, const QString& id) {
    // The id becomes part of a path, so one with a slash, which could point into another folder,
    // is ignored. Whether the file was there or could be deleted is not reported.
    if (!id.isEmpty() && !id.contains(QLatin1Char('/')))
        QFile::remove(Folder(serial) + QLatin1Char('/') + id + QStringLiteral(".json"));
}

bool TDeviceHistory::SetOutcome(std::uint32_t serial, const QString& id, const QString& outcome,
                                QString* problem) {
    QJsonObject content;
    const THistoryVersion version = Find(serial, id, &content);
    if (!version.Usable()) {
        if (problem)
            *problem = QStringLiteral("Version %1 %2.").arg(id, version.Problem);
        return false;
    }
    if (outcome.isEmpty())
        content.remove(QStringLiteral("outcome"));
    else
        content.insert(QStringLiteral("outcome"), outcome);
    QString error;
    const QString path = Folder(serial) + QLatin1Char('/') + id + QStringLiteral(".json");
    if (!Platform::ReplaceFile(path, QJsonDocument(content).toJson(), true, &error)) {
        if (problem)
            *problem = QStringLiteral("%1 cannot be written: %2").arg(path, error);
        return false;
    }
    return true;
}

QString TDeviceHistory::FolderProblem(std::uint32_t serial) const {
    // The folders themselves, never where a link in their place leads.
    for (const QString& folder : {FRoot, Folder(serial)}) {
        struct stat status {};
        if (::lstat(QFile::encodeName(folder).constData(), &status) != 0)
            return QStringLiteral("lies in a folder that cannot be checked: %1")
                .arg(qt_error_string(errno));
        if (S_ISLNK(status.st_mode))
            return QStringLiteral("lies in a folder that is a symbolic link");
        if (status.st_uid != ::geteuid())
            return QStringLiteral("lies in a folder that belongs to another user (uid %1)")
                .arg(status.st_uid);
    }
    return {};
}

THistoryVersion TDeviceHistory::Read(std::uint32_t serial, const QString& path,
                                     const QString& folderProblem, QJsonObject* content) const {
    THistoryVersion version;
    version.Id = QFileInfo(path).completeBaseName();
    version.Serial = serial;
    const TVersionFile file = OpenVersionFile(path);
    if (!file.Problem.isEmpty() || !folderProblem.isEmpty()) {
        version.Problem = folderProblem.isEmpty() ? file.Problem : folderProblem;
        return version;
    }
    return ParseVersionFile(serial, version.Id, file.Bytes, content);
}

THistoryVersion ParseVersionFile(std::uint32_t serial, const QString& id, const QByteArray& bytes,
                                 QJsonObject* content) {
    THistoryVersion version;
    version.Id = id;
    version.Serial = serial;
    QJsonParseError error{};
    const QJsonObject object = QJsonDocument::fromJson(bytes, &error).object();
    if (error.error != QJsonParseError::NoError) {
        version.Problem = QStringLiteral("is damaged: %1").arg(error.errorString());
        return version;
    }
    version.Time = RecordedTime(object);
    version.ProgramVersion = object.value(QStringLiteral("program_version")).toString();
    version.Action = object.value(QStringLiteral("action")).toString();
    version.Outcome = object.value(QStringLiteral("outcome")).toString();
    const QString text = object.value(QStringLiteral("document")).toString();
    version.Document = text.toLatin1();
    if (object.value(QStringLiteral("format")).toInt() != FileFormat)
        version.Problem = QStringLiteral("has a format this program does not know");
    else if (object.value(QStringLiteral("serial")).toInteger(-1) != qint64(serial))
        version.Problem = QStringLiteral("belongs to the device with S/N %1")
                              .arg(object.value(QStringLiteral("serial")).toInteger(-1));
    else if (!version.Time.isValid())
        version.Problem = QStringLiteral("is damaged: it has no time");
    else if (version.Document.isEmpty() || QString::fromLatin1(version.Document) != text ||
             Digest(version.Document) != object.value(QStringLiteral("sha256")).toString())
        version.Problem = QStringLiteral("is damaged: its document does not match its checksum");
    if (content)
        *content = object;
    return version;
}

std::vector<THistoryVersion> TDeviceHistory::Versions(std::uint32_t serial) const {
    std::vector<THistoryVersion> versions;
    const QDir folder(Folder(serial));
    const QStringList names =
        folder.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::System);
    if (names.isEmpty())
        return versions;
    const QString folderProblem = FolderProblem(serial);
    for (const QString& name : names)
        if (IsVersionName(name))
            versions.push_back(Read(serial, folder.filePath(name), folderProblem));
    std::sort(versions.begin(), versions.end(),
              [](const THistoryVersion& a, const THistoryVersion& b) {
                  return Older(b.Time, b.Id, a.Time, a.Id);
              });
    return versions;
}

THistoryVersion TDeviceHistory::Version(std::uint32_t serial, const QString& id) const {
    return Find(serial, id, nullptr);
}

THistoryVersion TDeviceHistory::Find(std::uint32_t serial, const QString& id,
                                     QJsonObject* content) const {
    const QString path = Folder(serial) + QLatin1Char('/') + id + QStringLiteral(".json");
    struct stat status {};
    if (id.contains(QLatin1Char('/')) || !IsVersionName(id + QStringLiteral(".json")) ||
        ::lstat(QFile::encodeName(path).constData(), &status) != 0 || S_ISDIR(status.st_mode)) {
        THistoryVersion missing;
        missing.Id = id;
        missing.Serial = serial;
        missing.Problem = QStringLiteral("is not a kept version of this device");
        return missing;
    }
    return Read(serial, path, FolderProblem(serial), content);
}
