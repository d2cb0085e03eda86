#pragma once

// The world in its folder: an SQLite database in WAL mode (world.db) with one
// row for the world's own part and one row for each device, so that a change
// to one device writes that device alone, whatever the number of devices.
// Every change is one transaction: a process killed at any moment leaves the
// world before or after it, never a half-written device. Several processes
// (the program with its two libraries, the control tool, norvelctl) share one
// folder this way; each keeps the world in memory and reads again only the
// rows that others changed since (one cheap query per call tells whether
// anything changed at all).
//
// A folder of an earlier version holds the whole world in world.json: it is
// taken over on first use, and then renamed world.json.old.
//
// Not thread-safe: each user serialises its calls (the libraries hold their
// mutex around them).

#include "world.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Devsim {

class TWorldStore {
public:
    // The folder: NORVEL_DEVSIM_HOME when set, otherwise the user's state
    // folder ($XDG_STATE_HOME/norvel-devsim, by default
    // ~/.local/state/norvel-devsim).
    static std::string ResolveHome();

    explicit TWorldStore(std::string home);
    ~TWorldStore();
    TWorldStore(const TWorldStore&) = delete;
    TWorldStore& operator=(const TWorldStore&) = delete;

    const std::string& Home() const { return FHome; }
    // The database, and the world file of earlier versions.
    std::string WorldPath() const;
    std::string LegacyWorldPath() const;

    // The world as the folder holds it now. A folder without a world gets the
    // default world (or the one of its world.json). A world that cannot be
    // read is empty; its problem is told once on standard error, naming the
    // file.
    const TWorld& Current();
    bool Valid() const { return FValid; }
    const std::string& Problem() const { return FProblem; }

    enum class TDurability { Plain, Synced };
    // Each change below runs on the current world in one transaction and
    // writes what it changed; change answers false when it changed nothing.
    // Synced changes (a parameter area, a password) also reach the disk
    // before the call returns. False when the world cannot be read or
    // written; the world before the call stays then.
    //
    // One device, in a time that does not grow with the number of devices.
    // found (when given) tells whether the world has the device.
    using TDeviceChange = std::function<bool(const TWorld& world, TDevice& device)>;
    bool UpdateDevice(std::uint32_t serial, const TDeviceChange& change,
                      TDurability durability = TDurability::Plain, bool* found = nullptr);
    // Some devices (serials the world lacks are left out).
    bool UpdateDevices(const std::vector<std::uint32_t>& serials, const TDeviceChange& change,
                       TDurability durability = TDurability::Plain);
    // The world's own part; the devices are there to read.
    bool UpdateSettings(
        const std::function<bool(const TWorld& world, TWorldSettings& settings)>& change);
    // Anything, devices added and removed too; it compares every device, so
    // it is for the control tool and tests, not for the libraries' calls.
    bool Update(const std::function<bool(TWorld&)>& change,
                TDurability durability = TDurability::Plain);
    // Replaces the whole world (back to the default world, for instance). A
    // database that is no longer one is made anew.
    bool Replace(const TWorld& world);

private:
    struct TIdentity {
        dev_t Device = 0;
        ino_t Inode = 0;
        bool operator==(const TIdentity& other) const = default;
    };
    class TTransaction;

    bool EnsureFolder();
    bool Open();
    void Close();
    bool EnsureSchema();
    bool EnsureWorld();
    bool TakeOverLegacyWorld(TWorld& world, bool& found);
    // Reads what changed since the last read; inside a transaction.
    bool Refresh();
    bool LoadAll();
    // Takes what was read or written as the cache: the world, its stored
    // texts, and the generation and change counter they belong to.
    void Adopt(TWorld world, std::vector<std::string> bodies, std::string settingsBody,
               std::int64_t generation, std::int64_t counter);
    void SetInvalid(const std::string& path, const std::string& problem);
    bool Fail(const std::string& what);
    void Report(const std::string& path, const std::string& problem);
    bool Exec(const char* sql);
    // A prepared statement, kept while the database is open; sql is a
    // literal.
    sqlite3_stmt* Statement(const char* sql);
    bool SetDurability(TDurability durability);
    bool WriteDevice(const TDevice& device, std::int64_t position, const std::string& body,
                     std::int64_t version);
    bool WriteCounter(std::int64_t counter, std::optional<std::int64_t> generation);
    bool WriteSettings(const std::string& body, std::int64_t version);
    bool WriteAllDevices(const std::vector<TDevice>& devices, std::vector<std::string>& bodies,
                         std::int64_t version);
    std::optional<std::size_t> IndexOf(std::uint32_t serial) const;
    bool ChangeDevices(const std::vector<std::uint32_t>& serials, const TDeviceChange& change,
                       TDurability durability, bool* found);

    std::string FHome;
    sqlite3* FDb = nullptr;
    std::vector<std::pair<const char*, sqlite3_stmt*>> FStatements;
    std::optional<TIdentity> FIdentity;
    std::string FLegacyTried; // the world.json (its stamp) that could not be taken over
    int FOpenError = 0;
    std::int64_t FDataVersion = -1;
    // What the cache holds: the database's generation (a new one after each
    // Replace) and change counter when it was read.
    std::int64_t FGeneration = -1;
    std::int64_t FCounter = -1;
    bool FSynced = false;
    TWorld FWorld;
    // The stored text of the world's part and of each device (in FWorld's
    // order), to tell what a change changed.
    std::string FSettingsBody;
    std::vector<std::string> FBodies;
    bool FValid = false;
    std::string FProblem;
    std::string FReported;
};

} // namespace Devsim
