#pragma once

// A main-window test case against the simulated devices: a fresh world (every
// time zero) with the device libraries loaded anew, an empty discovery
// snapshot, message boxes answered by the test and pauses that cost nothing.

#include "app/main_form.h"
#include "app/test_snapshot.h"
#include "core/message_box.h"
#include "devsim/devsim_calls.h"
#include "devsim/devsim_home.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/window_message.h"

#include <QCoreApplication>

#include <memory>

struct TDevsimCase {
    std::unique_ptr<TDevsimHome> Home;
    std::unique_ptr<MessageBox::TTestScope> Boxes;
    Platform::TInstantPauseClock Clock;

    bool Start() {
        Home = StartDevsimCase();
        TestSnapshot() = TDeviceSnapshot{};
        Boxes = std::make_unique<MessageBox::TTestScope>();
        Platform::SetClock(&Clock);
        return Home != nullptr;
    }
    void Stop() {
        Boxes.reset();
        Platform::SetClock(nullptr);
        Platform::SetTraceEnabled(false);
        Home.reset();
    }
};

// "-usechannel=" with the channel of a simulated device.
inline QString UseChannel(std::uint32_t serial, bool remote = false) {
    return QStringLiteral("-usechannel=%1").arg(DevsimChannel(serial, remote));
}

// A main window started the way the program starts it: showing it posts the
// deferred start, which runs the connect sequence here.
inline std::unique_ptr<TMainForm> StartMainForm(const QStringList& arguments) {
    auto form = std::make_unique<TMainForm>(arguments, TestSnapshot());
    form->show();
    QCoreApplication::sendPostedEvents(form.get(), Platform::TWindowMessageEvent::EventType());
    return form;
}
