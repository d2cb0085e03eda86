#pragma once

// The world file in its folder: read again whenever it changed on disk, and
// changed only under the folder's lock, each change written to a temporary
// file that then replaces the world in one rename, so that a process killed
// at any moment leaves either the old or the new world, never a torn one.
// Several processes (the program with its two libraries, the control tool)
// share one folder this way.
//
// Not thread-safe: each user serialises its calls (the libraries hold their
// mutex around them).

#include "world.h"

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

namespace Devsim {

class TWorldStore {
public:
    // The folder: NORVEL_DEVSIM_HOME when set, otherwise the user's state
    // folder ($XDG_STATE_HOME/norvel-devsim, by default
    // ~/.local/state/norvel-devsim).
    static std::string ResolveHome();

    explicit TWorldStore(std::string home);

    const std::string& Home() const { return FHome; }
    std::string WorldPath() const;

    // The world as its file holds it now. A folder without a world file gets
    // the default world. A world that cannot be read is empty; its problem is
    // told once on standard error, naming the file.
    const TWorld& Current();
    bool Valid() const { return FValid; }
    const std::string& Problem() const { return FProblem; }

    enum class TDurability { Plain, Synced };
    // Applies change to the current world under the folder's lock and writes
    // the result. change answers false when it changed nothing. Synced
    // changes (a parameter area, a password) also reach the disk before the
    // call returns. False when the world cannot be read or written.
    bool Update(const std::function<bool(TWorld&)>& change,
                TDurability durability = TDurability::Plain);
    // Replaces the whole world (back to the default world, for instance).
    bool Replace(const TWorld& world);

private:
    struct TIdentity {
        dev_t Device = 0;
        ino_t Inode = 0;
        off_t Size = 0;
        timespec Modified{};
        bool operator==(const TIdentity& other) const;
    };

    bool EnsureFolder();
    int Lock();
    void RemoveAbandonedFiles();
    void Unlock(int fd);
    // Reads the file when it changed; locked: the caller holds the folder's lock.
    void LoadUnlocked(bool locked);
    bool Write(const std::string& text, TDurability durability, TIdentity& identity);
    void Report(const std::string& problem);

    std::string FHome;
    std::optional<TIdentity> FIdentity;
    TWorld FWorld;
    bool FValid = false;
    std::string FProblem;
    std::string FReported;
};

} // namespace Devsim
