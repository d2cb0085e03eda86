#include "config_writer.h"

#include "config/config_document.h"
#include "config/nvrlibxml.h"
#include "core/debug_trace.h"
#include "core/exceptions.h"
#include "core/message_box.h"
#include "device/products.h"
#include "device/velm.h"
#include "settings/editor_settings.h"

#include <algorithm>
#include <libxml/parser.h>
#include <libxml/xmlwriter.h>
#include <span>

namespace CD = ConfigDocument;
namespace Element = ConfigDocument::Element;
namespace Attribute = ConfigDocument::Attribute;

namespace {

const xmlChar* XmlText(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

const xmlChar* XmlText(const QByteArray& text) {
    return reinterpret_cast<const xmlChar*>(text.constData());
}

// libxml2 would pass a value the document cannot carry through as it is,
// leaving a document that no parser reads.
bool IsXmlText(const QString& text) {
    return CD::IsDocumentText(text);
}

// A value as a failure trace shows it: secrets masked, an empty one left
// empty so the trace still tells that there was none.
QByteArray TracedValue(const char* name, const QByteArray& utf8) {
    if (IsSecretAttribute(name) && !utf8.isEmpty())
        return QByteArray(MaskedSecret.data(), qsizetype(MaskedSecret.size()));
    return utf8;
}

QString Latin(const char* text) {
    return QString::fromLatin1(text);
}

QString YesNo(bool value) {
    return Latin(value ? CD::Yes : CD::No);
}

int AccessLevelCode(int level) {
    if (level == CD::AccessLevel::Public || level == CD::AccessLevel::Protected)
        return level;
    return CD::AccessLevel::Private;
}

// Keys or a passphrase for the open WPA_WPA2 or WEP64_WEP128 element. With a
// placeholder in the key edits the device keeps the keys it has, so neither
// is written.
void WriteKeyMaterial(TConfigXmlWriter& xml, const TEditorSettings& settings, int mode) {
    if (settings.KeyPlaceholder)
        return;
    if (!settings.PendingPassphrase.isEmpty()) {
        xml.WriteXmlAttribute(Attribute::Passphrase, settings.PendingPassphrase);
        return;
    }
    const auto& keys = settings.Keys;
    if (CD::EncryptionMode::IsWpa(mode)) {
        const QString& key = mode == CD::EncryptionMode::Wpa ? keys[4] : keys[5];
        if (!key.isEmpty())
            xml.WriteXmlAttribute(Attribute::Key, key);
        return;
    }
    // The WEP keys go all four or not at all; an empty one stays empty.
    const auto wepKeys = std::span(keys).first(CD::WepKeyCount);
    if (std::all_of(wepKeys.begin(), wepKeys.end(),
                    [](const QString& key) { return key.isEmpty(); }))
        return;
    static constexpr const char* Names[] = {Attribute::Key1, Attribute::Key2, Attribute::Key3,
                                            Attribute::Key4};
    for (int index = 0; index < CD::WepKeyCount; ++index)
        xml.WriteXmlAttribute(Names[index], wepKeys[size_t(index)]);
}

void WriteNetworkSecurity(TConfigXmlWriter& xml, const TEditorSettings& settings) {
    const int mode = settings.EncryptionMode;
    xml.StartXmlElement(Element::NetworkSecurity);
    xml.WriteXmlAttribute(Attribute::EncryptionMode, TrevAviXML::EncryptionModeText(mode));
    if (CD::EncryptionMode::IsWpa(mode)) {
        xml.StartXmlElement(Element::WpaWpa2);
        xml.WriteXmlAttribute(Attribute::GroupEncryption,
                              TrevAviXML::CipherText(settings.GroupCipher));
        xml.WriteXmlAttribute(Attribute::PairwiseEncryption,
                              TrevAviXML::CipherText(settings.PairwiseCipher));
        WriteKeyMaterial(xml, settings, mode);
        xml.EndXmlElement();
    } else if (CD::EncryptionMode::IsWep(mode)) {
        xml.StartXmlElement(Element::Wep64Wep128);
        xml.WriteXmlAttribute(Attribute::AuthenticationType,
                              TrevAviXML::AuthenticationTypeText(
                                  settings.Authentication == CD::Authentication::SharedKey
                                      ? CD::Authentication::SharedKey
                                      : CD::Authentication::Open));
        xml.WriteXmlAttribute(Attribute::ActiveKey, QString::number(settings.ActiveKey));
        WriteKeyMaterial(xml, settings, mode);
        xml.EndXmlElement();
    }
    xml.EndXmlElement();
}

} // namespace

TConfigXmlWriter::TConfigXmlWriter() {
    xmlInitParser();
    FBuffer = xmlBufferCreate();
    if (FBuffer)
        FWriter = xmlNewTextWriterMemory(FBuffer, 0);
}

TConfigXmlWriter::~TConfigXmlWriter() {
    // The writer flushes into the buffer when it is freed, so it goes first.
    if (FWriter)
        xmlFreeTextWriter(FWriter);
    if (FBuffer)
        xmlBufferFree(FBuffer);
}

void TConfigXmlWriter::Fail() {
    FFailed = true;
}

void TConfigXmlWriter::StartDocument() {
    if (!FWriter ||
        xmlTextWriterStartDocument(FWriter, CD::XmlVersion, CD::Encoding, nullptr) < 0) {
        DebugTrace("xmlTextWriterStartDocument failed.");
        Fail();
    }
}

void TConfigXmlWriter::StartXmlElement(const char* name) {
    // Remembered even when libxml2 refuses it, so the closing trace names the
    // element that the document was meant to close.
    FOpenElements.emplace_back(name);
    if (!FWriter || xmlTextWriterStartElement(FWriter, XmlText(name)) < 0) {
        DebugTrace("Could not start xml element \"%s\".", name);
        Fail();
    }
}

void TConfigXmlWriter::WriteXmlAttribute(const char* name, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    if (!FWriter || !IsXmlText(value) ||
        xmlTextWriterWriteAttribute(FWriter, XmlText(name), XmlText(utf8)) < 0) {
        const QByteArray traced = TracedValue(name, utf8);
        DebugTrace("Could not write xml attribute \"%s\" with value \"%s\" (UTF8:%s)", name,
                   traced.constData(), traced.constData());
        Fail();
    }
}

void TConfigXmlWriter::WriteXmlElement(const char* name, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    if (!FWriter || !IsXmlText(value) ||
        xmlTextWriterWriteElement(FWriter, XmlText(name), XmlText(utf8)) < 0) {
        DebugTrace("Could not write xml element \"%s\" with value \"%s\".", name,
                   TracedValue(name, utf8).constData());
        Fail();
    }
}

void TConfigXmlWriter::EndXmlElement() {
    QByteArray name;
    if (!FOpenElements.empty()) {
        name = FOpenElements.back();
        FOpenElements.pop_back();
    }
    if (!FWriter || xmlTextWriterEndElement(FWriter) < 0) {
        DebugTrace("Could not end xml element \"%s\".", name.constData());
        Fail();
    }
}

QByteArray TConfigXmlWriter::Finish() {
    if (!FWriter)
        return QByteArray();
    if (xmlTextWriterEndDocument(FWriter) < 1) {
        DebugTrace("xmlTextWriterEndDocument failed.");
        Fail();
    }
    xmlFreeTextWriter(FWriter);
    FWriter = nullptr;
    if (FFailed)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(xmlBufferContent(FBuffer)),
                      xmlBufferLength(FBuffer));
}

QByteArray WriteConfigDocument(const TEditorSettings& settings, TVelm& device) {
    TConfigXmlWriter xml;
    if (!xml.IsOpen())
        return QByteArray();

    xml.StartDocument();
    xml.StartXmlElement(Element::Root);
    xml.WriteXmlElement(Element::Version, Latin(CD::FormatVersion));
    // Only the maker's product numbers say which family a device is of.
    const bool makersNumber = device.EanHigh == MakerEanHigh;
    if (makersNumber) {
        const bool ethernet = ProductGroup(device.EanLow) == GroupD;
        xml.WriteXmlElement(Element::ProductFamily,
                            Latin(ethernet ? CD::FamilyEthernet : CD::FamilyWireless));
    }

    xml.StartXmlElement(Element::DeviceAccess);
    xml.WriteXmlAttribute(Attribute::Level,
                          TrevAviXML::AccessLevelText(AccessLevelCode(settings.AccessLevel)));
    xml.WriteXmlAttribute(Attribute::Password,
                          settings.ConnectionPassword.left(CD::MaxPasswordLength));
    xml.EndXmlElement();

    xml.StartXmlElement(Element::ConfigProtection);
    if (settings.NoDevicePassword)
        device.Password.clear();
    xml.WriteXmlAttribute(Attribute::Protected, YesNo(!settings.NoDevicePassword));
    // The device password is also the one the session is reopened with, so
    // it cannot be shortened here; the password dialog never lets a longer
    // one through. The partly built document goes with the writer.
    if (device.Password.size() > CD::MaxPasswordLength)
        throw EInternalError("Internal error: password too long");
    xml.WriteXmlAttribute(Attribute::Password, device.Password);
    xml.EndXmlElement();

    xml.StartXmlElement(Element::Network);
    xml.WriteXmlAttribute(Attribute::Ssid, settings.Ssid);
    xml.WriteXmlAttribute(Attribute::OperationMode,
                          TrevAviXML::OperationModeText(settings.OperationMode));
    // No channel selected: an empty word.
    xml.WriteXmlAttribute(Attribute::Channel,
                          settings.Channel > 0 ? QString::number(settings.Channel) : QString());
    xml.WriteXmlAttribute(Attribute::SearchAllChannels, YesNo(settings.SearchAllChannels));
    xml.WriteXmlAttribute(Attribute::DeviceName, settings.DeviceName);
    if (makersNumber) {
        if (!IsKnownProduct(device.EanLow)) {
            MessageBox::Show(MessageBox::Kind::Warning,
                             QStringLiteral("Warning: a device with non-standard ean was found. "
                                            "Attempt to save its parameters from GUI may fail!"),
                             MessageBox::Buttons::Ok);
        }
        xml.WriteXmlAttribute(Attribute::HostName, settings.HostName);
    }
    xml.WriteXmlAttribute(Attribute::AddressType,
                          TrevAviXML::AddressTypeText(settings.StaticAddress
                                                          ? CD::AddressType::Static
                                                          : CD::AddressType::Dhcp));
    xml.WriteXmlAttribute(Attribute::DeviceIpAddr, settings.IpText);
    xml.WriteXmlAttribute(Attribute::DeviceNetmask, settings.NetmaskText);
    xml.WriteXmlAttribute(Attribute::DeviceGateway, settings.GatewayText);
    if (!settings.PortText.isEmpty())
        xml.WriteXmlAttribute(Attribute::Port, settings.PortText);
    if (!settings.MtuText.isEmpty())
        xml.WriteXmlAttribute(Attribute::Mtu, settings.MtuText);
    xml.EndXmlElement();

    xml.StartXmlElement(Element::ProfileInfo);
    xml.WriteXmlAttribute(Attribute::Name, settings.ProfileName.isEmpty()
                                               ? Latin(CD::UnnamedProfile)
                                               : settings.ProfileName);
    xml.EndXmlElement();

    WriteNetworkSecurity(xml, settings);

    xml.StartXmlElement(Element::TrafficEncryption);
    xml.WriteXmlAttribute(Attribute::Type,
                          Latin(settings.EncryptTraffic ? CD::TrafficRc4 : CD::TrafficNone));
    xml.WriteXmlAttribute(Attribute::Key,
                          settings.EncryptTraffic ? settings.CanEncryptionPassword : QString());
    xml.EndXmlElement();

    xml.StartXmlElement(Element::RegionSettings);
    const int region = settings.RegionCode < 0 ? CD::Region::EuropeEtsi : settings.RegionCode;
    xml.WriteXmlAttribute(Attribute::RegulatoryDomain, TrevAviXML::RegulatoryDomainText(region));
    xml.EndXmlElement();

    // The script upload and script control switches have no place in the
    // document.
    xml.StartXmlElement(Element::Webserver);
    xml.WriteXmlAttribute(Attribute::Enabled, YesNo(settings.Webserver));
    xml.WriteXmlAttribute(Attribute::ChangeLogSettings, YesNo(settings.LogSettings));
    xml.WriteXmlAttribute(Attribute::UserDataDownload, YesNo(settings.UserData));
    xml.WriteXmlAttribute(Attribute::DebugCommands, YesNo(settings.DebugCmds));
    xml.EndXmlElement();

    xml.EndXmlElement();
    QByteArray text = xml.Finish();
    if (text.isEmpty()) {
        // A document with a step missing would change settings nobody asked
        // to change; the failed steps are in the trace with "-debug".
        DebugTraceAlways("The configuration document could not be built completely; it is not "
                         "written.");
        return QByteArray();
    }
    // The bytes are ISO-8859-1; the debugger output takes UTF-8.
    DebugTraceAlways("%s", MaskSecrets(QString::fromLatin1(text).trimmed()).toUtf8().constData());
    return text;
}
