#pragma once

#include "device/net_address.h"
#include "device/wireless_network.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <thread>

// Work items of a device session.
enum TWorkCode : std::uint8_t {
    wiOpen = 0,
    wiOpenWrite = 1,
    wiReopen = 2,
    wiReopenWrite = 3,
    wiRead = 4,
    wiWrite = 5,
    wiClear = 6,
    wiClose = 7,
    wiReopenErase = 8,
    wiLiveInfo = 9,
    wiAddressInfo = 10,
    wiTestOn = 11,
    wiTestOff = 12,
    wiStartScan = 13,
    wiScanResult = 14,
};

// Open states of a session.
enum : std::uint8_t { OpenClosed = 0, OpenReading = 1, OpenWriting = 2 };

// The status of an open that reached another device than the expected one,
// or one that could not say which it is; the session closed it again. No
// library status has this value (theirs are 0 or negative).
inline constexpr std::int32_t SessionOtherDevice = 0x103;

struct TSessionCore;

// Whether a session's worker tells the main window that its device is gone
// (once, when an item answers -7). A session that only probes a device
// reports the status to its caller instead: the device the main window works
// with is still there.
enum class TRemovalNotice { ToMainWindow, None };

// The worker thread of one session: runs one work item at a time.
class TWorkThread {
public:
    // Loads the remote device library (raising its load errors), then starts
    // the thread.
    explicit TWorkThread(std::shared_ptr<TSessionCore> core);
    ~TWorkThread();
    TWorkThread(const TWorkThread&) = delete;
    TWorkThread& operator=(const TWorkThread&) = delete;

    // Asks the thread to end and waits at most 5000 ms for it. A thread that
    // is still inside an item then ends on its own; it keeps the session's
    // shared state alive until it does.
    void Stop();
    bool Terminated() const;

private:
    std::shared_ptr<TSessionCore> FCore;
    std::thread FThread;
};

// A configuration session with one device. Every device operation is posted
// to the session's worker thread as one work item; the GUI thread waits for
// it with IsBusy() while it pumps messages.
//
// Each item carries its own inputs and brings its own results: a caller whose
// wait gave up never takes an old item's completion for its new one's, and
// results reach the caller's target only when the caller sees its own item
// done, never later.
class TVelmFlash {
public:
    // Loads the remote device library (raising its load errors).
    explicit TVelmFlash(TRemovalNotice notice = TRemovalNotice::ToMainWindow);
    ~TVelmFlash();
    TVelmFlash(const TVelmFlash&) = delete;
    TVelmFlash& operator=(const TVelmFlash&) = delete;

    // Inputs for the next opens; set while no item runs.
    QString Password;
    std::int32_t Channel = 0;
    // The serial number of the device that the opens are meant for: a device
    // that answers on the channel is kept open only when it says that it is
    // this one; otherwise the open ends with SessionOtherDevice. 0 takes
    // whichever device answers.
    std::uint32_t ExpectedSerial = 0;

    void Open();
    void OpenForErase();
    void Reopen();
    void ReopenForWrite();
    void Close();
    void ReadConfig();
    void WriteConfig(const QByteArray& text);
    void ClearConfig();
    void ConnectionTestOn();
    void ConnectionTestOff();
    void ReadAddressInfo(DeviceAddressInfo* record);
    void ReadLiveInfo(LiveLinkInfo* block);
    void StartScan(std::int32_t p0, std::int32_t p1, std::int32_t p2);
    void GetScanResult(TWirelessNetwork* network);
    // Posts any work code; the operations above use it.
    void Post(std::uint8_t code);

    // Waits at most 20 ms for the last posted item; false once it is done,
    // after its results have reached their targets.
    bool IsBusy();
    // The caller gave up waiting: the outstanding item's results are dropped
    // and the targets forgotten.
    void Abandon();

    bool Failed() const { return LastStatus() != 0; }
    std::int32_t LastStatus() const;
    std::uint8_t OpenState() const;
    std::int32_t ConfigHandle() const;
    // The serial number that the device reached by the last open told; 0
    // when it told none (or none was asked for).
    std::uint32_t OpenedSerial() const;
    bool HasHandle() const;
    QByteArray ConfigText() const;
    void ClearConfigText();
    // Sets the text without writing it anywhere: after a write was read back
    // and found there, the text as it was written is the one to show.
    void SetConfigText(const QByteArray& text);
    bool ConfigTextEmpty() const;
    QString HostName() const;
    std::array<std::int32_t, 3> ScanParams() const { return FScanParams; }

    LiveLinkInfo* LiveInfoTarget() const { return FLiveInfoTarget; }
    DeviceAddressInfo* AddressInfoTarget() const { return FAddressInfoTarget; }
    TWirelessNetwork* NetworkTarget() const { return FNetworkTarget; }

    TWorkThread& Worker() { return *FWorker; }

private:
    void Deliver();

    std::shared_ptr<TSessionCore> FCore;
    std::unique_ptr<TWorkThread> FWorker;
    std::array<std::int32_t, 3> FScanParams{};
    LiveLinkInfo* FLiveInfoTarget = nullptr;
    DeviceAddressInfo* FAddressInfoTarget = nullptr;
    TWirelessNetwork* FNetworkTarget = nullptr;
};
