/*
 * Keeps the simulated world in an SQLite database that several processes can share, with a parsed
 * copy in memory beside the JSON text of each stored part. Readers go through Current(), which
 * compares cheap markers and reloads what changed. Writers take the write lock, bring the copy up
 * to date under it, let a callback change a copy, write the parts whose JSON text differs, and
 * touch the memory after the commit. The counter grows with each stored change and stamps the rows
 * it wrote; the generation grows when devices are added, removed or moved, or the whole world is
 * replaced, and makes others read everything again.
 */
#include "world_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace Devsim {
namespace {

const char* WorldFileName = "world.db";
const char* LegacyFileName = "world.json";
const char* LegacyDoneSuffix = ".old";
// A world.json of an earlier version larger than this is not read.
constexpr off_t LegacyFileLimit = 256 * 1024 * 1024;
// How long a change waits for another process's change to end.
constexpr int BusyTimeoutMs = 10000;
// Appended to parse problems, because SetInvalid() empties the world in memory when one occurs.
const char* GoneUntilMended = "; the simulated devices are gone until it is mended";

// The CHECK keeps the world table to a single row. A row's version is the counter value of the
// change that last wrote it, so "version > last seen counter" finds what is new, and the index
// serves that query.
const char* const Schema = R"(
CREATE TABLE IF NOT EXISTS world (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    generation INTEGER NOT NULL,
    counter INTEGER NOT NULL,
    version INTEGER NOT NULL,
    body TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS devices (
    serial INTEGER PRIMARY KEY,
    position INTEGER NOT NULL,
    version INTEGER NOT NULL,
    body TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS devices_by_version ON devices (version);
)";

// An unset variable and an empty one give the same empty string, so callers test just for empty.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Tries HOME, then the user database, then /tmp. The entry's pw_dir points into the local buffer,
// so it must be copied into the returned string before the buffer goes.
std::string HomeFolder() {
    std::string home = Environment("HOME");
    if (!home.empty())
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return "/tmp";
}

std::string ErrorText(int error) {
    return std::strerror(error);
}

std::string DevicePlace(std::uint32_t serial) {
    return "device " + std::to_string(serial);
}

// The text must be asked for before its byte count, so that the count is of the UTF-8 form. Using
// the count keeps embedded zero bytes; an SQL NULL becomes an empty string.
std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text,
                              static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

// A statement run once; reset for its next use, also on the way out.
class TRun {
public:
    // The statement belongs to the store's cache and is not finalized here. It may be null when
    // preparing failed: binding then does nothing and Step() reports SQLITE_MISUSE, so callers
    // need just one check, on the step's result.
    explicit TRun(sqlite3_stmt* statement) : FStatement(statement) {}
    // A cached statement left standing on a row would keep its read open, and old bindings would
    // leak into its next use. The inner blocks around many TRun objects exist to reach this point
    // early.
    ~TRun() {
        if (FStatement) {
            sqlite3_reset(FStatement);
            sqlite3_clear_bindings(FStatement);
        }
    }
    TRun(const TRun&) = delete;
    TRun& operator=(const TRun&) = delete;
    bool Ok() const { return FStatement != nullptr; }
    TRun& Bind(int index, std::int64_t value) {
        if (FStatement)
            sqlite3_bind_int64(FStatement, index, value);
        return *this;
    }
    // SQLITE_STATIC means that SQLite keeps the pointer and makes no copy, so the string must stay
    // alive and unchanged until the statement has been stepped and reset.
    TRun& Bind(int index, const std::string& text) {
        if (FStatement)
            sqlite3_bind_text(FStatement, index, text.data(), static_cast<int>(text.size()),
                              SQLITE_STATIC);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() { return FStatement ? sqlite3_step(FStatement) : SQLITE_MISUSE; }
    bool Done() { return Step() == SQLITE_DONE; }
    // Like Text(), this does not test for a null statement, so it may be called only after Step()
    // has returned SQLITE_ROW.
    std::int64_t Integer(int column) const { return sqlite3_column_int64(FStatement, column); }
    std::string Text(int column) const { return ColumnText(FStatement, column); }

private:
    sqlite3_stmt* FStatement;
};

// The file a folder of an earlier version held its world in, as it is now.
std::string FileStamp(const struct stat& status) {
    // Device, inode, size and modification time to the nanosecond: replacing or rewriting the file
    // normally gives another stamp, without its content being read.
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" +
           std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_sec) + ":" +
           std::to_string(status.st_mtim.tv_nsec);
}

} // namespace

// One transaction; rolled back unless committed.
class TWorldStore::TTransaction {
public:
    // BEGIN IMMEDIATE takes the write lock at once, so what is read afterwards cannot be changed
    // by another process before the commit. A plain BEGIN gives the reads that follow one common
    // snapshot.
    TTransaction(TWorldStore& store, bool write) : FStore(store) {
        FOpen = store.Exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
    }
    // Lets every early return leave the database as it was, without each one naming the rollback.
    ~TTransaction() {
        if (FOpen)
            sqlite3_exec(FStore.FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;
    bool Open() const { return FOpen; }
    // A failed COMMIT can leave the transaction open, so FOpen stays true then and the destructor
    // still rolls back.
    bool Commit() {
        if (!FOpen)
            return false;
        const bool ok = FStore.Exec("COMMIT");
        FOpen = !ok;
        return ok;
    }

private:
    TWorldStore& FStore;
    bool FOpen = false;
};

// The program's own variable wins and is taken as it stands. XDG_STATE_HOME counts only as an
// absolute path; a relative one is treated as unset. With neither usable and HOME=/home/u, the
// folder lies under /home/u/.local/state.
std::string TWorldStore::ResolveHome() {
    std::string home = Environment("NORVEL_DEVSIM_HOME");
    if (!home.empty())
        return home;
    std::string state = Environment("XDG_STATE_HOME");
    if (state.empty() || state.front() != '/')
        state = HomeFolder() + "/.local/state";
    return state + "/norvel-devsim";
}

TWorldStore::TWorldStore(std::string home) : FHome(std::move(home)) {}

TWorldStore::~TWorldStore() {
    Close();
}

std::string TWorldStore::WorldPath() const {
    return FHome + "/" + WorldFileName;
}

std::string TWorldStore::LegacyWorldPath() const {
    return FHome + "/" + LegacyFileName;
}

bool TWorldStore::EnsureFolder() {
    // Each missing level is made private to the user: the world holds
    // passwords and keys.
    for (std::size_t slash = 1; slash <= FHome.size(); ++slash) {
        // Stops at each slash and at the end of the path. For "/a/b" it skips positions 1 and 3,
        // makes "/a" at 2 and "/a/b" at 4. Starting at 1 passes over the root's slash.
        if (slash < FHome.size() && FHome[slash] != '/')
            continue;
        const std::string level = FHome.substr(0, slash);
        // A level that exists already, perhaps made by another process a moment ago, is accepted
        // and keeps its mode.
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) {
            Report(WorldPath(), "the folder cannot be created: " + ErrorText(errno));
            return false;
        }
    }
    return true;
}

// Remembers the last line printed, so a problem met again on every call is printed once. A
// different problem, or a successful Adopt(), makes it printable again.
void TWorldStore::Report(const std::string& path, const std::string& problem) {
    FProblem = problem;
    const std::string line = path + ": " + problem;
    if (line == FReported)
        return;
    FReported = line;
    std::fprintf(stderr, "norvel-devsim: %s\n", line.c_str());
    std::fflush(stderr);
}

// Readers see an empty world from here on. With FValid false, Current() cannot take its short way
// out and tries the database again at each call, so a mended world comes back by itself.
void TWorldStore::SetInvalid(const std::string& path, const std::string& problem) {
    FWorld = TWorld{};
    FBodies.clear();
    FSettingsBody.clear();
    FValid = false;
    FGeneration = -1;
    FCounter = -1;
    Report(path, problem);
}

// Returns false so that a caller can report and leave in one statement. The world in memory stays
// as it is, unlike after SetInvalid().
bool TWorldStore::Fail(const std::string& what) {
    Report(WorldPath(), what + ": " + (FDb ? sqlite3_errmsg(FDb) : "not open"));
    return false;
}

bool TWorldStore::Exec(const char* sql) {
    return FDb && sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Statements are prepared once per connection and found again by their SQL. Two live TRun objects
// must not share the same SQL, since the second would use and reset the statement of the first. A
// failed preparation is not kept, so it is tried again next time.
sqlite3_stmt* TWorldStore::Statement(const char* sql) {
    for (const auto& [text, statement] : FStatements)
        if (text == sql)
            return statement;
    sqlite3_stmt* statement = nullptr;
    if (!FDb || sqlite3_prepare_v3(FDb, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
                    SQLITE_OK)
        return nullptr;
    FStatements.emplace_back(sql, statement);
    return statement;
}

// Statements are finalized first, because sqlite3_close() refuses while any remain. Resetting the
// markers to -1 forces a full load after the next Open(), even though FWorld still holds the old
// devices.
void TWorldStore::Close() {
    for (const auto& entry : FStatements)
        sqlite3_finalize(entry.second);
    FStatements.clear();
    if (FDb)
        sqlite3_close(FDb);
    FDb = nullptr;
    FIdentity.reset();
    FDataVersion = -1;
    FGeneration = -1;
    FCounter = -1;
}

bool TWorldStore::Open() {
    Close();
    // Kept apart from the message because Close() discards the handle, and Replace() needs the
    // code to tell a file that is no database from other failures.
    FOpenError = SQLITE_OK;
    if (!EnsureFolder())
        return false;
    const std::string path = WorldPath();
    // Made private before SQLite creates it: its log files take its mode. A
    // file that exists is not opened here: closing a descriptor of it would
    // drop the locks that this process's connections hold on it.
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        // O_EXCL lets one process create the file. Another that loses the race gets EEXIST and
        // goes on with the file it finds.
        const int fd =
            ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST) {
            Report(path, "the world cannot be opened: " + ErrorText(errno));
            return false;
        }
        if (fd >= 0)
            ::close(fd);
        if (::lstat(path.c_str(), &status) != 0) {
            Report(path, "the world cannot be opened: " + ErrorText(errno));
            return false;
        }
    }
    // lstat() does not follow links, so a symbolic link ends here too, as do folders and pipes.
    if (!S_ISREG(status.st_mode)) {
        Report(path, "the world is not a regular file");
        return false;
    }
    // Without SQLITE_OPEN_CREATE the file must exist, which the steps above ensured; an empty file
    // counts as an empty database. SQLite normally gives a handle even when opening fails, so it
    // is asked for the error and then closed.
    if (sqlite3_open_v2(path.c_str(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK) {
        FOpenError = sqlite3_errcode(FDb);
        Fail("the world cannot be opened");
        Close();
        return false;
    }
    sqlite3_busy_timeout(FDb, BusyTimeoutMs);
    // From here on error codes carry detail in their higher bits, which is why Replace() masks
    // FOpenError before comparing it.
    sqlite3_extended_result_codes(FDb, 1);
    // Readers never wait for a writer, and a writer appends to the log.
    if (!Exec("PRAGMA journal_mode = WAL") || !Exec("PRAGMA synchronous = NORMAL") ||
        !Exec(Schema)) {
        // sqlite3_open_v2() puts off reading the file, so one that is no database usually shows
        // itself in the first statements above.
        FOpenError = sqlite3_errcode(FDb);
        Fail("the world cannot be read");
        Close();
        return false;
    }
    FSynced = false;
    // Device and inode of the file as opened; Current() and Replace() compare them with the path
    // to notice that it now names another file.
    FIdentity = TIdentity{status.st_dev, status.st_ino};
    return true;
}

bool TWorldStore::SetDurability(TDurability durability) {
    const bool synced = durability == TDurability::Synced;
    if (synced == FSynced)
        return true;
    if (!Exec(synced ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL"))
        return Fail("the world cannot be written");
    FSynced = synced;
    return true;
}

// True with found false means there is no old file; true with found true means that world was
// filled from it. False means the file is there or cannot be reached but is of no use, and the
// caller must not put a default world in its place.
bool TWorldStore::TakeOverLegacyWorld(TWorld& world, bool& found) {
    found = false;
    const std::string path = LegacyWorldPath();
    // O_NONBLOCK keeps the open from waiting if the path is a pipe, which the check for a regular
    // file then refuses; O_NOFOLLOW makes a symbolic link fail.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        SetInvalid(path, "the world file cannot be read: " + ErrorText(errno));
        return false;
    }
    found = true;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > LegacyFileLimit) {
        ::close(fd);
        SetInvalid(path, "the world file is not a regular file of at most 256 MiB");
        return false;
    }
    const std::string stamp = FileStamp(status);
    if (stamp == FLegacyTried) {
        // Told already; tried again once the file changed.
        ::close(fd);
        return false;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            // Saved first, because close() may overwrite errno.
            const int error = errno;
            ::close(fd);
            SetInvalid(path, "the world file cannot be read: " + ErrorText(error));
            return false;
        }
        // The file may grow after fstat(), so the limit is tested again while reading; the text
        // can pass it by at most one buffer.
        if (count == 0 || text.size() > static_cast<std::size_t>(LegacyFileLimit))
            break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    try {
        world = WorldFromJson(text);
        return true;
    } catch (const EWorldError& problem) {
        // Only unusable content is remembered by its stamp. A read error leaves the stamp alone,
        // so the next call reads the file again.
        FLegacyTried = stamp;
        SetInvalid(path, problem.what() + std::string(GoneUntilMended));
        return false;
    }
}

// Makes sure that the single world row exists. The first look takes no write lock, so the usual
// case does not hold up writers.
bool TWorldStore::EnsureWorld() {
    {
        TRun exists(Statement("SELECT 1 FROM world WHERE id = 1"));
        const int step = exists.Step();
        if (step == SQLITE_ROW)
            return true;
        if (step != SQLITE_DONE)
            return Fail("the world cannot be read");
    }
    // A new folder, or one of an earlier version: the first process makes
    // the world, the others wait for it and find it.
    SetDurability(TDurability::Synced);
    TTransaction transaction(*this, true);
    if (!transaction.Open())
        return Fail("the world cannot be made");
    {
        // Looked at again under the write lock: another process may have made the world between
        // the first look and BEGIN IMMEDIATE.
        TRun exists(Statement("SELECT 1 FROM world WHERE id = 1"));
        if (exists.Step() == SQLITE_ROW)
            return transaction.Commit();
    }
    TWorld world;
    bool legacy = false;
    if (!TakeOverLegacyWorld(world, legacy))
        return false;
    if (!legacy)
        world = DefaultWorld();
    std::vector<std::string> bodies;
    // WriteSettings() inserts the world row and must precede WriteCounter(), which updates an
    // existing one. The old file is renamed after the commit; a crash in between leaves both, and
    // the row then keeps the old file from being read again.
    if (!WriteAllDevices(world.Devices, bodies, 1) || !WriteSettings(SettingsToJson(world), 1) ||
        !WriteCounter(1, 1) || !transaction.Commit())
        return Fail("the world cannot be made");
    // Kept, but no longer read.
    if (legacy)
        ::rename(LegacyWorldPath().c_str(), (LegacyWorldPath() + LegacyDoneSuffix).c_str());
    FLegacyTried.clear();
    return true;
}

// Must run inside a transaction, so that the world row and the device rows belong together. All is
// gathered in locals and adopted at the end: a database error leaves the memory as it was, while
// content that cannot be parsed empties it.
bool TWorldStore::LoadAll() {
    TWorld world;
    std::vector<std::string> bodies;
    std::string settingsBody;
    std::int64_t generation = 0;
    std::int64_t counter = 0;
    try {
        {
            TRun row(Statement("SELECT generation, counter, body FROM world WHERE id = 1"));
            if (row.Step() != SQLITE_ROW)
                return Fail("the world cannot be read");
            generation = row.Integer(0);
            counter = row.Integer(1);
            settingsBody = row.Text(2);
            static_cast<TWorldSettings&>(world) = SettingsFromJson(settingsBody, "world");
        }
        // The order gives each device its position as index, which the update methods rely on when
        // they write the index back as position.
        TRun rows(Statement("SELECT serial, body FROM devices ORDER BY position"));
        int step = SQLITE_ROW;
        while ((step = rows.Step()) == SQLITE_ROW) {
            const auto serial = static_cast<std::uint32_t>(rows.Integer(0));
            bodies.push_back(rows.Text(1));
            TDevice device = DeviceFromJson(bodies.back(), DevicePlace(serial));
            // Later changes find a row by the serial in its body, so the two must agree.
            if (device.Serial != serial)
                throw EWorldError(DevicePlace(serial) + ".serial is not the row's");
            world.Devices.push_back(std::move(device));
        }
        if (step != SQLITE_DONE)
            return Fail("the world cannot be read");
    } catch (const EWorldError& problem) {
        SetInvalid(WorldPath(), problem.what() + std::string(GoneUntilMended));
        return false;
    }
    Adopt(std::move(world), std::move(bodies), std::move(settingsBody), generation, counter);
    return true;
}

std::optional<std::size_t> TWorldStore::IndexOf(std::uint32_t serial) const {
    for (std::size_t i = 0; i < FWorld.Devices.size(); ++i)
        if (FWorld.Devices[i].Serial == serial)
            return i;
    return std::nullopt;
}

// Brings the memory up to the transaction's snapshot. Another generation means a full load, an
// equal counter means nothing to do, and otherwise the newer rows are read. With FCounter 7 and a
// device stored by another process as 8, "version > 7" returns just that row.
bool TWorldStore::Refresh() {
    std::int64_t generation = 0;
    std::int64_t counter = 0;
    std::int64_t settingsVersion = 0;
    {
        TRun row(Statement("SELECT generation, counter, version FROM world WHERE id = 1"));
        if (row.Step() != SQLITE_ROW)
            return Fail("the world cannot be read");
        generation = row.Integer(0);
        counter = row.Integer(1);
        settingsVersion = row.Integer(2);
    }
    if (!FValid || generation != FGeneration)
        return LoadAll();
    if (counter == FCounter)
        return true;
    // Only what others changed since.
    try {
        if (settingsVersion > FCounter) {
            TRun row(Statement("SELECT body FROM world WHERE id = 1"));
            if (row.Step() != SQLITE_ROW)
                return Fail("the world cannot be read");
            std::string body = row.Text(0);
            // Assigning through the base class replaces the settings and leaves the devices alone.
            static_cast<TWorldSettings&>(FWorld) = SettingsFromJson(body, "world");
            FSettingsBody = std::move(body);
        }
        TRun rows(Statement("SELECT serial, body FROM devices WHERE version > ?"));
        rows.Bind(1, FCounter);
        int step = SQLITE_ROW;
        while ((step = rows.Step()) == SQLITE_ROW) {
            const auto serial = static_cast<std::uint32_t>(rows.Integer(0));
            const std::optional<std::size_t> index = IndexOf(serial);
            if (!index)
                return LoadAll(); // added without a new generation: read it all
            std::string body = rows.Text(1);
            TDevice device = DeviceFromJson(body, DevicePlace(serial));
            if (device.Serial != serial)
                throw EWorldError(DevicePlace(serial) + ".serial is not the row's");
            // FWorld.Devices and FBodies run in parallel, so both entries change together; the
            // bodies are what later updates compare with.
            FWorld.Devices[*index] = std::move(device);
            FBodies[*index] = std::move(body);
        }
        if (step != SQLITE_DONE)
            return Fail("the world cannot be read");
    } catch (const EWorldError& problem) {
        SetInvalid(WorldPath(), problem.what() + std::string(GoneUntilMended));
        return false;
    }
    // Set last: if a database error ends the loop early, the old counter makes the next call read
    // the same rows again.
    FCounter = counter;
    return true;
}

// Returns a reference to the store's own copy, which later calls may change. When the database
// cannot be used, that copy may be empty.
const TWorld& TWorldStore::Current() {
    // One stat() and one query when nothing changed; only the rows that
    // changed are read after a change.
    struct stat status {};
    if (FDb && (::stat(WorldPath().c_str(), &status) != 0 ||
                !(TIdentity{status.st_dev, status.st_ino} == *FIdentity)))
        Close(); // the folder was emptied, or the database replaced
    if (!FDb && !Open()) {
        SetInvalid(WorldPath(), FProblem);
        return FWorld;
    }
    // data_version moves when another connection commits, not on this connection's own commits. It
    // is read before the transaction: a commit that slips in between leaves an older number
    // stored, which costs one more refresh, whereas reading it afterwards could hide that commit.
    std::int64_t dataVersion = -1;
    {
        TRun version(Statement("PRAGMA data_version"));
        if (version.Step() == SQLITE_ROW)
            dataVersion = version.Integer(0);
    }
    if (FValid && dataVersion >= 0 && dataVersion == FDataVersion)
        return FWorld;
    if (!EnsureWorld())
        return FWorld;
    TTransaction transaction(*this, false);
    if (transaction.Open() && Refresh())
        FDataVersion = dataVersion;
    // Nothing was written here; the commit just ends the read snapshot.
    transaction.Commit();
    return FWorld;
}

// Inserts the row or overwrites the one with the same serial. The caller must hold a write
// transaction and raise the counter to the same version, or other processes will not notice the
// row.
bool TWorldStore::WriteDevice(const TDevice& device, std::int64_t position, const std::string& body,
                              std::int64_t version) {
    TRun run(Statement("INSERT INTO devices (serial, position, version, body) VALUES (?, ?, ?, ?) "
                       "ON CONFLICT (serial) DO UPDATE SET position = excluded.position, "
                       "version = excluded.version, body = excluded.body"));
    return run.Bind(1, static_cast<std::int64_t>(device.Serial))
        .Bind(2, position)
        .Bind(3, version)
        .Bind(4, body)
        .Done();
}

// Without a generation the second parameter stays unbound, thus NULL, and coalesce() keeps the
// stored value. This relies on TRun clearing the bindings after each use. Exactly one changed row
// proves that the world row exists.
bool TWorldStore::WriteCounter(std::int64_t counter, std::optional<std::int64_t> generation) {
    TRun run(Statement("UPDATE world SET counter = ?, generation = coalesce(?, generation) "
                       "WHERE id = 1"));
    run.Bind(1, counter);
    if (generation)
        run.Bind(2, *generation);
    return run.Done() && sqlite3_changes(FDb) == 1;
}

// A new row starts with generation and counter 0, to be set by WriteCounter() in the same
// transaction; an existing row keeps both.
bool TWorldStore::WriteSettings(const std::string& body, std::int64_t version) {
    TRun run(Statement("INSERT INTO world (id, generation, counter, version, body) "
                       "VALUES (1, 0, 0, ?, ?) ON CONFLICT (id) DO UPDATE SET "
                       "version = excluded.version, body = excluded.body"));
    return run.Bind(1, version).Bind(2, body).Done();
}

// Deletes first, so devices no longer in the list disappear. The serials must be distinct, since a
// second one would overwrite the first one's row.
bool TWorldStore::WriteAllDevices(const std::vector<TDevice>& devices,
                                  std::vector<std::string>& bodies, std::int64_t version) {
    if (!Exec("DELETE FROM devices"))
        return false;
    bodies.clear();
    for (std::size_t i = 0; i < devices.size(); ++i) {
        bodies.push_back(DeviceToJson(devices[i]));
        if (!WriteDevice(devices[i], static_cast<std::int64_t>(i), bodies.back(), version))
            return false;
    }
    return true;
}

// Current() opens the database and does most of the catching up before the lock is taken;
// Refresh() then covers what was committed in between. The callback runs while the write lock is
// held, so it should be short, and it must leave the serial alone, because the row is written
// under it.
bool TWorldStore::ChangeDevices(const std::vector<std::uint32_t>& serials,
                                const TDeviceChange& change, TDurability durability, bool* found) {
    if (found)
        *found = false;
    Current();
    if (!FDb || !FValid || !SetDurability(durability))
        return false;
    TTransaction transaction(*this, true);
    if (!transaction.Open())
        return Fail("the world cannot be written");
    if (!Refresh())
        return false;
    struct TChanged {
        std::size_t Index;
        TDevice Device;
        std::string Body;
    };
    std::vector<TChanged> changed;
    // Each serial should be listed once: every entry starts from the cached device, not from the
    // result of an earlier entry. Unknown serials are passed over without an error.
    for (const std::uint32_t serial : serials) {
        const std::optional<std::size_t> index = IndexOf(serial);
        if (!index)
            continue;
        // Set as soon as a serial exists, even if the callback then declines or the write fails.
        if (found)
            *found = true;
        TDevice device = FWorld.Devices[*index];
        if (!change(FWorld, device))
            continue;
        std::string body = DeviceToJson(device);
        // Comparing the JSON texts drops changes without effect on what is stored, so they cost no
        // write and wake no other process.
        if (body != FBodies[*index])
            changed.push_back({*index, std::move(device), std::move(body)});
    }
    if (changed.empty())
        return true;
    const std::int64_t counter = FCounter + 1;
    for (const TChanged& item : changed)
        if (!WriteDevice(item.Device, static_cast<std::int64_t>(item.Index), item.Body, counter))
            return Fail("the world cannot be written");
    if (!WriteCounter(counter, std::nullopt) || !transaction.Commit())
        return Fail("the world cannot be written");
    // Done after the commit, so that a failed write leaves the memory in step with the database.
    for (TChanged& item : changed) {
        FWorld.Devices[item.Index] = std::move(item.Device);
        FBodies[item.Index] = std::move(item.Body);
    }
    FCounter = counter;
    return true;
}

bool TWorldStore::UpdateDevice(std::uint32_t serial, const TDeviceChange& change,
                               TDurability durability, bool* found) {
    return ChangeDevices({serial}, change, durability, found);
}

bool TWorldStore::UpdateDevices(const std::vector<std::uint32_t>& serials,
                                const TDeviceChange& change, TDurability durability) {
    return ChangeDevices(serials, change, durability, nullptr);
}

bool TWorldStore::UpdateSettings(
    const std::function<bool(const TWorld& world, TWorldSettings& settings)>& change) {
    Current();
    if (!FDb || !FValid || !SetDurability(TDurability::Plain))
        return false;
    TTransaction transaction(*this, true);
    if (!transaction.Open())
        return Fail("the world cannot be written");
    if (!Refresh())
        return false;
    // Copies just the settings part of the world; the callback sees the devices through its first
    // argument but cannot change them.
    TWorldSettings settings = FWorld;
    // A callback that returns false wants nothing stored, which counts as success; the open
    // transaction is rolled back.
    if (!change(FWorld, settings))
        return true;
    std::string body = SettingsToJson(settings);
    if (body == FSettingsBody)
        return true;
    const std::int64_t counter = FCounter + 1;
    if (!WriteSettings(body, counter) || !WriteCounter(counter, std::nullopt) ||
        !transaction.Commit())
        return Fail("the world cannot be written");
    static_cast<TWorldSettings&>(FWorld) = std::move(settings);
    FSettingsBody = std::move(body);
    FCounter = counter;
    return true;
}

// The general form, in which the callback may also add, remove or move devices. It works on a copy
// of the whole world, so returning false or failing later leaves FWorld untouched.
bool TWorldStore::Update(const std::function<bool(TWorld&)>& change, TDurability durability) {
    Current();
    if (!FDb || !FValid || !SetDurability(durability))
        return false;
    TTransaction transaction(*this, true);
    if (!transaction.Open())
        return Fail("the world cannot be written");
    if (!Refresh())
        return false;
    TWorld world = FWorld;
    if (!change(world))
        return true;
    // Checked before anything is written, because the upsert in WriteDevice() would quietly merge
    // two devices with one serial into one row.
    std::unordered_set<std::uint32_t> serials;
    for (const TDevice& device : world.Devices)
        if (!serials.insert(device.Serial).second) {
            Report(WorldPath(), "two devices have the serial number " +
                                    std::to_string(device.Serial) +
                                    "; the world is kept as it was");
            return false;
        }
    const std::int64_t counter = FCounter + 1;
    std::int64_t generation = FGeneration;
    // Devices added, removed or moved: every row anew, and every reader reads
    // it all again.
    const bool sameDevices = std::equal(
        world.Devices.begin(), world.Devices.end(), FWorld.Devices.begin(), FWorld.Devices.end(),
        [](const TDevice& a, const TDevice& b) { return a.Serial == b.Serial; });
    std::vector<std::string> bodies;
    // The serials are compared in order, so turning 1, 2 into 2, 1 takes the other branch, as
    // adding or removing does. With the same sequence, just the devices whose text differs are
    // written.
    if (sameDevices) {
        bodies = FBodies;
        for (std::size_t i = 0; i < world.Devices.size(); ++i) {
            std::string body = DeviceToJson(world.Devices[i]);
            if (body == bodies[i])
                continue;
            bodies[i] = std::move(body);
            if (!WriteDevice(world.Devices[i], static_cast<std::int64_t>(i), bodies[i], counter))
                return Fail("the world cannot be written");
        }
    } else {
        // A deleted row cannot turn up in a query for newer versions, so other processes learn of
        // it through the new generation.
        ++generation;
        if (!WriteAllDevices(world.Devices, bodies, counter))
            return Fail("the world cannot be written");
    }
    std::string settingsBody = SettingsToJson(world);
    if (settingsBody != FSettingsBody && !WriteSettings(settingsBody, counter))
        return Fail("the world cannot be written");
    if (!WriteCounter(counter, generation) || !transaction.Commit())
        return Fail("the world cannot be written");
    FWorld = std::move(world);
    FBodies = std::move(bodies);
    FSettingsBody = std::move(settingsBody);
    FCounter = counter;
    FGeneration = generation;
    return true;
}

// Does not load the present world first, so it also works when the stored content cannot be
// parsed.
bool TWorldStore::Replace(const TWorld& world) {
    struct stat status {};
    if (FDb && (::stat(WorldPath().c_str(), &status) != 0 ||
                !(TIdentity{status.st_dev, status.st_ino} == *FIdentity)))
        Close();
    if (!FDb && !Open()) {
        // Not a database (any more): made anew.
        const int primary = FOpenError & 0xFF;
        if (primary != SQLITE_NOTADB && primary != SQLITE_CORRUPT)
            return false;
        // The log and its index go as well, since they belong to the old file and must not be met
        // by the new one.
        for (const char* suffix : {"", "-wal", "-shm"})
            ::unlink((WorldPath() + suffix).c_str());
        if (!Open())
            return false;
    }
    if (!SetDurability(TDurability::Synced))
        return false;
    TTransaction transaction(*this, true);
    if (!transaction.Open())
        return Fail("the world cannot be written");
    // Used when there is no world row yet. Otherwise both numbers go one above the stored ones,
    // say from 3 and 41 to 4 and 42, so that processes still holding the old world load it all.
    std::int64_t generation = 1;
    std::int64_t counter = 1;
    {
        TRun row(Statement("SELECT generation, counter FROM world WHERE id = 1"));
        if (row.Step() == SQLITE_ROW) {
            generation = row.Integer(0) + 1;
            counter = row.Integer(1) + 1;
        }
    }
    std::vector<std::string> bodies;
    std::string settingsBody = SettingsToJson(world);
    if (!WriteAllDevices(world.Devices, bodies, counter) || !WriteSettings(settingsBody, counter) ||
        !WriteCounter(counter, generation) || !transaction.Commit())
        return Fail("the world cannot be written");
    // A world of an earlier version is no longer read.
    ::rename(LegacyWorldPath().c_str(), (LegacyWorldPath() + LegacyDoneSuffix).c_str());
    FLegacyTried.clear();
    Adopt(world, std::move(bodies), std::move(settingsBody), generation, counter);
    return true;
}

// Takes a complete, consistent set: bodies must match the devices index by index. Clearing
// FReported lets the same problem be printed again if it returns later.
void TWorldStore::Adopt(TWorld world, std::vector<std::string> bodies, std::string settingsBody,
                        std::int64_t generation, std::int64_t counter) {
    FWorld = std::move(world);
    FBodies = std::move(bodies);
    FSettingsBody = std::move(settingsBody);
    FGeneration = generation;
    FCounter = counter;
    FValid = true;
    FProblem.clear();
    FReported.clear();
}

} // namespace Devsim
