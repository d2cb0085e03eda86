#pragma once

// Configuration documents for tests of the simulated devices, written the way
// the program writes them; each field is one setting of the document.

#include <QByteArray>
#include <QString>

struct TConfigBuilder {
    QString Family = QStringLiteral("corvane");
    QString AccessLevel = QStringLiteral("PUBLIC");
    QString AccessPassword;
    bool Protected = false;
    QString ProtectionPassword;
    QString Ssid = QStringLiteral("NorvelLab");
    QString Mode = QStringLiteral("INFRASTRUCTURE");
    QString Channel = QStringLiteral("6");
    QString SearchAll = QStringLiteral("YES");
    QString DeviceName = QStringLiteral("Test Device");
    QString HostName = QStringLiteral("test-device");
    QString AddressType = QStringLiteral("DHCP");
    QString Address = QStringLiteral("0.0.0.0");
    QString Netmask = QStringLiteral("0.0.0.0");
    QString Gateway = QStringLiteral("0.0.0.0");
    QString Port = QStringLiteral("11416");
    QString Mtu = QStringLiteral("1492");
    QString Encryption = QStringLiteral("WPA2");
    QString GroupCipher = QStringLiteral("AES");
    QString PairwiseCipher = QStringLiteral("AES");
    QString Passphrase = QStringLiteral("norvel-lab-2024");
    QString WpaKey;
    QString Authentication = QStringLiteral("OPEN");
    QString ActiveKey = QStringLiteral("1");
    QString WepKeys[4];
    QString Region = QStringLiteral("EUROPE_ETSI");
    QString Version = QStringLiteral("4.3");

    // The document in ISO-8859-1.
    QByteArray Document() const;
};
