#include "device_change.h"

#include "private_folder.h"
#include "runtime_folder.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QSaveFile>
#include <QTimer>

namespace Platform {
namespace {

bool EnsureFolder(const QString& folder) {
    // Inside the runtime folder only we can have loosened its mode; a link
    // put in its place is refused, never followed to change its target.
    return !folder.isEmpty() && EnsurePrivateFolder(folder, TLooseFolder::Tighten);
}

} // namespace

QString DeviceChangeFolder() {
    const QString runtime = UserRuntimeDirectory();
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/norvel-device-change");
}

bool BroadcastDeviceChange() {
    const QString folder = DeviceChangeFolder();
    if (!EnsureFolder(folder))
        return false;
    // QSaveFile writes a temporary file and renames it over the stamp; the
    // rename is what the watchers of the folder see.
    QSaveFile stamp(folder + QStringLiteral("/changed"));
    if (!stamp.open(QIODevice::WriteOnly))
        return false;
    stamp.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + '\n');
    return stamp.commit();
}

TDeviceChangeNotifier::TDeviceChangeNotifier(QObject* parent)
    : QObject(parent), FWatcher(new QFileSystemWatcher(this)), FSettle(new QTimer(this)) {
    const QString folder = DeviceChangeFolder();
    if (EnsureFolder(folder))
        FWatcher->addPath(folder);
    FSettle->setSingleShot(true);
    FSettle->setInterval(50);
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, FSettle, qOverload<>(&QTimer::start));
    connect(FSettle, &QTimer::timeout, this, &TDeviceChangeNotifier::DeviceChange);
}

bool TDeviceChangeNotifier::IsWatching() const {
    return !FWatcher->directories().isEmpty();
}

} // namespace Platform
