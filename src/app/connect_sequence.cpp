// The connect sequence of the main window: choose a device, open it, read its
// configuration and show it.

#include "app/main_form.h"
#include "app/startup_options.h"
#include "device/device_libraries.h"
#include "editor/settings_page.h"
#include "select/select_device_dialog.h"

#include <QGroupBox>
#include <QTimer>

void TMainForm::ConnectAndRead() {
    ApplyInProgress = false;
    SetStatusPanelText(0, QStringLiteral(" Not Connected"));
    // A device session needs the remote device library.
    LoadRemoteLibrary();
    if (!StartupOptions().TraceEnabled)
        SettingsPage->GBAdditional->hide();
    TimerReconnect->stop();
    TimerLiveInfo->stop();
    // Creating the selection dialog loads the CAN driver library.
    TSelectDeviceDlg selection(this);
}
