#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The step of a device operation that a failure stopped.
enum class TDeviceStep {
    Lock,    // taking the device's lock: another program of the user has it
    Open,    // opening the chosen device
    Read,    // reading its parameters
    Version, // a kept version that cannot be restored
    Reopen,  // reopening the chosen device for writing or erasing
    Keep,    // keeping what the device holds in its history
    Write,   // writing the parameters
    Restart, // opening the device again after its restart
    Confirm, // reading back and comparing what was written
    Erase,   // erasing the parameter area
};

// A failure of a device operation as its host is told it: the step, the
// status that the library or the session gave (a library status,
// SessionOtherDevice, SessionWaitTimedOut; 0 when there was none) and the
// text the user reads.
struct TDeviceFailure {
    TDeviceStep Step = TDeviceStep::Open;
    std::int32_t Status = 0;
    QString Text;
};

// What a factory reset does with what the device holds: it is kept in the
// history first (the device was read), or it is erased unread (its password
// was lost, or reading it failed), which cannot be undone.
enum class TResetRequest { KeptFirst, Unread };

enum class TMessageKind { Information, Error };

// The host of the device operations: the window, the command line's job, or
// a test. The operations need no window; they show themselves, ask their
// questions and tell their messages and failures here, and the host answers
// as it can: with boxes, from its options, or in code. Texts use CR as their
// line break and are plain text, never markup.
class TServiceHost {
public:
    virtual ~TServiceHost() = default;

    // How an operation shows itself while it runs: a progress text, the
    // hourglass (each ShowBusy is ended by one EndBusy), whether the user may
    // act meanwhile (the factory reset refuses it), and the check's findings
    // or the library's verdict on a document: HTML lines that together form
    // one document.
    virtual QString Progress() const = 0;
    virtual void SetProgress(const QString& text) = 0;
    virtual void ShowBusy() = 0;
    virtual void EndBusy() = 0;
    virtual void SetInputEnabled(bool enabled) = 0;
    virtual void ShowCheckResult(const QStringList& lines) = 0;

    // The questions; true for yes.
    // The device's product number is the maker's, but no product the program
    // knows: work with it all the same?
    virtual bool AcceptUnknownProduct(const QString& question) = 0;
    // Erase every setting of the device? Only a clear yes erases.
    virtual bool ConfirmFactoryReset(TResetRequest request, const QString& question) = 0;
    // The device was removed and the program ends: start it again?
    virtual bool RestartAfterRemoval(const QString& question) = 0;

    // A message that needs no answer: a note, or an error that the
    // operation goes on after (the defaults are used).
    virtual void Tell(TMessageKind kind, const QString& text) = 0;
    // The failure that stops an operation, or that makes its outcome not
    // what was asked.
    virtual void TellFailure(const TDeviceFailure& failure) = 0;
};
