/*
 * Passes events on to Qt and catches whatever a handler throws. The exception goes to
 * ExceptionHandler first; unless that returns true, it is reported and the program is told to
 * exit.
 */
#include "application.h"

#include "core/message_box.h"

#include <cstdio>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
    }
    return true;
}

void TApplication::HandleException(std::exception_ptr exception) {
    try {
        if (ExceptionHandler && ExceptionHandler(exception))
            return;
    } catch (...) {
        // The handling itself failed: that exception is the one to report.
        exception = std::current_exception();
    }
    ReportUnhandledException(exception);
    // QCoreApplication::exit() only tells the event loop to return, so control comes back here and
    // notify() still answers true.
    exit(UnhandledExceptionExitCode);
}

void ReportUnhandledException(const std::exception_ptr& exception) {
    QString message = QStringLiteral("Unknown exception");
    try {
        // Rethrowing gives access to the type; anything not derived from std::exception keeps the
        // default text.
        std::rethrow_exception(exception);
    } catch (const std::exception& error) {
        message = QString::fromUtf8(error.what());
    } catch (...) {
    }
    std::fprintf(stderr, "norvel-config: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    MessageBox::Show(MessageBox::Kind::Error, message, MessageBox::Buttons::Ok);
}
