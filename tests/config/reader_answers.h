#pragma once

#include "config/nvrlibxml.h"

#include <QStringList>

// Every answer of a reader, as text, in a fixed order: the texts, the codes,
// the flags, then the five WEP keys and the WPA key for the document's SSID.
inline QStringList ReaderAnswers(const TrevAviXML& reader) {
    const auto flag = [](bool value) {
        return value ? QStringLiteral("true") : QStringLiteral("false");
    };
    QStringList answers = {
        reader.GetSsid(),
        reader.GetDeviceName(),
        reader.GetProfileName(),
        reader.GetHostName(),
        reader.GetDeviceIpAddr(),
        reader.GetDeviceNetmask(),
        reader.GetDeviceGateway(),
        reader.GetPort(),
        reader.GetMtu(),
        reader.GetAccessPassword(),
        reader.GetTrafficEncryptionType(),
        reader.GetTrafficEncryptionKey(),
        QString::number(reader.GetEncryptionMode()),
        QString::number(reader.GetGroupEncryption()),
        QString::number(reader.GetPairwiseEncryption()),
        QString::number(reader.GetOperationMode()),
        QString::number(reader.GetAddressType()),
        QString::number(reader.GetAccessLevel()),
        QString::number(reader.GetRegulatoryDomain()),
        QString::number(reader.GetChannel()),
        QString::number(reader.GetActiveKey()),
        QString::number(reader.GetAuthenticationType()),
        flag(reader.GetSearchAllChannels()),
        flag(reader.GetWebserverEnabled()),
        flag(reader.GetChangeLogSettings()),
        flag(reader.GetUserDataDownload()),
        flag(reader.GetDebugCommands()),
    };
    for (int index = 0; index <= 4; ++index)
        answers << reader.GetWepKey(index);
    answers << reader.GetWpaKey(reader.GetSsid());
    return answers;
}

// The answers for an empty document: every item absent.
inline QStringList AbsentAnswers() {
    QStringList answers;
    for (int i = 0; i < 12; ++i)
        answers << QString(); // texts
    // Encryption mode "OPEN"; other codes -1; active key and authentication 0.
    answers << QStringLiteral("0") << QStringLiteral("-1") << QStringLiteral("-1")
            << QStringLiteral("-1") << QStringLiteral("-1") << QStringLiteral("-1")
            << QStringLiteral("-1") << QStringLiteral("-1") << QStringLiteral("0")
            << QStringLiteral("0");
    // Search all channels; the four web server flags off.
    answers << QStringLiteral("true") << QStringLiteral("false") << QStringLiteral("false")
            << QStringLiteral("false") << QStringLiteral("false");
    for (int i = 0; i < 6; ++i)
        answers << QString(); // keys
    return answers;
}
