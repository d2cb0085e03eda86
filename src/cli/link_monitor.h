#pragma once

// norvelctl's monitor: keeps each named device open as the window's live
// status does and reads its link at every interval, for the metrics that
// the monitor serves. A device that cannot be opened (another program of the
// user has it, it is gone, its password is refused) is down with the reason,
// and asked for again at the next interval.

#include "cli/fleet.h"
#include "cli/link_metrics.h"

#include <QHostAddress>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TLinkMonitor {
public:
    // The devices by serial, in the order they are reported; their
    // passwords; how many are worked on at a time (each thread keeps its
    // share open).
    TLinkMonitor(std::vector<std::uint32_t> serials, const TPasswords& passwords, bool anyDevice,
                 int threads, std::uint64_t intervalMs);
    // Stops the readings and closes every device.
    ~TLinkMonitor();
    TLinkMonitor(const TLinkMonitor&) = delete;
    TLinkMonitor& operator=(const TLinkMonitor&) = delete;

    void Start();
    // The last reading of every device (down, "not read yet", until its
    // first reading).
    std::vector<TDeviceMetrics> Readings() const;

private:
    struct TWatched;
    void Work(std::vector<std::size_t> devices);
    // Opens the device when it is not open, reads its link; the reading.
    TDeviceMetrics Read(TWatched& watched);
    void Publish(std::size_t index, const TDeviceMetrics& reading);

    std::vector<std::uint32_t> FSerials;
    const TPasswords& FPasswords;
    bool FAnyDevice;
    int FThreads;
    std::uint64_t FIntervalMs;

    mutable std::mutex FMutex;
    std::condition_variable FWake;
    bool FStopping = false;
    std::vector<TDeviceMetrics> FReadings;
    std::vector<bool> FRead;
    std::vector<std::thread> FWorkers;
};

// What the monitor serves and how often it reads.
struct TMonitorRequest {
    QHostAddress Address{QHostAddress::LocalHost};
    quint16 Port = 9876;
    std::uint64_t IntervalMs = 5000;
    std::vector<std::uint32_t> Serials;
    int Threads = 4;
    bool AnyDevice = false;
};

// Serves /metrics until SIGINT, SIGTERM or SIGHUP, then closes every device
// and withdraws the connections it asked for. Runs the calling thread's
// event loop; `tell` hears where it listens. False with the problem when it
// cannot listen or start.
bool ServeLinkMetrics(const TMonitorRequest& request, const TPasswords& passwords,
                      const std::function<void(const QString&)>& tell, QString& problem);
