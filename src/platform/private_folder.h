#pragma once

#include <QString>

namespace Platform {

// What to do with a folder of ours that others may reach (group or other
// bits in its mode).
enum class TLooseFolder {
    // Refuse it: others may have put their files into it while it was open.
    Refuse,
    // Give it mode 0700 again: only we can have reached it, through a parent
    // folder that is ours alone.
    Tighten,
};

// Makes `folder` (its parent must exist) a folder of the user's alone: created
// with mode 0700 when it is missing, checked when it exists. A symbolic link
// in its place is never followed, neither to check nor to change a mode.
// False when it is a link, not a folder, owned by another user, open to others
// (as `loose` says) or cannot be made; then *problem, when given, says what is
// wrong in words that follow the folder's name ("is a symbolic link").
bool EnsurePrivateFolder(const QString& folder, TLooseFolder loose, QString* problem = nullptr);

} // namespace Platform
