// Keeping the link to the device up, and the device's removal.

#include "app/main_form.h"
#include "app/run_application.h"
#include "core/message_box.h"
#include "status/status_page.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

void TMainForm::TimerReconnectTimer() {
    if (StatusPage->StaticConnStatus->text() == QLatin1String("Connected") &&
        !FirstConnectionTestPending)
        return;
    TDeviceOperation operation(*this);
    SuspendTimers();
    EstablishConnection();
    ResumeTimers();
    if (FirstConnectionTestPending) {
        FirstConnectionTestPending = false;
        TimerReconnect->setInterval(7000);
    }
}

void TMainForm::WMDeviceRemoved() {
    // Only a session's worker reports a removal.
    if (!Session)
        return;
    if (FOperationDepth > 0) {
        FRemovalPending = true;
        return;
    }
    if (MessageBox::Show(MessageBox::Kind::Information,
                         QStringLiteral("The device was removed. The program will now "
                                        "terminate.\rYou must restart this program before you can "
                                        "access the device again.\r\rDo you want to restart the "
                                        "program now?"),
                         MessageBox::Buttons::YesNo, this) == MessageBox::Result::Yes)
        RequestRestartAfterExit();
    close();
    QCoreApplication::quit();
}
