/*
 * Gives a test its own world file and points NORVEL_DEVSIM_HOME at it until the object is
 * destroyed. Reads and changes each open a store on the same folder, so no copy of the world is
 * kept here. Failed changes and unknown serials throw, so the callers have no status to check.
 */
#include "devsim_home.h"

#include <QFile>
#include <QtGlobal>

#include <stdexcept>
#include <string>

// The old value is taken before the variable is overwritten, for the destructor to put back.
// Without a folder the variable stays as it was and IsValid is false.
TDevsimHome::TDevsimHome() : FPreviousHome(qgetenv("NORVEL_DEVSIM_HOME")) {
    if (!FFolder.isValid())
        return;
    qputenv("NORVEL_DEVSIM_HOME", QFile::encodeName(FFolder.path()));
    Devsim::TWorld world = Devsim::DefaultWorld();
    world.Timing.fill(0);
    world.DiscoveryMs = 0;
    FValid = Devsim::TWorldStore(FFolder.path().toStdString()).Replace(world);
}

TDevsimHome::~TDevsimHome() {
    qputenv("NORVEL_DEVSIM_HOME", FPreviousHome);
}

QString TDevsimHome::WorldPath() const {
    return FFolder.filePath(QStringLiteral("world.db"));
}

Devsim::TWorld TDevsimHome::World() {
    Devsim::TWorldStore store(FFolder.path().toStdString());
    return store.Current();
}

void TDevsimHome::Change(const std::function<void(Devsim::TWorld&)>& change) {
    Devsim::TWorldStore store(FFolder.path().toStdString());
    if (!store.Update([&](Devsim::TWorld& world) {
            change(world);
            return true;
        }))
        throw std::runtime_error("the test world cannot be changed");
}

void TDevsimHome::ChangeDevice(std::uint32_t serial,
                               const std::function<void(Devsim::TDevice&)>& change) {
    Devsim::TWorldStore store(FFolder.path().toStdString());
    bool found = false;
    if (!store.UpdateDevice(
            serial,
            [&](const Devsim::TWorld&, Devsim::TDevice& device) {
                change(device);
                return true;
            },
            Devsim::TWorldStore::TDurability::Plain, &found))
        throw std::runtime_error("the test world cannot be changed");
    if (!found)
        throw std::runtime_error("no such device in the test world");
}

Devsim::TDevice TDevsimHome::Device(std::uint32_t serial) {
    // The world is a local copy: a pointer into it would dangle, so the device is returned by
    // value.
    const Devsim::TWorld world = World();
    const Devsim::TDevice* device = world.FindDevice(serial);
    if (!device)
        throw std::runtime_error("no such device in the test world");
    return *device;
}

void RemovePassphrase(Devsim::TDevice& device) {
    std::string& document = device.Document;
    const std::string passphrase = " passphrase=\"";
    const size_t at = document.find(passphrase);
    if (at == std::string::npos)
        throw std::runtime_error("the device's document has no passphrase");
    // Cuts from the leading space to the closing quote: for ab as the value, 13 + 2 + 1 = 16
    // characters.
    document.erase(at, document.find('"', at + passphrase.size()) + 1 - at);
}
