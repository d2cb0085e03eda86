#pragma once

// A private folder of simulated devices for one test: the default world with
// every configured time at zero (a test gives single devices their times),
// reached by the libraries through NORVEL_DEVSIM_HOME.

#include "world_store.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>

class TDevsimHome {
public:
    TDevsimHome();
    ~TDevsimHome();
    TDevsimHome(const TDevsimHome&) = delete;
    TDevsimHome& operator=(const TDevsimHome&) = delete;

    bool IsValid() const { return FValid; }
    QString Path() const { return FFolder.path(); }
    QString WorldPath() const;

    // The world as its file holds it now.
    Devsim::TWorld World();
    // Changes the world in its file, as another process would.
    void Change(const std::function<void(Devsim::TWorld&)>& change);
    void ChangeDevice(std::uint32_t serial, const std::function<void(Devsim::TDevice&)>& change);
    Devsim::TDevice Device(std::uint32_t serial);

private:
    QTemporaryDir FFolder;
    QByteArray FPreviousHome;
    bool FValid = false;
};

// Takes the WPA passphrase out of the device's stored document, so that the
// program shows the device's key as a placeholder. Throws when the document
// has none.
void RemovePassphrase(Devsim::TDevice& device);
