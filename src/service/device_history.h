#pragma once

// The configurations that devices held before the program changed them: one
// file per version, per device, in the user's data folder, so that a write
// or a factory reset can be undone.

#include <QByteArray>
#include <QDateTime>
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
    // Why the version cannot be restored; empty for a usable one.
    QString Problem;
    bool Usable() const { return Problem.isEmpty(); }
};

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
    // name of its own), then drops the oldest beyond MaxVersions. False with
    // the reason when it could not be kept.
    bool Save(std::uint32_t serial, const QByteArray& document, THistoryAction action, QString* id,
              QString* problem);
    // Drops a version: the change it was kept for did not happen.
    void Remove(std::uint32_t serial, const QString& id);
    // Every version of the device, newest first, the unusable ones with their
    // reason.
    std::vector<THistoryVersion> Versions(std::uint32_t serial) const;
    // One version; a version with a problem when there is none of that id.
    THistoryVersion Version(std::uint32_t serial, const QString& id) const;

private:
    THistoryVersion Read(std::uint32_t serial, const QString& path) const;

    QString FRoot;
};
