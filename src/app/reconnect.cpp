// Keeping the link to the device up, and the device's removal.

#include "app/main_form.h"
#include "app/run_application.h"
#include "platform/clock.h"
#include "status/status_page.h"

#include <QCoreApplication>
#include <QTimer>

void TMainForm::TimerReconnectTimer() {
    // Never inside another device operation: its wait would take over the
    // operation's own work item.
    if (OperationRunning())
        return;
    if (StatusPage->ConnectionStatus() == QLatin1String("Connected") && !FirstConnectionTestPending)
        return;
    TDeviceOperation operation(*this);
    SuspendTimers();
    FService.EstablishConnection();
    ResumeTimers();
    if (FirstConnectionTestPending) {
        FirstConnectionTestPending = false;
        TimerReconnect->setInterval(Platform::Clock().RealInterval(7000));
    }
}

void TMainForm::WMDeviceRemoved() {
    // Only a session's worker reports a removal.
    if (!FService.HasSession())
        return;
    if (FOperationDepth > 0) {
        FRemovalPending = true;
        return;
    }
    if (FService.AskRestartAfterRemoval())
        RequestRestartAfterExit();
    close();
    QCoreApplication::quit();
}
