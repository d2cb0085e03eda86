/*
 * Turns a help context or a topic name into a page and hands it to the installed presenter or,
 * without one, to xdg-open. ShowHelp maps the number to a file name and goes on through
 * ShowHelpTopic, so both share the same choice. No lock guards the presenter, so it must not be
 * replaced while another thread shows help.
 */
#include "help.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QUrl>

namespace Platform {

namespace {

HelpPresenter& Presenter() {
    static HelpPresenter presenter;
    return presenter;
}

} // namespace

void ShowHelp(const QString& helpFile, int context) {
    (void)helpFile; // the topics live in the help folder
    ShowHelpTopic(HelpTopicFile(context));
}

void ShowHelpTopic(const QString& topic) {
    if (Presenter()) {
        Presenter()(topic);
        return;
    }
    // A topic may name a section of its file: "file.html#section".
    const qsizetype hash = topic.indexOf(QLatin1Char('#'));
    // Without a '#' the index is -1, and left(-1) returns the whole topic; "history.html#top"
    // gives "history.html".
    const QString file = QDir(HelpFolder()).filePath(topic.left(hash));
    // A missing page ends the call silently, before the opener starts; a presenter gets its topic
    // without this check.
    if (!QFileInfo::exists(file))
        return;
    QUrl page = QUrl::fromLocalFile(file);
    // The section is added separately because fromLocalFile would take a '#' as part of the file
    // name.
    if (hash >= 0)
        page.setFragment(topic.mid(hash + 1));
    QProcess::startDetached(QStringLiteral("xdg-open"), {page.toString()});
}

QString HelpFolder() {
    // An executable in /opt/x/bin gives /opt/x/share/norvel-config/help.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../share/norvel-config/help"));
}

QString ApplicationHelpFile() {
    return QDir(HelpFolder()).filePath(QStringLiteral("index.html"));
}

QString HelpTopicFile(int context) {
    static const QHash<int, QString> topics{
        {11000, QStringLiteral("main-window.html")},
        {10001, QStringLiteral("page-status.html")},
        {10002, QStringLiteral("page-configuration.html")},
        {10003, QStringLiteral("page-security.html")},
        {10004, QStringLiteral("page-network.html")},
        {10005, QStringLiteral("page-accessibility.html")},
        {10006, QStringLiteral("page-settings.html")},
        {10007, QStringLiteral("page-info.html")},
        {10008, QStringLiteral("select-device.html")},
    };
    return topics.value(context, QStringLiteral("index.html"));
}

void SetHelpPresenter(HelpPresenter presenter) {
    Presenter() = std::move(presenter);
}

} // namespace Platform
