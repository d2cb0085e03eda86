#pragma once

#include <QString>

namespace Platform {

// The user's private runtime folder, which holds the instance lock, the
// message socket, the device locks and the device-change announcements: a
// folder (not a link to one) that the user owns, mode 0700.
// $XDG_RUNTIME_DIR when it is or can be made such a folder; else
// norvel-config/runtime in the user's state folder ($XDG_STATE_HOME, by
// default ~/.local/state), made for us. Never a folder in the shared
// temporary folder: another user may have made it first. Empty when neither
// is usable; then *problem, when given, names the folder and says what is
// wrong, as a sentence.
QString UserRuntimeDirectory(QString* problem = nullptr);

// Takes the kernel's lock (flock, released with the descriptor however the
// process ends) on the file `fileName` in the user's runtime folder, made
// when missing. Returns the descriptor, or -1: then *heldElsewhere says
// whether another process holds the lock and, when not, *problem says why no
// lock could be made, naming the file or folder.
int LockRuntimeFile(const QString& fileName, bool* heldElsewhere, QString* problem);

} // namespace Platform
