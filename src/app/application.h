#pragma once

#include <QApplication>

#include <exception>
#include <functional>

// The GUI application. Exceptions that escape an event handler end up here
// instead of unwinding through Qt's event loop.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Gets the first say on an exception that reached the message loop; true
    // when it handled it. Unhandled ones are reported and end the program.
    std::function<bool(std::exception_ptr)> ExceptionHandler;

    // Runs the exception handling for an exception caught outside notify().
    void HandleException(std::exception_ptr exception);
};

// The report of an exception that nobody handled: the message on standard
// error and in an error box.
void ReportUnhandledException(const std::exception_ptr& exception);

// Exit code of a program ended by an unhandled exception.
inline constexpr int UnhandledExceptionExitCode = 1;
