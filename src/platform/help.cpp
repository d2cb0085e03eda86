#include "help.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace Platform {

void ShowHelp(const QString& helpFile, int context) {
    (void)context; // the desktop's viewers open a help file at its start
    if (QFileInfo::exists(helpFile))
        QProcess::startDetached(QStringLiteral("xdg-open"), {helpFile});
}

QString ApplicationHelpFile() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("cv_help.chm"));
}

} // namespace Platform
