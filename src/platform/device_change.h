#pragma once

#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

namespace Platform {

// Our stand-in for the system's device-change broadcast: a device driver (the
// simulated devices' control tool) announces that devices came or went, and
// every window of the same user that listens learns of it. The announcement
// is a file renamed into a folder in the user's private runtime folder; the
// listeners watch that folder.

// The folder of the announcements; empty when the user has no usable runtime
// folder.
QString DeviceChangeFolder();

// Announces a device change; false when the folder cannot be written.
bool BroadcastDeviceChange();

// Emits DeviceChange once for every announcement (announcements that come
// within a few milliseconds of each other count as one).
class TDeviceChangeNotifier : public QObject {
    Q_OBJECT
public:
    explicit TDeviceChangeNotifier(QObject* parent = nullptr);

    bool IsWatching() const;

signals:
    void DeviceChange();

private:
    QFileSystemWatcher* FWatcher;
    QTimer* FSettle;
};

} // namespace Platform
