/*
 * Words the connection failure box, passing the status through StatusCodeText.
 */
#include "device_messages.h"

#include "core/message_box.h"

QString StatusCodeText(std::int32_t status) {
    // The cast turns a negative status into its bit pattern: -1 gives ffffffff, 258 gives
    // 00000102.
    return QString::asprintf("%8.8x", static_cast<unsigned>(status));
}

void ShowConnectFailure(QObject* owner, std::int32_t status) {
    MessageBox::Show(MessageBox::Kind::Plain,
                     QStringLiteral("Failed to connect to Norvel Remote Interface.\rError code "
                                    "%1\rMake sure it is connected.")
                         .arg(StatusCodeText(status)),
                     MessageBox::Buttons::Ok, owner);
}
