#pragma once

#include "device/channel_facts.h"
#include "device/device_finder.h"
#include "device/velm.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TDeviceSnapshot;
class TVelmFlash;
class TWizardPageControl;

// The device selection wizard: the device list with the CAN channels and,
// on request, the devices that network discovery finds; then the login page
// for a device that wants a password.
class TSelectDeviceDlg : public QDialog {
    Q_OBJECT
public:
    // Loads the CAN driver library; raises its load errors. The discovery
    // snapshot is the application's; with anyDevice ("-anydevice") the list
    // shows every product of the maker.
    TSelectDeviceDlg(TDeviceSnapshot& snapshot, bool anyDevice, QWidget* parent = nullptr);
    ~TSelectDeviceDlg() override;

    // The device that the user chose, with the typed password: the one that
    // Next probed, or else the device of the selected row (one channel row
    // selected). False leaves the descriptor as it was, also when the probed
    // device no longer holds the channel it was chosen by.
    bool GetSelectedDevice(TVelm& Device);
    bool GetChannelDevice(TVelm& Device, std::int32_t Channel);
    // Once shown, the dialog chooses this device again and, when it still
    // asks for a password, returns to the login page with the password that
    // the device refused typed and selected, for the user to type over.
    void ReturnToLogin(std::int32_t serial, const QString& password);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Controls.
    QLabel* WelcomeLabel = nullptr;
    QLabel* LabelConnectDevice = nullptr;
    TWizardPageControl* Wiz = nullptr;
    QWidget* DeviceSheet = nullptr;
    QWidget* LoginSheet = nullptr;
    QTreeWidget* DeviceList = nullptr;
    // Below the list, while discovery found more devices than it shows.
    QLabel* LabelMoreDevices = nullptr;
    QLabel* LabelEnterPwd = nullptr;
    QLineEdit* EditPassword = nullptr;
    QLineEdit* EditHostname = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* BackBtn = nullptr;
    QPushButton* NextBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    QTimer* FindDevicesTimer = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* MenuLocateHardware = nullptr;

    // Handlers.
    void FormCreate();
    void FormShow(bool fromSearchButton);
    void FormClose();
    bool FormKeyDown(QKeyEvent* event);
    void FindDevicesTimerTimer();
    void WMDeviceChange();
    void DeviceListClick();
    void DeviceListDblClick();
    void PopupMenu1Popup();
    void LocateHardwareFlashLEDs();
    void WizCalculateNextPage(QObject* Sender, int CurrentPageIndex, int& NextPageIndex);
    void WizCalculatePrevPage(QObject* Sender, int CurrentPageIndex, int& NextPageIndex);
    void WizPageChange(QObject* Sender);
    void HelpBtnClick();
    // The Next button's click handling, as if the user had pressed it.
    void RunNextStep();

    void BuildLayout();
    void RefreshDeviceList();
    void UpdateDeviceListState();
    // Adds a row for each listed channel; gives the channels listed.
    std::vector<TChannelFacts> AddChannelRows();
    // The first discovery row with this serial number text and product.
    QTreeWidgetItem* FindDiscoveryRow(const QString& serialText, std::uint32_t eanLow) const;
    // The channel row of a serial number; none when it has none.
    QTreeWidgetItem* FindChannelRow(std::uint32_t serial) const;
    // Rows carry a CAN channel (below 100) or a reference to their discovery
    // record.
    static bool IsChannelRow(const QTreeWidgetItem* row);
    static int RowChannel(const QTreeWidgetItem* row);
    static int RowRecord(const QTreeWidgetItem* row);
    void ProbeSelectedChannel(int CurrentPageIndex, int& NextPageIndex);
    void RefreshDriverAndList();
    void ChosenDeviceLost(int& NextPageIndex);
    // The password typed on the login page; one too long for any device is
    // replaced in the edit by what is sent instead.
    QString TypedPassword();
    int RowSerial(const QTreeWidgetItem* row) const;
    void RetireProbeSession(std::unique_ptr<TVelmFlash> session);
    void ReleaseIdleProbeSessions(bool waitForAll);
    void ChooseReturningDevice();

    // While the LEDs flash the window keeps painting; the driver that holds
    // the flashing channel is refreshed only afterwards.
    bool FFlashingLeds = false;
    bool FRefreshAfterFlash = false;

    // What Next chose on the device page: the device's serial number and the
    // channel it was chosen by; the probe and the connect sequence take
    // exactly this device.
    std::int32_t FChosenSerial = -1;
    std::int32_t FChosenChannel = -1;
    // The chosen device as the probe found it on that channel.
    std::optional<TVelm> FProbedDevice;
    // While a probe waits for the device, the driver does not enumerate the
    // channels anew (that could give the probed channel to another device);
    // a refresh asked for meanwhile runs after the probe.
    bool FProbeRunning = false;
    bool FRefreshPending = false;
    TDeviceSnapshot& FSnapshot;
    bool FAnyDevice;
    // Discovery, and the connection asked for a device that discovery found.
    TDeviceFinder FFinder;
    std::vector<std::unique_ptr<TVelmFlash>> FRetiredSessions;
    QTimer* FRetireTimer = nullptr;
    bool FClosed = false;
    std::int32_t FReturnSerial = -1;
    QString FReturnPassword;
};
