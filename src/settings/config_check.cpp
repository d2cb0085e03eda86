#include "config_check.h"

#include "config/config_document.h"
#include "device/velm.h"
#include "settings/config_writer.h"
#include "settings/editor_settings.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace CD = ConfigDocument;

namespace {

// The frame around the rule messages; the caller shows the whole list as one
// HTML document.
const QString Heading =
    QStringLiteral("<br><b><font color=#ff0000>Configuration has ERRORS.</font></b><br><br>");
const QString ListStart = QStringLiteral("<ul>");
const QString ListEnd = QStringLiteral("</ul>");
const QString Closing =
    QStringLiteral("<br><br><hr><b>Correct the above problems and then try again.</b>");

const QString SsidMessage =
    QStringLiteral("<li>The SSID appears to be incorrect (Configuration Tab).</li>");
const QString StaticIpMessage =
    QStringLiteral("<li>The Static IP number appears to be incorrect (Network Tab).</li>");
const QString StaticNetmaskMessage =
    QStringLiteral("<li>The Static netmask appears to be incorrect (Network Tab).</li>");
const QString PortEmptyMessage =
    QStringLiteral("<li>The TCP/IP port number is empty (Network Tab).</li>");
const QString PortInvalidMessage =
    QStringLiteral("<li>The TCP/IP port number is not valid (Network Tab).</li>");
const QString WepCharactersMessage =
    QStringLiteral("<li>One or more of the WEP keys are empty or contains illegal characters "
                   "(Security Tab).</li>");
// "don\u00B4t" with the acute accent, not an apostrophe, as the users know the
// message; the two WPA length messages keep their blank before "</li>".
const QString Wep128LengthMessage =
    QStringLiteral("<li>You have selected WEP128 security but one or more of your WEP keys "
                   "don\u00B4t have the right length (Security Tab). Length of all four WEP Keys "
                   "should be 26.</li>");
const QString Wep64LengthMessage =
    QStringLiteral("<li>You have selected WEP64 security but one or more of your WEP keys "
                   "don\u00B4t have the right length (Security Tab). Length of all four WEP Keys "
                   "should be 10.</li>");
const QString WpaLengthMessage =
    QStringLiteral("<li>The WPA-PSK (TKIP) key has the wrong length (Security Tab). </li>");
const QString WpaCharactersMessage = QStringLiteral(
    "<li>The WPA-PSK (TKIP) key is empty or has illegal characters (Security Tab).</li>");
const QString Wpa2LengthMessage =
    QStringLiteral("<li>The WPA2-PSK (AES) key has the wrong length (Security Tab). </li>");
const QString Wpa2CharactersMessage = QStringLiteral(
    "<li>The WPA2-PSK (AES) key is empty or has illegal characters (Security Tab).</li>");

// A text of the settings as the document carries it, with the name and the
// page that the messages give it.
struct TWrittenText {
    const char* Name;
    const char* Tab;
    QString Value;
};

// The free texts that go into the document as they stand; the port, the
// addresses and the keys have rules of their own.
std::vector<TWrittenText> WrittenTexts(const TEditorSettings& s) {
    std::vector<TWrittenText> texts = {
        {"SSID", "Configuration", s.Ssid},
        {"device name", "Network", s.DeviceName},
        {"host name", "Network", s.HostName},
        {"MTU", "Network", s.MtuText},
        {"connection password", "Accessibility", s.ConnectionPassword.left(CD::MaxPasswordLength)},
    };
    if (s.EncryptTraffic)
        texts.push_back({"CAN encryption password", "Accessibility", s.CanEncryptionPassword});
    if (!s.KeyPlaceholder && s.EncryptionMode != CD::EncryptionMode::Open)
        texts.push_back({"passphrase", "Security", s.PendingPassphrase});
    return texts;
}

QString UncarriedTextMessage(const TWrittenText& text) {
    return QStringLiteral("<li>The %1 contains characters that cannot be stored in the device "
                          "(%2 Tab).</li>")
        .arg(QLatin1String(text.Name), QLatin1String(text.Tab));
}

bool IsHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

// A port text counts as a number when it is an optional sign followed by
// decimal digits and fits a signed 32-bit integer. Blanks, hexadecimal
// notations and digits of other scripts do not: the text goes into the
// document as typed, and the device would have to read it.
std::optional<std::int32_t> ReadInteger(const QString& text) {
    qsizetype position = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-'))) {
        negative = text[0] == QLatin1Char('-');
        position = 1;
    }
    if (position == text.size())
        return std::nullopt;
    // Collected as a negative number, whose range holds the most negative
    // 32-bit value as well.
    std::int64_t value = 0;
    for (; position < text.size(); ++position) {
        const char16_t c = text[position].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 - (c - u'0');
        if (value < std::numeric_limits<std::int32_t>::min())
            return std::nullopt;
    }
    if (!negative) {
        value = -value;
        if (value > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
    }
    return std::int32_t(value);
}

bool IsUsableAddress(std::uint32_t value) {
    return value != 0 && value != 0xFFFFFFFFu;
}

// An empty key passes the length rules: the document then gets no key for it.
bool WrongLength(const QString& key, int digits) {
    return !key.isEmpty() && key.size() != digits;
}

} // namespace

bool IsValidText(const QString& text, int options) {
    if ((options & TextOption::NotEmpty) && text.isEmpty())
        return false;
    if (options & TextOption::HexOnly) {
        for (const QChar c : text) {
            if (!IsHexDigit(c))
                return false;
        }
    }
    return true;
}

bool CheckConfig(const TEditorSettings& settings, QStringList& messages) {
    messages.clear();
    messages << Heading << ListStart;
    bool valid = true;
    const auto fail = [&](const QString& message) {
        messages << message;
        valid = false;
    };

    // The Ethernet family has no SSID; its edit is disabled then.
    if (settings.SsidEnabled && !IsValidText(settings.Ssid, TextOption::NotEmpty))
        fail(SsidMessage);

    if (settings.StaticAddress) {
        if (!IsUsableAddress(settings.IpValue))
            fail(StaticIpMessage);
        if (!IsUsableAddress(settings.NetmaskValue))
            fail(StaticNetmaskMessage);
    }

    // No range is checked: the device library verifies the document later.
    if (settings.PortText.isEmpty()) {
        fail(PortEmptyMessage);
    } else {
        const std::optional<std::int32_t> port = ReadInteger(settings.PortText);
        if (!port || *port == -1)
            fail(PortInvalidMessage);
    }

    // A placeholder stands for keys that the device keeps; they are not
    // written, so there is nothing to check.
    if (!settings.KeyPlaceholder) {
        const auto& keys = settings.Keys;
        const int mode = settings.EncryptionMode;
        switch (mode) {
        case CD::EncryptionMode::Wep64:
        case CD::EncryptionMode::Wep128: {
            const bool wep128 = mode == CD::EncryptionMode::Wep128;
            const int digits = wep128 ? CD::Wep128KeyDigits : CD::Wep64KeyDigits;
            bool badCharacters = false;
            bool badLength = false;
            for (int index = 0; index < CD::WepKeyCount; ++index) {
                const QString& key = keys[size_t(index)];
                badCharacters = badCharacters || !IsValidText(key, TextOption::HexOnly);
                badLength = badLength || WrongLength(key, digits);
            }
            if (badCharacters)
                fail(WepCharactersMessage);
            if (badLength)
                fail(wep128 ? Wep128LengthMessage : Wep64LengthMessage);
            break;
        }
        case CD::EncryptionMode::Wpa:
            if (WrongLength(keys[4], CD::WpaKeyDigits))
                fail(WpaLengthMessage);
            if (!IsValidText(keys[4], TextOption::HexOnly))
                fail(WpaCharactersMessage);
            break;
        case CD::EncryptionMode::Wpa2:
            if (WrongLength(keys[5], CD::WpaKeyDigits))
                fail(Wpa2LengthMessage);
            if (!IsValidText(keys[5], TextOption::HexOnly))
                fail(Wpa2CharactersMessage);
            break;
        default:
            break;
        }
    }

    // A value that no document can carry would leave nothing to write.
    for (const TWrittenText& text : WrittenTexts(settings)) {
        if (!CD::IsDocumentText(text.Value))
            fail(UncarriedTextMessage(text));
    }

    messages << ListEnd << Closing;
    return valid;
}

bool CheckDocumentSize(const TEditorSettings& settings, qsizetype documentBytes,
                       QStringList& messages) {
    messages.clear();
    messages << Heading << ListStart;
    const bool valid = documentBytes <= CD::MaxReadBytes;
    if (!valid) {
        // The longest text is the one worth shortening.
        const std::vector<TWrittenText> texts = WrittenTexts(settings);
        const auto longest = std::max_element(texts.begin(), texts.end(),
                                              [](const TWrittenText& a, const TWrittenText& b) {
                                                  return a.Value.size() < b.Value.size();
                                              });
        messages << QStringLiteral("<li>The settings make a configuration of %1 bytes, more than "
                                   "the %2 that the device can read back. Shorten the %3 (%4 "
                                   "Tab).</li>")
                        .arg(documentBytes)
                        .arg(CD::MaxReadBytes)
                        .arg(QLatin1String(longest->Name), QLatin1String(longest->Tab));
    }
    messages << ListEnd << Closing;
    return valid;
}

QByteArray BuildCheckedDocument(const TEditorSettings& settings, TVelm& device,
                                QStringList& problems) {
    if (CheckConfig(settings, problems)) {
        // Built for a copy of the record: a document the device could not
        // read back is refused like any other problem, and leaves the device
        // password as it was.
        TVelm written = device;
        QByteArray text = WriteConfigDocument(settings, written);
        if (CheckDocumentSize(settings, text.size(), problems)) {
            device = written;
            problems.clear();
            return text;
        }
    }
    return QByteArray();
}
