#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

// Texts cross to and from the device libraries as zero-terminated 8-bit
// strings in ISO-8859-1, the encoding the configuration document declares, so
// a name such as "Café-Ø" reaches the device byte for byte as the document
// carries it. Inside the program texts are QStrings.

// Whether every character of a text reaches the library as it stands. A
// character outside ISO-8859-1 would arrive as a stand-in: a key derived from
// such a passphrase or SSID would belong to another one.
inline bool IsDeviceText(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// The 8-bit form of a text; characters outside ISO-8859-1 become '?'.
inline QByteArray ToDeviceText(const QString& text) {
    return text.toLatin1();
}

// A library's text: the bytes up to the first zero, never more than size.
inline QString FromDeviceText(const char* buffer, std::size_t size) {
    std::size_t length = 0;
    while (length < size && buffer[length] != '\0')
        ++length;
    return QString::fromLatin1(buffer, static_cast<qsizetype>(length));
}
