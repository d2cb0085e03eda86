#pragma once

#include <QEvent>
#include <QObject>

namespace Platform {

// Application-range window messages, delivered as posted Qt events.
class TWindowMessageEvent : public QEvent {
public:
    explicit TWindowMessageEvent(quint32 message);

    static QEvent::Type EventType();
    quint32 Message() const { return FMessage; }

private:
    quint32 FMessage;
};

// Posts a message to a window; callable from any thread.
void PostWindowMessage(QObject* target, quint32 message);

// The application's main window, the target of messages that other threads
// and other processes post. Cleared by the window when it goes away; a message
// posted while there is none is dropped.
void SetMainWindow(QObject* window);
bool PostToMainWindow(quint32 message);

} // namespace Platform
