#pragma once

// Stands in for the main window: keeps the window messages posted to it.

#include "platform/window_message.h"

#include <QList>
#include <QObject>

class TMessageCounter : public QObject {
public:
    QList<quint32> Messages;

protected:
    void customEvent(QEvent* event) override {
        if (event->type() == Platform::TWindowMessageEvent::EventType())
            Messages.append(static_cast<Platform::TWindowMessageEvent*>(event)->Message());
    }
};
