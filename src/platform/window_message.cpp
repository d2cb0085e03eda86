#include "window_message.h"

#include <QCoreApplication>

#include <mutex>

namespace Platform {
namespace {

std::mutex& MainWindowMutex() {
    static std::mutex mutex;
    return mutex;
}

QObject*& MainWindowObject() {
    static QObject* window = nullptr;
    return window;
}

} // namespace

TWindowMessageEvent::TWindowMessageEvent(quint32 message)
    : QEvent(EventType()), FMessage(message) {}

QEvent::Type TWindowMessageEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostWindowMessage(QObject* target, quint32 message) {
    if (target)
        QCoreApplication::postEvent(target, new TWindowMessageEvent(message));
}

void SetMainWindow(QObject* window) {
    std::lock_guard lock(MainWindowMutex());
    MainWindowObject() = window;
}

bool PostToMainWindow(quint32 message) {
    // The lock keeps the window from being cleared (and destroyed) between the
    // test and the post; postEvent() itself is thread-safe.
    std::lock_guard lock(MainWindowMutex());
    if (!MainWindowObject())
        return false;
    PostWindowMessage(MainWindowObject(), message);
    return true;
}

} // namespace Platform
