#pragma once

#include "netbrowse/scan_signal_history.h"

#include <QDialog>
#include <QIcon>
#include <QList>

#include <cstdint>
#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TSignalSparkline;
class TVelmFlash;
class TWirelessNetwork;

// The wireless networks that the connected device sees. The window scans
// through the device session, merges the results into one row per network
// address, shows the selected network's details and closes with OK once the
// user has chosen a network and confirmed.
//
// Create it, give it the session and the region code, show it modally through
// ExecDialog and read the choice with GetSelectedNetwork before freeing it.
class TFormNetworkList : public QDialog {
    Q_OBJECT
public:
    explicit TFormNetworkList(QWidget* parent = nullptr);
    ~TFormNetworkList() override;

    // Images of ImageList1: the row image, then the signal levels from the
    // weakest to the strongest.
    enum : int { ImageInfrastructure = 0, ImageAdhoc = 1, ImageSignalWeakest = 2 };
    // Item data role that holds the image index of a cell.
    static constexpr int ImageIndexRole = Qt::UserRole + 1;

    // Controls.
    QGroupBox* GroupBoxNetworks = nullptr;
    QSplitter* Splitter1 = nullptr;
    QTreeWidget* ListViewNetworks = nullptr;
    QTreeWidget* ListViewDetails = nullptr;
    // Below the details: the selected network's signal over this window's scans.
    TSignalSparkline* SignalSparkline = nullptr;
    QCheckBox* CheckBoxAutoUpdate = nullptr;
    QPushButton* ButtonUpdate = nullptr;
    QCheckBox* CheckBoxActiveScan = nullptr;
    QCheckBox* CheckBoxAdvanced = nullptr;
    QPushButton* ButtonSelect = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel = nullptr;
    QTimer* Timer1 = nullptr;
    QMenu* PopupMenuNetwork = nullptr;
    QAction* Update1 = nullptr;
    QMenu* PopupMenuDetails = nullptr;
    QAction* MenuItemCopy = nullptr;
    QAction* MenuItemSelectAll = nullptr;
    QAction* Update2 = nullptr;
    QMenu* PopupMenuSignal = nullptr;
    QAction* MenuItemCopySignal = nullptr;
    QList<QIcon> ImageList1;

    void SetSession(TVelmFlash* session) { BrowserSession = session; }
    void SetRegionCode(std::int32_t code) { RegionCode = code; }
    // "-debug": the active scan and advanced display options, and quicker
    // automatic updates.
    void SetDebugDisplay(bool debug) { DebugDisplay = debug; }
    // A copy of the network of the one selected row; false unless exactly one
    // row is selected.
    bool GetSelectedNetwork(TWirelessNetwork& network) const;

    // The network a row of ListViewNetworks owns.
    static const TWirelessNetwork* RowNetwork(const QTreeWidgetItem* row);
    QString StatusPanelText() const;
    static int SignalImageIndex(int percent);

public slots:
    void done(int result) override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The result that closes the window, as its buttons set it.
    enum TModalResult { mrNone, mrOk, mrCancel };

    // Sets the result; a result other than mrNone closes the window once no
    // scan cycle runs (a running cycle closes it when it ends).
    void SetModalResult(TModalResult result);

    void UpdateNow();
    void ScanNetworks();
    // Takes the network over into its row, or into a new row.
    void MergeNetwork(std::unique_ptr<TWirelessNetwork> network);

    // Handlers.
    void FormCreate();
    void FormShow();
    void FormClose();
    bool FormCloseQuery();
    // True when the key is consumed.
    bool FormKeyDown(QKeyEvent* event);
    void Timer1Timer();
    void CheckBoxAutoUpdateClick();
    void CheckBoxAdvancedClick();
    void ButtonUpdateClick();
    void ButtonCancelClick();
    void ButtonSelectClick();
    void ListViewNetworksClick();
    void ListViewNetworksDblClick();
    void ListViewNetworksSelectItem();
    void ListViewDetailsSelectItem();
    void MenuItemCopyClick();
    void MenuItemSelectAllClick();
    void MenuItemCopySignalClick();
    void Update1Click();

    void BuildLayout();
    void BuildImages();
    // One scan cycle's requests; ScanNetworks guards it.
    void RunScanCycle(TVelmFlash& session);
    void SetRowImage(QTreeWidgetItem* row, int column, int image);
    void SetSignal(QTreeWidgetItem* row, std::int8_t rssi);
    void SetRowTooltip(QTreeWidgetItem* row, const TWirelessNetwork& network);
    void AddDetail(const QString& item, const QString& value);
    // The selected network's signal per scan in the sparkline.
    void ShowSignalHistory();
    QTreeWidgetItem* SelectedRow() const;
    // Closes the window with the current result unless the close query keeps
    // it open.
    void CloseModal();

    TVelmFlash* BrowserSession = nullptr; // not owned
    std::int32_t RegionCode = 0;
    bool DebugDisplay = false;
    bool FirstTick = true;
    bool Scanning = false;
    bool NetworkChosen = false;
    // Every network's signal per scan since the window opened.
    TScanSignalHistory SignalHistory;
    TModalResult FModalResult = mrNone;
};
