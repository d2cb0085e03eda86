/*
 * Keeps an in-memory TWorld in step with a JSON file that several processes may share. Writers
 * take an exclusive lock, write a temporary file and rename it over the world file, so readers
 * need no lock and meet either the old text or the new one in full. The cache is tied to the
 * identity of the file it came from, and a differing identity causes a reload. An unusable file
 * yields an empty world and blocks Update, while Replace can still overwrite it.
 */
#include "world_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Devsim {
namespace {

const char* WorldFileName = "world.json";
const char* LockFileName = "world.lock";
const char* TemporaryPrefix = ".world.json.";

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The password database is asked only when HOME is unset or empty. The entry's strings lie in the
// local buffer, so the path must be copied into the returned string before the buffer goes.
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

// A write may accept fewer bytes than offered: with 10 bytes of text and 6 written, the next round
// offers the 4 from offset 6. An empty text succeeds without any write.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// A short count is not the end of the file; only a count of zero is. On failure the text may hold
// a partial read.
bool ReadAll(int fd, std::string& text) {
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (count == 0)
            return true;
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

} // namespace

// A rename brings in another inode, and an edit in place shows in the size or the modification
// time, which is compared down to the nanosecond.
bool TWorldStore::TIdentity::operator==(const TIdentity& other) const {
    return Device == other.Device && Inode == other.Inode && Size == other.Size &&
           Modified.tv_sec == other.Modified.tv_sec && Modified.tv_nsec == other.Modified.tv_nsec;
}

std::string TWorldStore::ResolveHome() {
    std::string home = Environment("NORVEL_DEVSIM_HOME");
    if (!home.empty())
        return home;
    std::string state = Environment("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored. With HOME=/home/u and neither variable set, the result
    // is /home/u/.local/state/norvel-devsim.
    if (state.empty() || state.front() != '/')
        state = HomeFolder() + "/.local/state";
    return state + "/norvel-devsim";
}

TWorldStore::TWorldStore(std::string home) : FHome(std::move(home)) {}

std::string TWorldStore::WorldPath() const {
    return FHome + "/" + WorldFileName;
}

// For "/a/b" the loop creates "/a" at index 2 and "/a/b" at index 4, the end of the string.
// Starting at 1 skips the leading slash. Levels that exist already keep their permissions.
bool TWorldStore::EnsureFolder() {
    // Each missing level is made private to the user: the world holds
    // passwords and keys.
    for (std::size_t slash = 1; slash <= FHome.size(); ++slash) {
        if (slash < FHome.size() && FHome[slash] != '/')
            continue;
        const std::string level = FHome.substr(0, slash);
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) {
            Report("the folder cannot be created: " + ErrorText(errno));
            return false;
        }
    }
    return true;
}

// Returns the descriptor that holds the lock, to be given to Unlock, or -1 after reporting. Each
// call opens the lock file anew, so a second call while the first descriptor is open would wait
// forever, even within one thread.
int TWorldStore::Lock() {
    if (!EnsureFolder())
        return -1;
    const std::string path = FHome + "/" + LockFileName;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        Report("the lock file cannot be opened: " + ErrorText(errno));
        return -1;
    }
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            Report("the lock file cannot be locked: " + ErrorText(errno));
            ::close(fd);
            return -1;
        }
    }
    RemoveAbandonedFiles();
    return fd;
}

void TWorldStore::RemoveAbandonedFiles() {
    // Temporary files are written only under the lock: one that exists while
    // we hold it was left by a writer that was killed.
    DIR* folder = ::opendir(FHome.c_str());
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder))
        if (std::strncmp(entry->d_name, TemporaryPrefix, std::strlen(TemporaryPrefix)) == 0)
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
    ::closedir(folder);
}

void TWorldStore::Unlock(int fd) {
    ::close(fd); // releases the lock
}

// FProblem takes each problem, but a repeat of the last one printed stays off stderr, so polling a
// broken file does not flood it. A successful load clears both, and the same problem is then
// printed again if it returns.
void TWorldStore::Report(const std::string& problem) {
    FProblem = problem;
    if (problem == FReported)
        return;
    FReported = problem;
    std::fprintf(stderr, "norvel-devsim: %s: %s\n", WorldPath().c_str(), problem.c_str());
    std::fflush(stderr);
}

// The flag tells whether the caller already holds the lock, which must not be taken twice. Each
// failure leaves an empty world with FValid false.
void TWorldStore::LoadUnlocked(bool locked) {
    const std::string path = WorldPath();
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            FValid = false;
            FWorld = TWorld{};
            // Without an identity the next Current() cannot take its shortcut and tries the file
            // again.
            FIdentity.reset();
            Report("the world file cannot be read: " + ErrorText(errno));
            return;
        }
        // A new folder starts with the default world.
        const int fd = locked ? -1 : Lock();
        if (!locked && fd < 0) {
            FValid = false;
            FWorld = TWorld{};
            FIdentity.reset();
            return;
        }
        TIdentity written;
        // Another process may have created the file while this one waited for the lock; the second
        // look keeps its world from being overwritten by the default.
        if (::stat(path.c_str(), &status) != 0)
            Write(std::string(DefaultWorldText()), TDurability::Synced, written);
        if (!locked)
            Unlock(fd);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat opened {};
    if (fd < 0 || ::fstat(fd, &opened) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        FValid = false;
        FWorld = TWorld{};
        FIdentity.reset();
        Report("the world file cannot be read: " + ErrorText(error));
        return;
    }
    // Taken from the open descriptor, not the path, so it describes the very file being read even
    // if a writer renames a new one into place meanwhile.
    const TIdentity identity{opened.st_dev, opened.st_ino, opened.st_size, opened.st_mtim};
    if (FIdentity && *FIdentity == identity) {
        ::close(fd);
        return;
    }
    std::string text;
    const bool read = ReadAll(fd, text);
    // Saved at once because close() may change errno.
    const int error = errno;
    ::close(fd);
    // Set even when reading or parsing then fails: a broken file is not parsed again until it
    // changes, and FValid stays false meanwhile.
    FIdentity = identity;
    if (!read) {
        FValid = false;
        FWorld = TWorld{};
        Report("the world file cannot be read: " + ErrorText(error));
        return;
    }
    try {
        FWorld = WorldFromJson(text);
        FValid = true;
        FProblem.clear();
        FReported.clear();
    } catch (const EWorldError& problem) {
        // Behave as a world without devices until the file is mended.
        FWorld = TWorld{};
        FValid = false;
        Report(std::string(problem.what()) + "; the simulated devices are gone until it is mended");
    }
}

// The reference is to the cached world itself, whose contents a later Current, Update or Replace
// may replace.
const TWorld& TWorldStore::Current() {
    // One stat() when nothing changed; the file is read only after a change.
    const std::string path = WorldPath();
    struct stat status {};
    if (FIdentity && ::stat(path.c_str(), &status) == 0 &&
        *FIdentity == TIdentity{status.st_dev, status.st_ino, status.st_size, status.st_mtim})
        return FWorld;
    LoadUnlocked(false);
    return FWorld;
}

// The temporary file lies in the same folder because rename() cannot cross file systems. The
// caller must hold the lock, or RemoveAbandonedFiles in another process could delete the file
// before the rename.
bool TWorldStore::Write(const std::string& text, TDurability durability, TIdentity& identity) {
    std::string temporary = FHome + "/" + TemporaryPrefix + "XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        Report("the world file cannot be written: " + ErrorText(errno));
        return false;
    }
    struct stat written {};
    // Synced flushes the data before the rename, so that the new name does not come to stand for
    // unwritten contents after a system crash; Plain skips that wait.
    const bool ok = WriteAll(fd, text) &&
                    (durability == TDurability::Plain || ::fdatasync(fd) == 0) &&
                    ::fstat(fd, &written) == 0;
    const int error = errno;
    ::close(fd);
    if (!ok || ::rename(temporary.c_str(), WorldPath().c_str()) != 0) {
        const int renameError = ok ? errno : error;
        ::unlink(temporary.c_str());
        Report("the world file cannot be written: " + ErrorText(renameError));
        return false;
    }
    // Inode, size and modification time survive the rename, so the writer recognises its own file
    // and need not read it back.
    identity = {written.st_dev, written.st_ino, written.st_size, written.st_mtim};
    return true;
}

// A change that returns false writes nothing, yet the result is still true; false means that the
// lock, the load or the write failed.
bool TWorldStore::Update(const std::function<bool(TWorld&)>& change, TDurability durability) {
    const int fd = Lock();
    if (fd < 0)
        return false;
    // Loading under the lock bases the change on the latest file, so another process's update is
    // not lost.
    LoadUnlocked(true);
    bool ok = FValid;
    if (ok) {
        // The change works on a copy, so a refused change or a failed write leaves the cached
        // world as it was.
        TWorld changed = FWorld;
        if (change(changed)) {
            TIdentity identity;
            ok = Write(WorldToJson(changed), durability, identity);
            if (ok) {
                FWorld = std::move(changed);
                FIdentity = identity;
            }
        }
    }
    Unlock(fd);
    return ok;
}

// Does not load the present file first, so it works even when that file is unusable, and whatever
// it held is discarded.
bool TWorldStore::Replace(const TWorld& world) {
    const int fd = Lock();
    if (fd < 0)
        return false;
    TIdentity identity;
    const bool ok = Write(WorldToJson(world), TDurability::Synced, identity);
    if (ok) {
        FWorld = world;
        FIdentity = identity;
        FValid = true;
        FProblem.clear();
        FReported.clear();
    }
    Unlock(fd);
    return ok;
}

} // namespace Devsim
