#pragma once

// The configurations that devices held before the program changed them: one
// file per version, per device, in the user's data folder, so that a write
// or a factory reset can be undone.

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <vector>

// What was done to the device right after its version was kept.
enum class THistoryAction { Write, FactoryReset, Restore };
QString HistoryActionText(THistoryAction action); // "write", "factory reset", "restore"

struct THistoryVersion {
    QString Id; // the file's name without ".json": sorts by time
    std::uint32_t Serial = 0;
    QDateTime Time; // UTC
    QString ProgramVersion;
    QString Action;
    QByteArray Document; // the device's text as it was read
    // What became of the change the version was kept for ("written and
    // confirmed", "failed: ..."); empty when none was recorded.
    QString Outcome;
    // Why the version cannot be restored; empty for a usable one. A file, or
    // a folder above it, of another user is never usable: whoever owns it
    // could have put any document there.
    QString Problem;
    bool Usable() const { return Problem.isEmpty(); }
};

// The version that a version file's bytes make, checked as the history reads
// it (whose file it is and where it lies aside); content, when given,
// receives what it holds.
THistoryVersion ParseVersionFile(std::uint32_t serial, const QString& id, const QByteArray& bytes,
                                 QJsonObject* content = nullptr);

class TDeviceHistory {
public:
    static constexpr int MaxVersions = 50;

    // The versions under `root`; by default $XDG_DATA_HOME/norvel-config/history
    // (~/.local/share when XDG_DATA_HOME is not set).
    explicit TDeviceHistory(QString root = DefaultRoot());
    static QString DefaultRoot();
    QString Root() const { return FRoot; }
    QString Folder(std::uint32_t serial) const;

    // Keeps a version (folder 0700, file 0600, written in one piece under a
    // name of its own), then drops the oldest beyond MaxVersions by the time
    // each file records, never the one just kept, nor a file of another
    // user. False with the reason when it could not be kept.
    bool Save(std::uint32_t serial, const QByteArray& document, THistoryAction action, QString* id,
              QString* problem);
    // Drops a version: the change it was kept for did not happen.
    void Remove(std::uint32_t serial, const QString& id);
    // Records what became of the change a usable version was kept for,
    // rewriting its file in one piece (mode 0600) with its document and
    // checksum as they were. False with the reason when id is no usable
    // version of the device or the file cannot be written.
    bool SetOutcome(std::uint32_t serial, const QString& id, const QString& outcome,
                    QString* problem = nullptr);
    // Every version of the device, newest first by the time each records
    // (files without one last), the unusable ones with their reason.
    std::vector<THistoryVersion> Versions(std::uint32_t serial) const;
    // One version; a version with a problem when there is none of that id.
    THistoryVersion Version(std::uint32_t serial, const QString& id) const;

private:
    // Why the device's versions cannot be trusted whatever their files hold;
    // empty when its folder and the history's are the user's own.
    QString FolderProblem(std::uint32_t serial) const;
    // The version in the file; content, when given, receives what it holds.
    THistoryVersion Read(std::uint32_t serial, const QString& path, const QString& folderProblem,
                         QJsonObject* content = nullptr) const;
    THistoryVersion Find(std::uint32_t serial, const QString& id, QJsonObject* content) const;

    QString FRoot;
};
