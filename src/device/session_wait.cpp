/*
 * Waits for a session's work by polling it between rounds of Qt event processing, and gives the
 * session up once the limit has passed.
 */
#include "session_wait.h"

#include "device/velm_flash.h"
#include "platform/clock.h"

#include <QCoreApplication>

std::int32_t WaitForSessionStatus(TVelmFlash& session, std::uint64_t limitMs) {
    return WaitForSession(session, limitMs) ? session.LastStatus() : SessionWaitTimedOut;
}

bool WaitForSession(TVelmFlash& session, std::uint64_t limitMs) {
    const std::uint64_t start = Platform::Clock().TickCount();
    for (;;) {
        QCoreApplication::processEvents();
        // Tested before the clock, so an item that finishes in the last round still counts as
        // done.
        if (!session.IsBusy())
            return true;
        if (Platform::Clock().TickCount() - start > limitMs) {
            session.Abandon();
            return false;
        }
    }
}
