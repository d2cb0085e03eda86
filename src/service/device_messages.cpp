/*
 * Turns failures to reach a device into message boxes with a single Ok button: each function fills
 * a fixed text with the caller's values and hands it to MessageBox::Show with the caller's owner.
 */
#include "device_messages.h"

#include "core/message_box.h"

QString StatusCodeText(std::int32_t status) {
    // The cast makes a negative status print as its 32-bit pattern: -1 gives "ffffffff", 10 gives
    // "0000000a".
    return QString::asprintf("%8.8x", static_cast<unsigned>(status));
}

void ShowConnectFailure(QObject* owner, std::int32_t status) {
    MessageBox::Show(MessageBox::Kind::Plain,
                     QStringLiteral("Failed to connect to Norvel Remote Interface.\rError code "
                                    "%1\rMake sure it is connected.")
                         .arg(StatusCodeText(status)),
                     MessageBox::Buttons::Ok, owner);
}

void ShowOtherDevice(QObject* owner, std::int32_t channel, std::uint32_t chosen,
                     std::uint32_t reached, const QString& leftAlone) {
    // A reached serial of 0 means the device did not tell its own. Each arg() fills the lowest
    // marker left, so the calls keep this order; leftAlone goes last, so a "%1" inside it stays as
    // it is.
    const QString text =
        reached != 0
            ? QStringLiteral("The device on channel %1 is the one with S/N %2, not the chosen one "
                             "with S/N %3. %4")
                  .arg(channel)
                  .arg(reached)
                  .arg(chosen)
                  .arg(leftAlone)
            : QStringLiteral("The device on channel %1 could not confirm that it is the chosen one "
                             "with S/N %2. %3")
                  .arg(channel)
                  .arg(chosen)
                  .arg(leftAlone);
    MessageBox::Show(MessageBox::Kind::Error, text, MessageBox::Buttons::Ok, owner);
}
