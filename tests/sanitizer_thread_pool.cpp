// Linked into every test of the AddressSanitizer build.
//
// Qt fills large areas on the threads of its global pool, and those threads
// wait for more work until the application object goes, when they all end at
// once, just before the process exits. LeakSanitizer's check at exit then now
// and then reports the thread data of one of them (allocated by QThread's
// constructor) as leaked. In these tests a pool thread ends as soon as it has
// no work, long before the exit.

#include <QThreadPool>

namespace {

const bool PoolThreadsEndWhenIdle = [] {
    QThreadPool::globalInstance()->setExpiryTimeout(0);
    return true;
}();

} // namespace
