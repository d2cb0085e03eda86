#pragma once

#include <QString>
#include <QStringList>

class QObject;

// How a device operation shows itself while it runs: a progress text (the
// main window's status bar shows it in its second panel), the hourglass, the
// check's findings, and whether the user may act meanwhile. The operations
// need no window; whoever runs them supplies the display.
class TOperationDisplay {
public:
    virtual ~TOperationDisplay() = default;

    virtual QString Progress() const = 0;
    virtual void SetProgress(const QString& text) = 0;
    // The hourglass; each ShowBusy is ended by one EndBusy.
    virtual void ShowBusy() = 0;
    virtual void EndBusy() = 0;
    // The user's input is taken or not (the factory reset refuses it).
    virtual void SetInputEnabled(bool enabled) = 0;
    // What the check found, or the library's verdict on a document: HTML
    // lines that together form one document.
    virtual void ShowCheckResult(const QStringList& lines) = 0;
    // The owner of the operation's message boxes; none is fine.
    virtual QObject* BoxOwner() { return nullptr; }
};
