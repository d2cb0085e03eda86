/*
 * Keeps devices open on worker threads, reads their links in rounds, and serves the newest
 * readings over HTTP until a stop signal comes. Each worker owns the devices of its share and
 * handles them without a lock; the readings and the stop flag are what the threads share, under
 * FMutex. A device that fails is dropped and looked for again in the next round. ServeLinkMetrics
 * sets up the pipe, monitor, server and signal handlers in an order that matters, since its locals
 * are undone in reverse.
 */
#include "link_monitor.h"

#include "cli/metrics_server.h"
#include "device/products.h"
#include "status/live_status.h"

#include <QEventLoop>
#include <QScopeGuard>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace {

// The device's metrics from a live reading of it.
TDeviceMetrics MetricsFromLive(std::uint32_t serial, const TVelm& device, const QString& host,
                               const LiveLinkInfo& live) {
    TDeviceMetrics metrics;
    metrics.Serial = serial;
    metrics.Product = ProductName(device.EanLow);
    metrics.Host = host;
    metrics.Up = true;
    metrics.StateCode = live.NetworkState;
    // Ethernet devices report no radio.
    if (ProductGroup(device.EanLow) != GroupD)
        metrics.SignalDbm = live.Rssi;
    // The average is in milliseconds, so 25 becomes 0.025. Without an average the field stays
    // unset and the metric has no sample for this device.
    if (const std::optional<int> roundTrip =
            RoundTripAverage(live.RttSamples, LiveLinkInfo::SampleCount))
        metrics.RoundTripSeconds = *roundTrip / 1000.0;
    // The device gives its rates in kbit/s.
    metrics.ReceiveBytesPerSecond = live.RxRate * 1000.0 / 8;
    // For example, 48000 kbit/s is 6000000 bytes per second.
    metrics.TransmitBytesPerSecond = live.TxRate * 1000.0 / 8;
    return metrics;
}

} // namespace

// What each thread keeps of one of its devices: the finder that reached it
// (it withdraws a network connection it asked for when it goes) and the job
// that holds it open.
struct TLinkMonitor::TWatched {
    // The device's place in FSerials and FReadings, which differs from its place in the worker's
    // share.
    std::size_t Index = 0;
    std::uint32_t Serial = 0;
    // Declared before the job, so that implicit destruction takes the job first, the same order as
    // in Drop.
    std::unique_ptr<TTargetFinder> Finder;
    std::unique_ptr<TJob> Job;
    // The product and host outlive Drop, so a device that goes down keeps the labels it had while
    // it was up.
    QString Product;
    QString Host;

    // Closes the device and lets the finder withdraw a connection it asked
    // for: the next reading looks for the device anew.
    void Drop() {
        // The job goes first: it must close the device before the finder withdraws the connection
        // the job may be using.
        Job.reset();
        Finder.reset();
    }
};

// Uses at most one thread per device and at least one in all: 8 threads for 3 devices become 3,
// and 0 becomes 1. The inner max keeps the upper bound from falling below the lower one when there
// are no devices. The initialisers read FSerials, not the moved-from parameter, so the class must
// declare FSerials before the members that use its size.
TLinkMonitor::TLinkMonitor(std::vector<std::uint32_t> serials, const TPasswords& passwords,
                           bool anyDevice, int threads, std::uint64_t intervalMs)
    : FSerials(std::move(serials)), FPasswords(passwords), FAnyDevice(anyDevice),
      FThreads(std::clamp(threads, 1, std::max(1, int(FSerials.size())))), FIntervalMs(intervalMs),
      FReadings(FSerials.size()), FRead(FSerials.size(), false) {
    // Gives every device a reading that is down with a reason, so a request that comes before the
    // first round still lists them all.
    for (std::size_t i = 0; i < FSerials.size(); ++i) {
        FReadings[i].Serial = FSerials[i];
        FReadings[i].Reason = QStringLiteral("not read yet");
    }
}

TLinkMonitor::~TLinkMonitor() {
    {
        // The flag is set under the mutex so that a worker about to wait cannot miss the wake-up.
        // The lock is released before the joins, because the workers need it to see the flag.
        const std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FWake.notify_all();
    for (std::thread& worker : FWorkers)
        worker.join();
}

void TLinkMonitor::Start() {
    std::vector<std::vector<std::size_t>> shares(static_cast<std::size_t>(FThreads));
    // Deals the devices out in turn: five on two threads give 0, 2, 4 and 1, 3. Each index lands
    // in one share, so no two threads work on the same device. Start must be called only once, or
    // a second set of workers would take the same devices.
    for (std::size_t i = 0; i < FSerials.size(); ++i)
        shares[i % shares.size()].push_back(i);
    for (std::vector<std::size_t>& share : shares)
        FWorkers.emplace_back([this, share = std::move(share)] { Work(share); });
}

std::vector<TDeviceMetrics> TLinkMonitor::Readings() const {
    // Copies the readings under the lock, so that the caller formats them without holding up the
    // workers.
    const std::lock_guard lock(FMutex);
    return FReadings;
}

void TLinkMonitor::Publish(std::size_t index, const TDeviceMetrics& reading) {
    const std::lock_guard lock(FMutex);
    FReadings[index] = reading;
    FRead[index] = true;
}

// Fills in a reading that is down first, so that every early return has the labels known so far
// and needs only a reason. An open device goes straight to the live reading; one without a job is
// found and connected first.
TDeviceMetrics TLinkMonitor::Read(TWatched& watched) {
    TDeviceMetrics down;
    down.Serial = watched.Serial;
    down.Product = watched.Product;
    down.Host = watched.Host;
    if (!watched.Job) {
        watched.Finder = std::make_unique<TTargetFinder>(FAnyDevice);
        // Find returns a target for every serial number, so front() exists. The product is taken
        // before the problem is looked at, so a refused device is still named.
        const TTarget target = watched.Finder->Find({watched.Serial}).front();
        if (target.Device)
            watched.Product = down.Product = ProductName(target.Device->EanLow);
        else if (target.Record)
            watched.Product = down.Product = ProductName(target.Record->EanLow());
        if (!target.Problem.isEmpty()) {
            watched.Drop();
            down.Reason = target.Outcome();
            return down;
        }
        watched.Job =
            std::make_unique<TJob>(target, FPasswords.For(watched.Serial), TJobAnswers{}, nullptr);
        if (!watched.Job->Connect()) {
            // Copied before Drop, which destroys the job that holds the result.
            down.Reason = watched.Job->Result().Summary;
            watched.Drop();
            return down;
        }
        watched.Host = down.Host = watched.Job->Service().SessionHostName();
        // As on the window's Status page: the library's connection test
        // runs while the device is watched, and gives the round trips.
        watched.Job->Service().EstablishConnection();
    }
    TDeviceService& service = watched.Job->Service();
    // A failed reading also closes the device, so the next round finds and connects it from the
    // start instead of retrying on the same session.
    if (!service.ReadLive() || service.LastItemFailed()) {
        down.Reason = QStringLiteral("its link could not be read");
        watched.Drop();
        return down;
    }
    return MetricsFromLive(watched.Serial, service.Device(), watched.Host, service.LiveInfo());
}

void TLinkMonitor::Work(std::vector<std::size_t> devices) {
    // Local to the worker: when Work returns, its devices are closed on the thread that opened
    // them.
    std::vector<TWatched> watched(devices.size());
    for (std::size_t i = 0; i < devices.size(); ++i) {
        watched[i].Index = devices[i];
        watched[i].Serial = FSerials[devices[i]];
    }
    for (;;) {
        // The interval counts from the start of the round, not its end. With 5000 ms and a round
        // that took 1200, the wait is 3800; a round longer than the interval is followed by the
        // next at once.
        const auto round = std::chrono::steady_clock::now();
        for (TWatched& device : watched) {
            {
                // Checked before each device, so a stop waits for at most the reading in progress
                // on each worker. The lock is not held during Read, which may take long.
                const std::lock_guard lock(FMutex);
                if (FStopping)
                    return;
            }
            Publish(device.Index, Read(device));
        }
        // The wait returns true only when stopping; a timeout returns false and begins the next
        // round, and a spurious wake-up goes back to waiting.
        std::unique_lock lock(FMutex);
        if (FWake.wait_until(lock, round + std::chrono::milliseconds(FIntervalMs),
                             [this] { return FStopping; }))
            return;
    }
}

namespace {

// The write end of the pipe through which a stop signal reaches the event
// loop; a signal handler may only write.
int StopPipe = -1;

// write is among the few calls allowed in a signal handler. Its result can be ignored: if the pipe
// is full, bytes are already waiting to wake the loop.
extern "C" void OnStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(StopPipe, &byte, 1);
}

} // namespace

bool ServeLinkMetrics(const TMonitorRequest& request, const TPasswords& passwords,
                      const std::function<void(const QString&)>& tell, QString& problem) {
    int pipeEnds[2] = {-1, -1};
    // Non-blocking, so that the signal handler can never hang on a full pipe.
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        problem = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Made before restoreSignals and therefore run after it: the handler is uninstalled before the
    // descriptor it writes to is closed.
    const auto closePipe = qScopeGuard([&] {
        StopPipe = -1;
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
    });

    TLinkMonitor monitor(request.Serials, passwords, request.AnyDevice, request.Threads,
                         request.IntervalMs);
    // The callback refers to the monitor, so the server is declared after it and destroyed before
    // it.
    TMetricsServer server([&] { return MetricsText(monitor.Readings()); });
    // Listening comes before the handlers and threads, so a failure here leaves only the pipe to
    // close. The server's own reason arrives in problem and is wrapped into the longer message.
    if (!server.Listen(request.Address, request.Port, problem)) {
        problem = QStringLiteral("cannot listen on %1 port %2: %3")
                      .arg(request.Address.toString())
                      .arg(request.Port)
                      .arg(problem);
        return false;
    }

    // The signals stop the event loop instead of ending the program, so that
    // every device is closed and every connection asked for is withdrawn.
    StopPipe = pipeEnds[1];
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction previous[std::size(StopSignals)]{};
    for (std::size_t i = 0; i < std::size(StopSignals); ++i)
        sigaction(StopSignals[i], &action, &previous[i]);
    const auto restoreSignals = qScopeGuard([&] {
        for (std::size_t i = 0; i < std::size(StopSignals); ++i)
            sigaction(StopSignals[i], &previous[i], nullptr);
    });

    QEventLoop loop;
    // A signal that comes before exec is not lost: its byte stays in the pipe, and the notifier
    // fires once the loop runs.
    QSocketNotifier stop(pipeEnds[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &loop, &QEventLoop::quit);

    // An IPv6 address needs brackets in a URL, or its colons would run into the port's.
    const QString host = request.Address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(request.Address.toString())
                             : request.Address.toString();
    tell(QStringLiteral("serving the link of %1 device(s) on http://%2:%3/metrics; Ctrl+C ends")
             .arg(request.Serials.size())
             .arg(host)
             .arg(server.Port()));
    monitor.Start();
    loop.exec();
    // On return the previous signal handling comes back first, then the server goes, and the
    // monitor's destructor waits for its workers to close their devices.
    return true;
}
