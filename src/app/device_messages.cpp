/*
 * Turns a device status into fixed-width hexadecimal text and puts it into the connection failure
 * message.
 */
#include "device_messages.h"

#include "core/message_box.h"

#include <QWidget>

QString StatusCodeText(std::int32_t status) {
    // The cast prints negative codes as their bit pattern: -1 becomes "ffffffff", and 26 becomes
    // "0000001a".
    return QString::asprintf("%8.8x", static_cast<unsigned>(status));
}

void ShowConnectFailure(QWidget* parent, std::int32_t status) {
    MessageBox::Show(MessageBox::Kind::Plain,
                     QStringLiteral("Failed to connect to Norvel Remote Interface.\rError code "
                                    "%1\rMake sure it is connected.")
                         .arg(StatusCodeText(status)),
                     MessageBox::Buttons::Ok, parent);
}
