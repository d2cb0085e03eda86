// The connect sequence of the main window: choose a device, open it, read its
// configuration and show it; and the helpers that keep the timers out of the
// way of longer device operations.

#include "app/device_messages.h"
#include "app/main_form.h"
#include "core/debug_trace.h"
#include "core/message_box.h"
#include "core/startup_options.h"
#include "device/channel_facts.h"
#include "device/device_snapshot.h"
#include "device/products.h"
#include "device/session_wait.h"
#include "device/velm.h"
#include "device/velm_exceptions.h"
#include "device/velm_flash.h"
#include "editor/accessibility_page.h"
#include "editor/configure_page.h"
#include "editor/network_page.h"
#include "editor/security_page.h"
#include "editor/settings_page.h"
#include "select/select_device_dialog.h"
#include "widgets/message_box_presenter.h"
#include "widgets/screen_cursor.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

namespace {

// One step of a device operation: the hourglass and a text in status panel 1
// while it runs; the cursor comes back, and the text goes (unless kept), also
// when an exception passes.
class TBusyStep {
public:
    TBusyStep(TMainForm& form, const QString& text, bool keepText = false)
        : FForm(form), FKeepText(keepText) {
        ShowHourglass();
        FForm.SetStatusPanelText(1, text);
    }
    ~TBusyStep() {
        RestoreCursor();
        if (!FKeepText)
            FForm.SetStatusPanelText(1, QString());
    }
    TBusyStep(const TBusyStep&) = delete;
    TBusyStep& operator=(const TBusyStep&) = delete;

private:
    TMainForm& FForm;
    bool FKeepText;
};

// Firmware before 1.8.766 cannot be configured by this program.
bool FirmwareTooOld(const TVelm& device) {
    const int major = device.FirmwareRevision[3];
    const int minor = device.FirmwareRevision[2];
    const int build = device.FirmwareRevision[0];
    return major < 1 || (major == 1 && minor < 8) || (major == 1 && minor == 8 && build < 766);
}

} // namespace

bool TMainForm::WaitForSessionIdle(std::uint64_t limitMs) {
    TDeviceOperation operation(*this);
    return !Session || WaitForSession(*Session, limitMs);
}

std::int32_t TMainForm::WaitForStep(std::uint64_t limitMs) {
    if (!Session)
        return NVR_ERR_NOT_FOUND;
    TDeviceOperation operation(*this);
    return WaitForSessionStatus(*Session, limitMs);
}

void TMainForm::SuspendTimers() {
    LiveTimerWasOn = TimerLiveInfo->isActive();
    ReconnectTimerWasOn = TimerReconnect->isActive();
    TimerReconnect->stop();
    TimerLiveInfo->stop();
    if (!WaitForSessionIdle())
        DebugTrace("Suspendtimers NOT ready");
}

void TMainForm::ResumeTimers() {
    if (LiveTimerWasOn)
        TimerLiveInfo->start();
    if (ReconnectTimerWasOn)
        TimerReconnect->start();
}

void TMainForm::StartLiveInfo() {
    {
        TBusyStep busy(*this, QStringLiteral("Reading Device Live Info..."));
        Session->ReadLiveInfo(&LiveInfo);
    }
    TimerLiveInfo->start();
    TimerReconnect->start();
}

void TMainForm::EstablishConnection() {
    if (!ConnectionTestAllowed || !Session)
        return;
    Session->ConnectionTestOn();
    WaitForSessionIdle();
}

void TMainForm::ConnectAndRead() {
    TDeviceOperation operation(*this);
    bool DefaultsInUse = false;
    ApplyInProgress = false;
    SetStatusPanelText(0, QStringLiteral(" Not Connected"));
    Session = std::make_unique<TVelmFlash>();
    if (!FOptions.TraceEnabled)
        SettingsPage->GBAdditional->hide();
    TimerReconnect->stop();
    TimerLiveInfo->stop();

    // The editor's defaults.
    SecurityPage->RadioButtonKey1->setChecked(true);
    SecurityPage->RadioButtonKeyChange(SecurityPage->RadioButtonKey1);
    SecurityPage->AuthenComboBox->setCurrentIndex(0);
    AccessibilityPage->RadioButtonNoPassword->setChecked(true);
    for (QComboBox* box :
         {ConfigurePage->OpModeComboBox, ConfigurePage->ChannelComboBox,
          ConfigurePage->LinkAdComboBox, ConfigurePage->DataRComboBox, ConfigurePage->MaxPComboBox})
        box->setCurrentIndex(0);
    NetworkPage->MTUEdit->setText(QStringLiteral("1492"));
    ChannelText = QStringLiteral("-");
    NetworkPage->RBIPClick(NetworkPage->RBDHCP);

    {
        // Creating the dialog loads the CAN driver library.
        auto selection = std::make_unique<TSelectDeviceDlg>(FSnapshot, FOptions.AnyDevice, this);
        if (FOptions.UseChannel == -1) {
            if (ExecDialog(selection.get()) != QDialog::Accepted ||
                !selection->GetSelectedDevice(Device)) {
                close();
                return;
            }
        } else {
            if (!selection->GetChannelDevice(Device, FOptions.UseChannel)) {
                close();
                return;
            }
            FSnapshot.TakeDeviceSnapshot();
        }
        if (Device.HWType == HwTypeLegacy && FirmwareTooOld(Device)) {
            MessageBox::Show(
                MessageBox::Kind::Warning,
                QStringLiteral("This device is using an old firmware and needs to be "
                               "updated before it can be used with this application. "),
                MessageBox::Buttons::Ok, this);
            close();
            return;
        }
    }

    {
        TBusyStep busy(*this, QStringLiteral("Opening device..."));
        Session->Password = Device.Password;
        Session->Channel = Device.Channel;
        Session->Open();
        const std::int32_t status = WaitForStep();
        if (status != NVR_OK) {
            if (status == NVR_ERR_PASSWORD)
                throw TVelmPasswordException();
            ShowConnectFailure(this, status);
            return;
        }
        // The channel was chosen by its number: if the driver has since
        // given that number to another device, this is not the device the
        // user chose, and nothing of it is read.
        if (!ChannelHoldsDevice(Device.Channel, Device.SerialNumber)) {
            Session->Close();
            WaitForSessionIdle();
            ShowConnectFailure(this, NVR_ERR_NOT_FOUND);
            return;
        }
    }

    {
        TBusyStep busy(*this, QStringLiteral("Reading parameters..."));
        Session->ReadConfig();
        const std::int32_t status = WaitForStep();
        ConnectionTestAllowed = status == NVR_OK;
        if (status != NVR_OK) {
            switch (status) {
            case NVR_ERR_BLANK:
                MessageBox::Show(MessageBox::Kind::Information,
                                 QStringLiteral("The parameter area is blank. This is a normal "
                                                "condition for new devices. Default settings will "
                                                "be used."),
                                 MessageBox::Buttons::Ok, this);
                Session->ClearConfigText();
                DefaultsInUse = true;
                if (Device.HWType == HwTypeNetwork)
                    ConnectionTestAllowed = true;
                break;
            case NVR_ERR_CHECKSUM:
                MessageBox::Show(
                    MessageBox::Kind::Error,
                    QStringLiteral("The checksum of the parameter area is not correct. "
                                   "No parameters can be retrieved. Default settings "
                                   "will be used."),
                    MessageBox::Buttons::Ok, this);
                Session->ClearConfigText();
                DefaultsInUse = true;
                break;
            default:
                MessageBox::Show(MessageBox::Kind::Error,
                                 QStringLiteral("Failed to read data from Norvel Remote "
                                                "Interface.\rError code %1\r")
                                     .arg(StatusCodeText(status)),
                                 MessageBox::Buttons::Ok, this);
                return;
            }
        }
    }

    {
        TBusyStep busy(*this, QStringLiteral("Reading Device Information..."), true);
        DeviceAddressInfo record;
        Session->ReadAddressInfo(&record);
        WaitForSessionIdle();
        AddressInfo = record;
    }

    if (Device.EanHigh == MakerEanHigh) {
        const auto showModelPages = [this] {
            SetTabVisible(TabSheetConfigure, true);
            SetTabVisible(TabSheetSecurity, true);
            SetTabVisible(TabSheetStatus, true);
            PageControlMain->setCurrentWidget(TabSheetStatus);
        };
        switch (ProductGroup(Device.EanLow)) {
        case GroupA:
        case GroupC:
            showModelPages();
            AccessibilityPage->GroupBox6->hide();
            break;
        case GroupB:
            showModelPages();
            AccessibilityPage->GroupBox6->show();
            break;
        case GroupD:
            AccessibilityPage->GroupBox6->hide();
            ConfigurePage->SSIDEdit->setEnabled(false);
            if (FOptions.TraceEnabled)
                showModelPages();
            break;
        case GroupNone:
            AccessibilityPage->GroupBox6->hide();
            if (MessageBox::Show(MessageBox::Kind::Error,
                                 QStringLiteral("Unknown device! Turning can encryption off?"),
                                 MessageBox::Buttons::OkAbort, this) == MessageBox::Result::Abort) {
                close();
                return;
            }
            break;
        }
    }

    if (Device.IsRemote) {
        ApplyBtn->hide();
    } else {
        // Left to right: OK, Cancel, Apply.
        const QPoint okPlace = ButtonOK->pos();
        const QPoint cancelPlace = CancelBtn->pos();
        CancelBtn->move(okPlace);
        ButtonOK->move(ApplyBtn->pos());
        ApplyBtn->move(cancelPlace);
        ApplyBtn->setEnabled(false);
        ApplyBtn->show();
    }
    ButtonOK->setEnabled(false);

    SetStatusPanelText(1, QStringLiteral(" Configuring %1 with s/n: %2")
                              .arg(Device.Description)
                              .arg(Device.SerialNumber));
    FillEditor(DefaultsInUse);
    SettingsChanged = false;
    BuildInfoList();
    RefreshStatusPage();

    FirstConnectionTestPending = true;
    StartLiveInfo();
    SessionReady = true;
    show();
}
