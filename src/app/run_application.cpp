#include "run_application.h"

#include "app/application.h"
#include "app/command_line_help.h"
#include "app/font_configuration.h"
#include "app/main_form.h"
#include "app/startup_windows.h"
#include "core/debug_trace.h"
#include "core/message_box.h"
#include "core/window_messages.h"
#include "device/device_snapshot.h"
#include "platform/single_instance.h"
#include "platform/standard_streams.h"
#include "platform/window_message.h"
#include "widgets/help_window.h"
#include "widgets/message_box_presenter.h"

#include <QProcess>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

bool RestartRequested = false;
QString ProgramPath;

bool HasDisplay() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

int RunInstance(int argc, char** argv);

} // namespace

void RequestRestartAfterExit() {
    RestartRequested = true;
}

bool RestartAfterExitRequested() {
    return RestartRequested;
}

int RunApplication(int argc, char** argv) {
    Platform::OpenClosedStandardStreams();
    // A trace line that cannot be delivered (standard error is a pipe that
    // nobody reads any more) is lost and the write says so; the signal would
    // end the program instead.
    std::signal(SIGPIPE, SIG_IGN);
    const int exitCode = RunInstance(argc, argv);
    if (RestartRequested) {
        // The lock and the message channel are gone with the instance.
        QProcess::startDetached(ProgramPath, {});
    }
    return exitCode;
}

namespace {

int RunInstance(int argc, char** argv) {
    // Answered without a display, a lock or a Qt application.
    if (const std::optional<int> answered = AnswerHelpOrVersion(argc, argv))
        return *answered;
    if (!HasDisplay()) {
        std::fprintf(stderr,
                     "norvel-config: no display found (neither DISPLAY nor WAYLAND_DISPLAY is "
                     "set).\nStart it from a desktop session, under a virtual display "
                     "(xvfb-run -a build/bin/norvel-config), or headless with "
                     "QT_QPA_PLATFORM=offscreen.\n");
        return 2;
    }
    // The font configuration is read while the application connects to the
    // display, and the font database filled while the windows are made.
    TStartupStep fontConfiguration(ReadFontConfiguration);
    TApplication application(argc, argv);
    fontConfiguration.Wait();
    TStartupStep fontDatabase(FillFontDatabase);
    application.setOrganizationName(QStringLiteral("Norvel"));
    application.setApplicationName(QStringLiteral("norvel-config"));
    application.setApplicationDisplayName(QStringLiteral("Norvel Remote Device Configuration"));
    InstallWidgetMessageBoxes();
    InstallHelpWindow();
    ProgramPath = QCoreApplication::applicationFilePath();

    const QString instanceName = QString::fromLatin1(InstanceMutexName);
    Platform::TSingleInstanceLock instance(instanceName);
    if (!instance.Acquired()) {
        if (instance.HeldByAnotherInstance())
            MessageBox::Show(
                MessageBox::Kind::Error,
                QStringLiteral("Norvel Remote Device Configuration is already running!"),
                MessageBox::Buttons::Ok);
        else
            MessageBox::Show(MessageBox::Kind::Error,
                             QStringLiteral("Norvel Remote Device Configuration cannot start. %1")
                                 .arg(instance.ErrorString()),
                             MessageBox::Buttons::Ok);
        return 1;
    }

    // The devices that network discovery reported, shared by the selection
    // and the main window's device operations.
    TDeviceSnapshot snapshot;
    TStartupWindows windows;
    try {
        windows = CreateStartupWindows(application.arguments().mid(1), snapshot);
    } catch (...) {
        ReportUnhandledException(std::current_exception());
        return UnhandledExceptionExitCode;
    }
    TMainForm* mainForm = windows.MainForm.get();
    application.ExceptionHandler = [mainForm](const std::exception_ptr& exception) {
        return mainForm->ApplicationEvents1Exception(exception);
    };

    // Other processes of the same user may ask for a factory reset.
    Platform::TWindowMessageServer messages(instanceName, {WM_FACTORY_RESET}, [](quint32 message) {
        Platform::PostToMainWindow(message);
    });
    // The program works without the channel, but whoever sends a request
    // must be able to learn why it goes nowhere.
    const auto traceChannelProblem = [](const QString& reason) {
        DebugTraceAlways("Requests from other programs cannot be received. %s",
                         qUtf8Printable(reason));
    };
    if (!messages.IsListening())
        traceChannelProblem(messages.ErrorString());
    QObject::connect(&messages, &Platform::TWindowMessageServer::ChannelProblem, &messages,
                     traceChannelProblem);

    mainForm->show();
    const int exitCode = application.exec();
    application.ExceptionHandler = nullptr;
    return exitCode;
}

} // namespace
