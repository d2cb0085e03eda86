/*
 * Runs the device calls of a session on a worker thread, so that the GUI thread does not wait
 * inside them. An operation posts one item: Post copies its inputs into the shared TSessionCore,
 * WorkerBody takes the copy, TItemRunner runs it without the lock and publishes the outcome, and
 * IsBusy hands the results to the caller's targets. There is one request slot, not a queue, so a
 * caller waits until IsBusy is false before posting the next item. Sequence numbers keep late
 * results from reaching a newer caller's targets.
 */
#include "velm_flash.h"

#include "core/debug_trace.h"
#include "core/exceptions.h"
#include "core/window_messages.h"
#include "device/device_libraries.h"
#include "device/device_text.h"
#include "platform/clock.h"
#include "platform/pause.h"
#include "platform/window_message.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// The longest the idle worker sleeps before it looks at the flags again without a signal.
constexpr auto IdleWake = std::chrono::milliseconds(200);
// How long IsBusy waits for the item before it answers true; this paces a polling loop instead of
// letting it spin.
constexpr auto BusyWait = std::chrono::milliseconds(20);
constexpr std::uint64_t StopLimitMs = 5000;
constexpr std::uint32_t RestartPauseMs = 5000;
// Counted from the first attempt and tested after each pause. If opens fail at once and pauses are
// exact, attempts start at 0, 1000 and so on up to 20000 ms, 21 in all.
constexpr std::uint64_t ReopenLimitMs = 20000;
constexpr std::uint32_t ReopenRetryPauseMs = 1000;

} // namespace

// What one posted item takes with it.
struct TItemRequest {
    // Numbered by Post from 1 upwards, so 0 matches no posted item.
    std::uint64_t Seq = 0;
    std::uint8_t Code = 0;
    std::int32_t Channel = 0;
    std::uint32_t ExpectedSerial = 0;
    QByteArray Password;
    QByteArray WriteText;
    std::array<std::int32_t, 3> ScanParams{};
    bool HasLiveTarget = false;
    LiveLinkInfo LiveBase; // the caller's block as it was when posted
};

// What one item brings back for its caller's targets.
struct TItemResult {
    std::uint64_t Seq = 0;
    // True in the initial state, so Deliver has nothing to hand out before an item has run; Run
    // clears it for each item.
    bool Delivered = true;
    // Consumed means that the caller's target is to be dropped, Filled that it is written first:
    // after a failed call the target is dropped with its old content. Live needs no Filled flag,
    // because a consumed live block is written whatever the calls returned.
    bool LiveConsumed = false;
    LiveLinkInfo Live;
    bool AddressConsumed = false;
    bool AddressFilled = false;
    DeviceAddressInfo Address;
    bool NetworkConsumed = false;
    bool NetworkFilled = false;
    TWirelessNetwork Network;
};

// State that the session and its worker share. The worker thread owns a
// reference too, so the state outlives a session released while an item runs.
struct TSessionCore {
    // Held for access to the members below once the worker runs, but not during device calls, so
    // the GUI thread can read the state while an item is under way.
    std::mutex Mutex;
    // Signals new work, quitting, completion and the worker's end alike, so each waiter has to
    // test its own condition after waking.
    std::condition_variable Changed;

    // Requests from the GUI thread.
    std::uint64_t PostedSeq = 0;
    bool WorkPending = false; // the work event
    bool QuitPending = false; // the quit event
    bool Terminated = false;
    TItemRequest Request;

    // Completion and the session state as the GUI thread sees it.
    bool Done = true; // the done event
    bool ThreadEnded = false;
    std::uint64_t AbandonedSeq = 0;
    // Whether the worker tells the main window when the device is gone.
    bool NotifyRemoval = true;
    std::int32_t LastStatus = 0;
    std::uint8_t OpenState = OpenClosed;
    // -1 stands for no handle.
    std::int32_t ConfigHandle = -1;
    std::uint32_t OpenedSerial = 0;
    // Holds the text last read and is also the source of the next write: Post copies it into each
    // request.
    QByteArray ConfigText;
    QString HostName;
    TItemResult Result;
};

namespace {

// The worker's own copy of the session state while it runs items.
class TItemRunner {
public:
    explicit TItemRunner(TSessionCore& core) : FCore(core) {}

    void Run(const TItemRequest& request);
    void Publish(const TItemRequest& request);
    std::int32_t LastStatus() const { return FLastNvrStatus; }

private:
    void Guard(int number) { DebugTrace("WARNING trying to use unassigned handle %d", number); }
    void CloseIfOpen();
    void OpenInMode(std::int32_t mode);
    void ConfirmOpenedDevice();
    void ReadHostName();
    void ReadAddresses(DeviceAddressInfo& info, bool onlyOnSuccess);

    TSessionCore& FCore;
    // Points to WorkerBody's local copy of the request and is valid only while Run is executing.
    const TItemRequest* FRequest = nullptr;
    std::int32_t FLastNvrStatus = 0;
    std::uint8_t FOpenState = OpenClosed;
    std::int32_t FConfigHandle = -1;
    std::uint32_t FOpenedSerial = 0;
    QString FHostName;
    bool FConfigTextRead = false;
    QByteArray FConfigText;
    TItemResult FResult;
};

void TItemRunner::CloseIfOpen() {
    if (FOpenState == OpenClosed)
        return;
    RemoteLib.nvrConfigClose(FConfigHandle);
    FConfigHandle = -1;
    FOpenState = OpenClosed;
}

void TItemRunner::OpenInMode(std::int32_t mode) {
    FOpenedSerial = 0;
    FLastNvrStatus = RemoteLib.nvrConfigOpen(FRequest->Channel, mode,
                                             FRequest->Password.constData(), &FConfigHandle);
    // An expected serial number of 0 skips the check, and the opened serial number then stays 0.
    if (FLastNvrStatus == NVR_OK && FRequest->ExpectedSerial != 0)
        ConfirmOpenedDevice();
}

// A channel number names a device only as the driver enumerated the channels
// last, and any process may have enumerated them anew since: the device that
// answered says itself which one it is. Another one, or one that cannot say,
// is closed again before anything of it is read or changed.
void TItemRunner::ConfirmOpenedDevice() {
    std::uint32_t serial = 0;
    const std::int32_t status = RemoteLib.nvrConfigInfoGet(
        FConfigHandle, NVR_CONFIG_INFO_SERIAL_NUMBER, &serial, sizeof serial);
    FOpenedSerial = status == NVR_OK ? serial : 0;
    if (status == NVR_OK && serial == FRequest->ExpectedSerial)
        return;
    RemoteLib.nvrConfigClose(FConfigHandle);
    FConfigHandle = -1;
    DebugTrace("nvrConfigOpen channel %d reached S/N %u (status %d), not S/N %u: closed again",
               FRequest->Channel, FOpenedSerial, status, FRequest->ExpectedSerial);
    // A removal keeps its own status so that WorkerBody can report it to the main window. Any
    // other mismatch gets SessionOtherDevice, which is not NVR_OK, so the open counts as failed in
    // Run and wiReopen stops retrying.
    FLastNvrStatus = status == NVR_ERR_DEVICE_REMOVED ? status : SessionOtherDevice;
}

void TItemRunner::ReadHostName() {
    // Also called after a failed open; when no name can be read, the old one is cleared rather
    // than kept for a different device. FLastNvrStatus is left alone, so the caller can still
    // judge the open by it.
    char buffer[NVR_HOST_NAME_SIZE] = {};
    if (RemoteLib.nvrNetworkGetHostName(FConfigHandle, buffer, sizeof buffer) == NVR_OK)
        FHostName = FromDeviceText(buffer, sizeof buffer);
    else
        FHostName.clear();
    // Never the password.
    DebugTrace("nvrConfigOpen channel %d status %d host name '%s'", FRequest->Channel,
               FLastNvrStatus, FHostName.toUtf8().constData());
}

void TItemRunner::ReadAddresses(DeviceAddressInfo& info, bool onlyOnSuccess) {
    // Read into a local record, so that with onlyOnSuccess a failed call leaves the caller's
    // record untouched.
    DeviceAddressInfo read;
    std::int32_t dhcp = 0;
    FLastNvrStatus = RemoteLib.nvrNetworkGetAddressInfo(
        FConfigHandle, &read.Address, &read.MacAddress, &read.Netmask, &read.Gateway, &dhcp);
    read.UsesDhcp = dhcp != 0 ? 1 : 0;
    if (!onlyOnSuccess || FLastNvrStatus == NVR_OK)
        info = read;
}

void TItemRunner::Run(const TItemRequest& request) {
    FRequest = &request;
    {
        std::lock_guard lock(FCore.Mutex);
        // Starting from the shared status means that an item which makes no device call publishes
        // the status of the item before it.
        FLastNvrStatus = FCore.LastStatus;
        FOpenState = FCore.OpenState;
        FConfigHandle = FCore.ConfigHandle;
        FOpenedSerial = FCore.OpenedSerial;
        FHostName = FCore.HostName;
    }
    FConfigTextRead = false;
    FResult = TItemResult{};
    FResult.Seq = request.Seq;
    FResult.Delivered = false;

    switch (request.Code) {
    case wiOpen:
        OpenInMode(NVR_MODE_READ);
        ReadHostName();
        FOpenState = FLastNvrStatus == NVR_OK ? OpenReading : OpenClosed;
        break;
    case wiOpenWrite:
        Guard(1);
        OpenInMode(NVR_MODE_WRITE);
        FOpenState = FLastNvrStatus == NVR_OK ? OpenWriting : OpenClosed;
        break;
    case wiReopen: {
        Guard(3);
        // Noted before CloseIfOpen resets the state: the restart pause is needed only if the
        // session had the device open.
        const bool wasOpen = FOpenState != OpenClosed;
        CloseIfOpen();
        if (wasOpen) {
            // The device restarts after a write or an erase.
            DebugTrace("Sleep 4s");
            Platform::Clock().Sleep(RestartPauseMs);
        }
        const std::uint64_t first = Platform::Clock().TickCount();
        // Another device on the channel is not waited out: it stays there.
        do {
            OpenInMode(NVR_MODE_READ);
            // The pause follows a successful attempt too, so even the quickest reopen takes this
            // second.
            Platform::Clock().Sleep(ReopenRetryPauseMs);
        } while (FLastNvrStatus != NVR_OK && FLastNvrStatus != SessionOtherDevice &&
                 Platform::Clock().TickCount() - first <= ReopenLimitMs);
        const std::int32_t openStatus = FLastNvrStatus;
        ReadHostName();
        DebugTrace("FLastNvrStatus %d ", FLastNvrStatus);
        FOpenState = openStatus == NVR_OK ? OpenReading : OpenClosed;
        break;
    }
    case wiReopenWrite:
        Guard(4);
        // Unlike wiReopen, this makes a single attempt, with no restart pause and no retries.
        CloseIfOpen();
        OpenInMode(NVR_MODE_WRITE);
        FOpenState = FLastNvrStatus == NVR_OK ? OpenWriting : OpenClosed;
        break;
    case wiReopenErase:
        Guard(2);
        CloseIfOpen();
        OpenInMode(NVR_MODE_ERASE);
        // A handle opened for erasing is recorded as OpenWriting too; the state does not tell the
        // two apart.
        FOpenState = FLastNvrStatus == NVR_OK ? OpenWriting : OpenClosed;
        break;
    case wiClose:
        Guard(5);
        // The result of the close is not taken, so the status stays that of the preceding item.
        if (FConfigHandle != -1)
            RemoteLib.nvrConfigClose(FConfigHandle);
        FConfigHandle = -1;
        FOpenState = OpenClosed;
        break;
    case wiRead: {
        Guard(6);
        std::vector<char> buffer(NVR_CONFIG_BUFFER_SIZE, '\0');
        // Without a handle the buffer stays zeroed: the text read is empty and the status is
        // unchanged.
        if (FConfigHandle != -1)
            FLastNvrStatus =
                RemoteLib.nvrConfigGet(FConfigHandle, buffer.data(), NVR_CONFIG_BUFFER_SIZE);
        // The text ends at the first zero; if the library filled the whole buffer without one, the
        // buffer's size bounds it.
        const void* zero = std::memchr(buffer.data(), 0, buffer.size());
        const size_t length =
            zero ? static_cast<size_t>(static_cast<const char*>(zero) - buffer.data())
                 : buffer.size();
        FConfigText = QByteArray(buffer.data(), static_cast<qsizetype>(length));
        FConfigTextRead = true;
        break;
    }
    case wiWrite: {
        Guard(7);
        std::vector<char> buffer(NVR_CONFIG_BUFFER_SIZE, '\0');
        // One byte is kept back so that the zeroed buffer still ends the text: nvrConfigSet is
        // given no length. Longer text is cut at that point.
        const size_t length =
            std::min(static_cast<size_t>(request.WriteText.size()), buffer.size() - 1);
        std::memcpy(buffer.data(), request.WriteText.constData(), length);
        if (FConfigHandle != -1)
            FLastNvrStatus = RemoteLib.nvrConfigSet(FConfigHandle, buffer.data());
        break;
    }
    case wiClear:
        Guard(8);
        if (FConfigHandle != -1)
            FLastNvrStatus = RemoteLib.nvrConfigClear(FConfigHandle);
        break;
    case wiLiveInfo: {
        if (!request.HasLiveTarget || FConfigHandle == -1)
            break; // the target stays set for a later item
        Guard(FConfigHandle);
        LiveLinkInfo& live = FResult.Live;
        // Starting from the caller's block keeps its old values for the parts whose call fails
        // below.
        live = request.LiveBase;
        std::int32_t state = 0, txRate = 0, rxRate = 0, channel = 0, rssi = 0, txPower = 0;
        // This call, the sample call and the address call each replace the status, so the one
        // published for the item is that of the address call.
        FLastNvrStatus = RemoteLib.nvrNetworkGetConnectionStatus(
            FConfigHandle, &state, &txRate, &rxRate, &channel, &rssi, &txPower);
        if (FLastNvrStatus == NVR_OK) {
            live.NetworkState = static_cast<std::uint8_t>(state);
            live.TxRate = txRate;
            live.RxRate = rxRate;
            live.RadioChannel = static_cast<std::uint8_t>(channel);
            live.Rssi = static_cast<std::int8_t>(rssi);
            live.TxPower = static_cast<std::int8_t>(txPower);
        }
        std::int32_t rssiSamples[LiveLinkInfo::SampleCount] = {};
        std::int32_t rttSamples[LiveLinkInfo::SampleCount] = {};
        std::int32_t rssiCount = 0, rttCount = 0;
        FLastNvrStatus = RemoteLib.nvrNetworkGetRssiRtt(
            FConfigHandle, rssiSamples, LiveLinkInfo::SampleCount, &rssiCount, rttSamples,
            LiveLinkInfo::SampleCount, &rttCount);
        if (FLastNvrStatus == NVR_OK) {
            // Cleared first because fewer samples may arrive than last time: with 3 new ones, the
            // entries from index 3 on would otherwise still show old values.
            std::memset(live.RssiSamples, 0, sizeof live.RssiSamples);
            std::memset(live.RttSamples, 0, sizeof live.RttSamples);
            // The count comes from the library, so it is clamped to keep the index inside both
            // arrays.
            for (int i = 0; i < std::clamp(rssiCount, 0, LiveLinkInfo::SampleCount); ++i)
                live.RssiSamples[i] = static_cast<std::int8_t>(rssiSamples[i]);
            for (int i = 0; i < std::clamp(rttCount, 0, LiveLinkInfo::SampleCount); ++i)
                live.RttSamples[i] = static_cast<std::uint8_t>(rttSamples[i]);
        }
        DeviceAddressInfo addresses;
        // With false the addresses are taken over even if the call fails, so the block does not go
        // on showing those of an earlier read.
        ReadAddresses(addresses, false);
        DebugTrace("addrType %d, addr: %s, %s  ", int(addresses.Address.Type),
                   AddressText(addresses.Address).toUtf8().constData(),
                   AddressText(addresses.MacAddress).toUtf8().constData());
        live.Address = addresses.Address;
        live.MacAddress = addresses.MacAddress;
        live.Netmask = addresses.Netmask;
        live.Gateway = addresses.Gateway;
        live.UsesDhcp = addresses.UsesDhcp;
        FResult.LiveConsumed = true;
        break;
    }
    case wiAddressInfo:
        ReadAddresses(FResult.Address, true);
        // On failure the record is not filled but still consumed, so Deliver forgets the caller's
        // pointer without writing through it.
        FResult.AddressFilled = FLastNvrStatus == NVR_OK;
        FResult.AddressConsumed = true;
        break;
    case wiTestOn:
        FLastNvrStatus = RemoteLib.nvrNetworkConnectionTest(FConfigHandle, 1);
        break;
    case wiTestOff:
        FLastNvrStatus = RemoteLib.nvrNetworkConnectionTest(FConfigHandle, 0);
        break;
    case wiStartScan:
        // The library takes the last parameter first: StartScan(1, 2, 3) arrives here as 3, 1, 2.
        FLastNvrStatus = RemoteLib.nvrWlanStartScan(FConfigHandle, request.ScanParams[2],
                                                    request.ScanParams[0], request.ScanParams[1]);
        break;
    case wiScanResult: {
        TWirelessNetwork::TScanOutputs outputs;
        FLastNvrStatus = RemoteLib.nvrWlanGetScanResults(
            FConfigHandle, &outputs.Rssi, &outputs.Channel, &outputs.MacAddress, &outputs.BssType,
            outputs.Ssid, &outputs.Capability, &outputs.TypeWpa, &outputs.WpaInfo,
            &outputs.RsnInfo);
        if (FLastNvrStatus == NVR_OK) {
            FResult.Network.Assign(outputs);
            FResult.NetworkFilled = true;
        }
        // Set on failure as well: the caller's network stays unchanged and its pointer is
        // released.
        FResult.NetworkConsumed = true;
        break;
    }
    default:
        // Caught in WorkerBody, where it ends the worker, so IsBusy goes on answering true for
        // this item.
        throw EInternalError("Unknown work item");
    }
}

// Makes the item's outcome visible to the GUI thread; called with the lock held.
void TItemRunner::Publish(const TItemRequest& request) {
    FCore.LastStatus = FLastNvrStatus;
    FCore.OpenState = FOpenState;
    FCore.ConfigHandle = FConfigHandle;
    FCore.OpenedSerial = FOpenedSerial;
    FCore.HostName = FHostName;
    // A document read for a caller that has since moved on is not taken over.
    if (FConfigTextRead && request.Seq == FCore.PostedSeq)
        FCore.ConfigText = FConfigText;
    // The result is moved out; Run begins the next item with a fresh one.
    FCore.Result = std::move(FResult);
}

void WorkerBody(std::shared_ptr<TSessionCore> core) {
    TItemRunner runner(*core);
    std::unique_lock lock(core->Mutex);
    // Copied once when the worker starts; the local flag then also limits the removal message to
    // one per worker.
    bool notifyRemoval = core->NotifyRemoval;
    for (;;) {
        core->Changed.wait_for(lock, IdleWake,
                               [&] { return core->WorkPending || core->QuitPending; });
        // Tested before the work flag, so an item that was posted but not yet taken is dropped
        // when the session stops.
        if (core->QuitPending) {
            core->QuitPending = false;
            break;
        }
        if (core->WorkPending) {
            // Copied under the lock, because Post may overwrite the slot as soon as the lock is
            // released for the run.
            const TItemRequest request = core->Request;
            core->WorkPending = false;
            core->Done = false;
            lock.unlock();
            try {
                runner.Run(request);
            } catch (const std::exception& error) {
                // Ends the worker; its done event stays clear.
                DebugTraceAlways("%s", error.what());
                lock.lock();
                break;
            }
            if (runner.LastStatus() == NVR_ERR_DEVICE_REMOVED && notifyRemoval) {
                Platform::PostToMainWindow(WM_DEVICE_REMOVED);
                notifyRemoval = false;
            }
            lock.lock();
            runner.Publish(request);
            // If another item was posted during the run, the session stays busy until that one has
            // finished too.
            if (!core->WorkPending)
                core->Done = true;
            core->Changed.notify_all();
        }
        if (core->Terminated)
            break;
    }
    // Each way out of the loop arrives here with the lock held; Stop waits for this flag before it
    // joins the thread.
    core->ThreadEnded = true;
    core->Changed.notify_all();
}

} // namespace

TWorkThread::TWorkThread(std::shared_ptr<TSessionCore> core) : FCore(std::move(core)) {
    // Comes before the thread starts, because the worker's items call through RemoteLib.
    LoadRemoteLibrary();
    FThread = std::thread(WorkerBody, FCore);
}

TWorkThread::~TWorkThread() {
    Stop();
}

bool TWorkThread::Terminated() const {
    std::lock_guard lock(FCore->Mutex);
    return FCore->Terminated;
}

void TWorkThread::Stop() {
    std::unique_lock lock(FCore->Mutex);
    // A second call does nothing. The destructor calls Stop again after the session's own call,
    // when the thread has already been joined or detached.
    if (FCore->Terminated)
        return;
    FCore->Terminated = true;
    FCore->QuitPending = true;
    FCore->Changed.notify_all();
    // A worker inside a device call ends with the call: this waits for it.
    const Platform::GuiStalls::TDeviceCallTimer waiting("(end of a session's worker)");
    const std::uint64_t start = Platform::Clock().TickCount();
    // The short wait releases the lock each time; without that the worker could not publish its
    // item or set ThreadEnded.
    while (!FCore->ThreadEnded && Platform::Clock().TickCount() - start < StopLimitMs)
        FCore->Changed.wait_for(lock, std::chrono::milliseconds(1));
    const bool ended = FCore->ThreadEnded;
    lock.unlock();
    if (ended)
        FThread.join();
    else
        FThread.detach(); // it holds the shared state until it ends
}

namespace {

std::shared_ptr<TSessionCore> MakeCore(TRemovalNotice notice) {
    auto core = std::make_shared<TSessionCore>();
    // Has to be set before the worker starts, since WorkerBody reads it only once.
    core->NotifyRemoval = notice == TRemovalNotice::ToMainWindow;
    return core;
}

} // namespace

TVelmFlash::TVelmFlash(TRemovalNotice notice)
    : FCore(MakeCore(notice)), FWorker(std::make_unique<TWorkThread>(FCore)) {}

TVelmFlash::~TVelmFlash() {
    {
        std::lock_guard lock(FCore->Mutex);
        FCore->OpenState = OpenClosed;
    }
    FWorker->Stop();
}

// Returns without waiting for the device. The inputs are copied under the lock, so changing
// Channel, Password or the text afterwards does not affect an item already posted. An item still
// waiting in the slot is replaced.
void TVelmFlash::Post(std::uint8_t code) {
    std::lock_guard lock(FCore->Mutex);
    TItemRequest& request = FCore->Request;
    request.Seq = ++FCore->PostedSeq;
    request.Code = code;
    request.Channel = Channel;
    request.ExpectedSerial = ExpectedSerial;
    request.Password = ToDeviceText(Password);
    request.WriteText = FCore->ConfigText;
    request.ScanParams = FScanParams;
    request.HasLiveTarget = FLiveInfoTarget != nullptr;
    if (FLiveInfoTarget)
        request.LiveBase = *FLiveInfoTarget;
    FCore->Done = false;
    FCore->WorkPending = true;
    FCore->Changed.notify_all();
}

void TVelmFlash::Open() {
    Post(wiOpen);
}
void TVelmFlash::OpenForErase() {
    Post(wiReopenErase);
}
// With the device open, this takes at least 6000 ms: the 5000 ms restart pause and the 1000 ms
// after the first attempt. That is longer than WaitForSession's default limit of 5000 ms, so a
// caller has to pass a larger one.
void TVelmFlash::Reopen() {
    Post(wiReopen);
}
void TVelmFlash::ReopenForWrite() {
    Post(wiReopenWrite);
}
void TVelmFlash::Close() {
    Post(wiClose);
}
void TVelmFlash::ReadConfig() {
    Post(wiRead);
}
void TVelmFlash::ClearConfig() {
    Post(wiClear);
}
void TVelmFlash::ConnectionTestOn() {
    Post(wiTestOn);
}
void TVelmFlash::ConnectionTestOff() {
    Post(wiTestOff);
}

// The inner scope releases the mutex before Post locks it again; a std::mutex must not be locked
// twice by the same thread.
void TVelmFlash::WriteConfig(const QByteArray& text) {
    {
        std::lock_guard lock(FCore->Mutex);
        FCore->ConfigText = text;
    }
    Post(wiWrite);
}

// Only the pointer is kept. The record has to stay alive until IsBusy has returned false or
// Abandon was called; the same holds for the targets of ReadLiveInfo and GetScanResult.
void TVelmFlash::ReadAddressInfo(DeviceAddressInfo* record) {
    FAddressInfoTarget = record;
    Post(wiAddressInfo);
}

void TVelmFlash::ReadLiveInfo(LiveLinkInfo* block) {
    FLiveInfoTarget = block;
    Post(wiLiveInfo);
}

void TVelmFlash::StartScan(std::int32_t p0, std::int32_t p1, std::int32_t p2) {
    FScanParams = {p0, p1, p2};
    Post(wiStartScan);
}

void TVelmFlash::GetScanResult(TWirelessNetwork* network) {
    FNetworkTarget = network;
    Post(wiScanResult);
}

// More than a query: the call that finds the item done also fills the caller's targets, so they
// are not to be read before it has returned false.
bool TVelmFlash::IsBusy() {
    std::unique_lock lock(FCore->Mutex);
    if (!FCore->Changed.wait_for(lock, BusyWait, [&] { return FCore->Done; }))
        return true;
    Deliver();
    return false;
}

// Hands the last item's results to the targets its caller gave; called on the
// GUI thread with the lock held, and only for the item posted last.
void TVelmFlash::Deliver() {
    TItemResult& result = FCore->Result;
    // Skips a result that was already handed out, one that belongs to an earlier item than the
    // last one posted, and one whose caller gave up waiting.
    if (result.Delivered || result.Seq != FCore->PostedSeq || result.Seq == FCore->AbandonedSeq)
        return;
    result.Delivered = true;
    if (result.LiveConsumed) {
        if (FLiveInfoTarget)
            *FLiveInfoTarget = result.Live;
        FLiveInfoTarget = nullptr;
    }
    if (result.AddressConsumed) {
        if (FAddressInfoTarget && result.AddressFilled)
            *FAddressInfoTarget = result.Address;
        FAddressInfoTarget = nullptr;
    }
    if (result.NetworkConsumed) {
        if (FNetworkTarget && result.NetworkFilled)
            *FNetworkTarget = result.Network;
        FNetworkTarget = nullptr;
    }
}

// Does not stop the item: the worker finishes it and still publishes its status and handle. Only
// the delivery is cancelled, so the caller may release its targets afterwards.
void TVelmFlash::Abandon() {
    std::lock_guard lock(FCore->Mutex);
    FCore->AbandonedSeq = FCore->PostedSeq;
    FLiveInfoTarget = nullptr;
    FAddressInfoTarget = nullptr;
    FNetworkTarget = nullptr;
}

// While an item is still running, this is the status of an earlier one; wait for IsBusy to return
// false first.
std::int32_t TVelmFlash::LastStatus() const {
    std::lock_guard lock(FCore->Mutex);
    return FCore->LastStatus;
}

std::uint8_t TVelmFlash::OpenState() const {
    std::lock_guard lock(FCore->Mutex);
    return FCore->OpenState;
}

std::int32_t TVelmFlash::ConfigHandle() const {
    std::lock_guard lock(FCore->Mutex);
    return FCore->ConfigHandle;
}

bool TVelmFlash::HasHandle() const {
    DebugTrace("WARNING trying to use unassigned handle %d", 12);
    const std::int32_t handle = ConfigHandle();
    if (handle == 0)
        DebugTraceAlways("HANDLE == 0");
    // A handle of 0 is traced but still counts as a handle; only -1 does not.
    return handle != -1;
}

QByteArray TVelmFlash::ConfigText() const {
    std::lock_guard lock(FCore->Mutex);
    return FCore->ConfigText;
}

void TVelmFlash::ClearConfigText() {
    std::lock_guard lock(FCore->Mutex);
    FCore->ConfigText.clear();
}

void TVelmFlash::SetConfigText(const QByteArray& text) {
    std::lock_guard lock(FCore->Mutex);
    FCore->ConfigText = text;
}

bool TVelmFlash::ConfigTextEmpty() const {
    return ConfigText().isEmpty();
}

// Set by opens: 0 if no serial number was expected, or if the open or the query failed. After
// SessionOtherDevice it can be the number of the device that answered instead.
std::uint32_t TVelmFlash::OpenedSerial() const {
    std::lock_guard lock(FCore->Mutex);
    return FCore->OpenedSerial;
}

// Refreshed by Open and Reopen only; opening for writing or erasing keeps the name read before.
QString TVelmFlash::HostName() const {
    std::lock_guard lock(FCore->Mutex);
    return FCore->HostName;
}
