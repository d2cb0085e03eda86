#include "nvrlibxml.h"

#include "config/config_document.h"
#include "core/debug_trace.h"
#include "core/message_box.h"
#include "device/device_libraries.h"
#include "device/device_text.h"

#include <algorithm>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <optional>

namespace CD = ConfigDocument;

namespace {

// The document's base name inside the parser, shown in its messages. No file
// of this name is read or written.
constexpr char DocumentName[] = "norvel.xml";

// Network access off. Entities are not substituted and no external DTD is
// loaded (no XML_PARSE_NOENT, XML_PARSE_DTDLOAD), libxml2's size and depth
// limits stay on (no XML_PARSE_HUGE), and the parser reports nothing itself:
// the errors are read from the context afterwards.
constexpr int ParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// What one parse noticed besides libxml2's own error record.
struct TParseNotes {
    // Set by RejectDocumentType and tested on its own after the parse, so the rejection does not
    // depend on what libxml2 records for a stopped parse.
    bool DocumentTypeRejected = false;
    // Meaningful only with the flag above; stays 0 when the parser has no current input.
    int DocumentTypeLine = 0;
};

// A configuration document has no document type declaration. One in the text
// stops the parse before its internal subset is read, so no entity is ever
// declared: nothing can expand (entity amplification) and nothing external
// can be referred to.
void RejectDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    // libxml2 hands its SAX callbacks the parser context as user data by default; LoadFromText has
    // put the notes into its _private field before the parse starts.
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    auto* notes = static_cast<TParseNotes*>(parser->_private);
    notes->DocumentTypeRejected = true;
    notes->DocumentTypeLine = parser->input ? parser->input->line : 0;
    xmlStopParser(parser);
}

void IgnoreGenericError(void*, const char*, ...) {}

// libxml2 sends the errors that have no parser context (failed encoding
// conversions) to the thread's generic error handler, which prints them with
// the raw input bytes, and those may belong to a secret. The parse always
// records an error of its own as well, so for the duration of one parse these
// are dropped; the previous handler is back as soon as the parse returns.
class TGenericErrorSilencer {
public:
    // The initializers save the current handler and its context before the body replaces them; the
    // pair has to be kept together for the destructor.
    TGenericErrorSilencer()
        : FSavedHandler(xmlGenericError), FSavedContext(xmlGenericErrorContext) {
        xmlSetGenericErrorFunc(nullptr, IgnoreGenericError);
    }
    // libxml2 takes the context first and the handler second, the reverse of the order in which
    // the fields are declared.
    ~TGenericErrorSilencer() { xmlSetGenericErrorFunc(FSavedContext, FSavedHandler); }
    // A copy would put the saved handler back a second time, possibly while another silencer is
    // still active.
    TGenericErrorSilencer(const TGenericErrorSilencer&) = delete;
    TGenericErrorSilencer& operator=(const TGenericErrorSilencer&) = delete;

private:
    xmlGenericErrorFunc FSavedHandler;
    void* FSavedContext;
};

// The QString holds its own copy, so the caller may free the libxml2 text right afterwards. Null
// gives a null QString.
QString FromXmlText(const xmlChar* text) {
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

// The parser's message for the box and the trace: "norvel.xml:<line>: <text>".
// Only the message's first line is kept: libxml2 adds a second line with raw
// input bytes to its encoding errors, and those bytes may belong to a secret.
// Where the parser stopped: "norvel.xml:3: " for a device's document, "line
// 3: " for a file of the user's, whose own name the caller tells.
QString ParsePlace(int line, bool userFile) {
    if (userFile)
        return line > 0 ? QStringLiteral("line %1: ").arg(line) : QString();
    return line > 0 ? QStringLiteral("%1:%2: ").arg(QLatin1String(DocumentName)).arg(line)
                    : QStringLiteral("%1: ").arg(QLatin1String(DocumentName));
}

QString ParserMessage(const xmlError& error, const TParseNotes& notes, bool userFile) {
    if (notes.DocumentTypeRejected) {
        return ParsePlace(notes.DocumentTypeLine, userFile) +
               QStringLiteral("Document type declarations are not accepted");
    }
    const QString text =
        error.message && *error.message
            ? QString::fromUtf8(error.message).section(QLatin1Char('\n'), 0, 0).trimmed()
            : QStringLiteral("The document could not be parsed");
    return MaskSecrets(ParsePlace(error.line, userFile) + text);
}

// Changes the letters A to Z only and leaves other characters alone, so the result does not depend
// on a locale. 'W' is 0x57 and becomes 0x57 + 0x20 = 0x77, 'w'. The text is taken by value, so the
// caller's string stays as it was.
QString AsciiLower(QString text) {
    for (QChar& c : text) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return text;
}

// The first child element whose name equals the wanted name byte for byte.
xmlNodePtr ChildElement(xmlNodePtr parent, const char* name) {
    // Accepting a null parent lets lookups be chained: a missing outer element simply makes the
    // inner one missing too.
    if (!parent)
        return nullptr;
    for (xmlNodePtr child = parent->children; child; child = child->next) {
        // The child list also holds text nodes, such as the line breaks between elements, and
        // comments; the type test skips them.
        if (child->type == XML_ELEMENT_NODE &&
            xmlStrEqual(child->name, reinterpret_cast<const xmlChar*>(name)))
            return child;
    }
    return nullptr;
}

// libxml2 hands values out as UTF-8, whatever encoding the document declared;
// a QString keeps every character of them.
QString AttributeValue(xmlNodePtr node, const char* name) {
    if (!node)
        return QString();
    // xmlGetNoNsProp allocates the value, so it is copied and then released with xmlFree. A
    // missing attribute gives null and so a null QString; callers that must tell missing from
    // empty use FoundAttribute.
    xmlChar* value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name));
    QString result = FromXmlText(value);
    xmlFree(value);
    return result;
}

std::optional<QString> FoundAttribute(xmlNodePtr node, const char* name) {
    // A null namespace restricts the test to attributes without one, the same set that
    // AttributeValue reads, so a found attribute can also be read.
    if (!node || !xmlHasNsProp(node, reinterpret_cast<const xmlChar*>(name), nullptr))
        return std::nullopt;
    return AttributeValue(node, name);
}

QString ElementContent(xmlNodePtr node) {
    if (!node)
        return QString();
    // Joins the text of the node and all its descendants: "<a>1<b>2</b></a>" gives "12". The
    // result is allocated and has to be freed here.
    xmlChar* content = xmlNodeGetContent(node);
    QString result = FromXmlText(content);
    xmlFree(content);
    return result;
}

// The 8-bit form of a text for the device library; none for a text that
// cannot reach it as it stands, which then gives no key at all.
std::optional<QByteArray> DeviceTextOf(const QString& text) {
    if (!IsDeviceText(text))
        return std::nullopt;
    return ToDeviceText(text);
}

QString Word(CD::TWordTable table, int code) {
    return CD::WordOfCode(table, code);
}

} // namespace

// Repeated calls of xmlInitParser have no further effect, so this and the constructor below can
// both make it.
void InitDocumentParser() {
    xmlInitParser();
}

QString TrevAviXML::RootName() const {
    return FRootElement ? QString::fromUtf8(reinterpret_cast<const char*>(FRootElement->name))
                        : QString();
}

// FProductFamily holds this value until a load reaches the root element; FreeDocument does not
// reset it.
TrevAviXML::TrevAviXML() : FProductFamily(QLatin1String(CD::FamilyWireless)) {
    xmlInitParser();
}

TrevAviXML::~TrevAviXML() {
    FreeDocument();
}

int TrevAviXML::LoadFromText(QByteArrayView text) {
    return Load(text, nullptr);
}

int TrevAviXML::LoadFromFileText(QByteArrayView text, QString& problem) {
    problem.clear();
    return Load(text, &problem);
}

int TrevAviXML::Load(QByteArrayView text, QString* problem) {
    FreeDocument();
    FParserContext = xmlNewParserCtxt();
    // A file of the user's tells its reason to the caller, who names the
    // file; a device's document tells it in a box.
    const auto tell = [problem](MessageBox::Kind kind, const QString& message) {
        if (problem)
            *problem = message;
        else
            MessageBox::Show(kind, message, MessageBox::Buttons::Ok);
    };
    if (!FParserContext) {
        tell(MessageBox::Kind::Error,
             QStringLiteral("Could not allocate memory for the XML parser"));
        return -1;
    }

    // The text ends at its first zero byte, as the device library delivers it,
    // and the parser reads a copy of no more than the first 4096 bytes, so it
    // can never reach beyond them.
    const qsizetype zero = text.indexOf('\0');
    const qsizetype length = std::min<qsizetype>(zero < 0 ? text.size() : zero, CD::MaxReadBytes);
    const QByteArray head = text.first(length).toByteArray();

    TParseNotes notes;
    FParserContext->_private = &notes;
    FParserContext->sax->internalSubset = RejectDocumentType;
    FParserContext->sax->externalSubset = nullptr;
    {
        TGenericErrorSilencer silencer;
        FDocument = xmlCtxtReadMemory(FParserContext, head.constData(), int(head.size()),
                                      DocumentName, nullptr, ParseOptions);
    }
    FParserContext->_private = nullptr;

    // Only this parse's errors count: the context's own record, never
    // libxml2's per-thread last error, which other code may have left behind.
    const xmlError& error = FParserContext->lastError;
    if (!FDocument || notes.DocumentTypeRejected || !FParserContext->wellFormed ||
        error.level >= XML_ERR_ERROR) {
        xmlFreeDoc(FDocument);
        FDocument = nullptr;
        const QString message = ParserMessage(error, notes, problem != nullptr);
        DebugTraceAlways("%s", message.toUtf8().constData());
        if (problem)
            *problem = message;
        else
            MessageBox::Show(MessageBox::Kind::Error,
                             QStringLiteral("Could not load the XML configuration:\r\n\r\n") +
                                 message,
                             MessageBox::Buttons::Ok);
        return -1;
    }

    xmlNodePtr root = xmlDocGetRootElement(FDocument);
    if (!root) {
        tell(MessageBox::Kind::Error, QStringLiteral("Could not parse the XML configuration."));
        return -1;
    }
    FRootElement = root;

    const QString version = ElementContent(RootChild(CD::Element::Version));
    FProductFamily = AsciiLower(ElementContent(RootChild(CD::Element::ProductFamily)));
    if (!problem && ((FProductFamily != QLatin1String(CD::FamilyWireless) &&
                      FProductFamily != QLatin1String(CD::FamilyEthernet)) ||
                     version != QLatin1String(CD::FormatVersion))) {
        MessageBox::Show(
            MessageBox::Kind::Warning,
            QString::asprintf("This tool supports %s and %s v%s, but the configuration is %s "
                              "v%s.\r\nIf you experience any problems, please clear the "
                              "configuration and restart.",
                              CD::FamilyWireless, CD::FamilyEthernet, CD::FormatVersion,
                              FProductFamily.toUtf8().constData(), version.toUtf8().constData()),
            MessageBox::Buttons::Ok);
    }
    return 0;
}

// Clears each pointer after use, so that it can run at any time and repeatedly, as LoadFromText
// and the destructor do. The root pointer goes with the tree it points into. Freeing a parser
// context does not free the document it produced, so both need their own call.
void TrevAviXML::FreeDocument() {
    FRootElement = nullptr;
    if (FDocument) {
        xmlFreeDoc(FDocument);
        FDocument = nullptr;
    }
    if (FParserContext) {
        xmlFreeParserCtxt(FParserContext);
        FParserContext = nullptr;
    }
}

xmlNodePtr TrevAviXML::RootChild(const char* name) const {
    return ChildElement(FRootElement, name);
}

// A missing element and a missing attribute both read as empty text; FindAttribute is the one that
// tells absence from an empty value.
QString TrevAviXML::RootChildAttribute(const char* element, const char* attribute) const {
    return AttributeValue(RootChild(element), attribute);
}

// Goes one level deeper than RootChildAttribute: root, NetworkSecurity, then the named element
// below it, which is where the writer puts the WPA and WEP settings.
QString TrevAviXML::SecurityAttribute(const char* element, const char* attribute) const {
    return AttributeValue(ChildElement(RootChild(CD::Element::NetworkSecurity), element),
                          attribute);
}

// Gives nullopt when the element or the attribute is absent; an attribute that is present but
// empty gives an empty text.
std::optional<QString> TrevAviXML::FindAttribute(const char* element, const char* attribute) const {
    return FoundAttribute(RootChild(element), attribute);
}

std::optional<QString> TrevAviXML::FindSecurityAttribute(const char* element,
                                                         const char* attribute) const {
    return FoundAttribute(ChildElement(RootChild(CD::Element::NetworkSecurity), element),
                          attribute);
}

QList<TGivenElement> TrevAviXML::GivenElements() const {
    QList<TGivenElement> elements;
    const auto collect = [&elements](auto& self, xmlNodePtr parent, const QString& path) -> void {
        for (xmlNodePtr node = parent->children; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE)
                continue;
            TGivenElement element;
            const QString name = FromXmlText(node->name);
            element.Path = path.isEmpty() ? name : path + QLatin1Char('/') + name;
            for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
                QString attributeName = FromXmlText(attribute->name);
                if (attribute->ns && attribute->ns->prefix)
                    attributeName =
                        FromXmlText(attribute->ns->prefix) + QLatin1Char(':') + attributeName;
                xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attribute));
                element.Attributes.append({attributeName, FromXmlText(value)});
                xmlFree(value);
            }
            element.Text = ElementContent(node);
            const QString inner = element.Path;
            elements.append(std::move(element));
            self(self, node, inner);
        }
    };
    if (FRootElement)
        collect(collect, FRootElement, QString());
    return elements;
}

QByteArray TrevAviXML::WithoutSecrets() const {
    if (!FDocument)
        return QByteArray();
    // The secrets are removed from a deep copy (1 asks for the whole subtree with its attributes),
    // because the loaded tree must keep them for the getters.
    xmlDocPtr copy = xmlCopyDoc(FDocument, 1);
    if (!copy)
        return QByteArray();
    // A lambda cannot call itself by name, so it receives itself as the first argument. The loop
    // covers the siblings and the recursion the children.
    const auto strip = [](auto& self, xmlNodePtr node) -> void {
        for (; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE)
                continue;
            xmlAttrPtr attribute = node->properties;
            while (attribute) {
                // xmlRemoveProp frees the attribute, so its successor has to be read first.
                xmlAttrPtr next = attribute->next;
                if (IsSecretAttribute(reinterpret_cast<const char*>(attribute->name)))
                    xmlRemoveProp(attribute);
                attribute = next;
            }
            self(self, node->children);
        }
    };
    strip(strip, xmlDocGetRootElement(copy));
    xmlChar* text = nullptr;
    int size = 0;
    // Writes the copy in the document's declared encoding, indented. On failure the text stays
    // null, and the result is then empty.
    xmlDocDumpFormatMemoryEnc(copy, &text, &size, CD::Encoding, 1);
    QByteArray result(reinterpret_cast<const char*>(text), text ? size : 0);
    xmlFree(text);
    xmlFreeDoc(copy);
    return result;
}

QString TrevAviXML::GetSsid() const {
    return RootChildAttribute(CD::Element::Network, CD::Attribute::Ssid);
}

QString TrevAviXML::GetDeviceName() const {
    return RootChildAttribute(CD::Element::Network, CD::Attribute::DeviceName);
}

QString TrevAviXML::GetProfileName() const {
    return RootChildAttribute(CD::Element::ProfileInfo, CD::Attribute::Name);
}

QString TrevAviXML::GetHostName() const {
    return RootChildAttribute(CD::Element::Network, CD::Attribute::HostName);
}

QString TrevAviXML::GetDeviceIpAddr() const {
    return RootChildAttribute(CD::Element::Network, CD::Attribute::DeviceIpAddr);
}

QString TrevAviXML::GetDeviceNetmask() const {
    return RootChildAttribute(CD::Element::Network, CD::Attribute::DeviceNetmask);
}

QString TrevAviXML::GetDeviceGateway() const {
    return RootChildAttribute(CD::Element::Network, CD::Attribute::DeviceGateway);
}

// The writer leaves Port and Mtu out when their fields are empty, so an empty text is a normal
// answer here and in GetMtu.
QString TrevAviXML::GetPort() const {
    return RootChildAttribute(CD::Element::Network, CD::Attribute::Port);
}

QString TrevAviXML::GetMtu() const {
    return RootChildAttribute(CD::Element::Network, CD::Attribute::Mtu);
}

QString TrevAviXML::GetAccessPassword() const {
    return RootChildAttribute(CD::Element::DeviceAccess, CD::Attribute::Password);
}

QString TrevAviXML::GetTrafficEncryptionType() const {
    return RootChildAttribute(CD::Element::TrafficEncryption, CD::Attribute::Type);
}

// The writer stores an empty key when traffic encryption is off.
QString TrevAviXML::GetTrafficEncryptionKey() const {
    return RootChildAttribute(CD::Element::TrafficEncryption, CD::Attribute::Key);
}

int TrevAviXML::GetEncryptionMode() const {
    const int code =
        CD::CodeOfWord(CD::EncryptionModeWords, RootChildAttribute(CD::Element::NetworkSecurity,
                                                                   CD::Attribute::EncryptionMode));
    // A missing or unknown word counts as Open, so callers always get a usable mode. The coded
    // getters that follow have no such replacement and can return NoCode.
    return code == CD::NoCode ? CD::EncryptionMode::Open : code;
}

int TrevAviXML::GetGroupEncryption() const {
    return CD::CodeOfWord(CD::CipherWords,
                          SecurityAttribute(CD::Element::WpaWpa2, CD::Attribute::GroupEncryption));
}

int TrevAviXML::GetPairwiseEncryption() const {
    return CD::CodeOfWord(CD::CipherWords, SecurityAttribute(CD::Element::WpaWpa2,
                                                             CD::Attribute::PairwiseEncryption));
}

int TrevAviXML::GetOperationMode() const {
    return CD::CodeOfWord(CD::OperationModeWords,
                          RootChildAttribute(CD::Element::Network, CD::Attribute::OperationMode));
}

int TrevAviXML::GetAddressType() const {
    return CD::CodeOfWord(CD::AddressTypeWords,
                          RootChildAttribute(CD::Element::Network, CD::Attribute::AddressType));
}

int TrevAviXML::GetAccessLevel() const {
    return CD::CodeOfWord(CD::AccessLevelWords,
                          RootChildAttribute(CD::Element::DeviceAccess, CD::Attribute::Level));
}

int TrevAviXML::GetRegulatoryDomain() const {
    return CD::CodeOfWord(CD::RegionWords, RootChildAttribute(CD::Element::RegionSettings,
                                                              CD::Attribute::RegulatoryDomain));
}

// The writer stores an empty word when no channel is selected, so what that word means is up to
// ChannelWords.
int TrevAviXML::GetChannel() const {
    return CD::CodeOfWord(CD::ChannelWords,
                          RootChildAttribute(CD::Element::Network, CD::Attribute::Channel));
}

int TrevAviXML::GetActiveKey() const {
    const QString value = SecurityAttribute(CD::Element::Wep64Wep128, CD::Attribute::ActiveKey);
    // A missing or empty value gives 0 without a table lookup; GetAuthenticationType does the
    // same.
    return value.isEmpty() ? 0 : CD::CodeOfWord(CD::ActiveKeyWords, value);
}

int TrevAviXML::GetAuthenticationType() const {
    const QString value =
        SecurityAttribute(CD::Element::Wep64Wep128, CD::Attribute::AuthenticationType);
    return value.isEmpty() ? 0 : CD::CodeOfWord(CD::AuthenticationWords, value);
}

// Tests against No, so that a missing attribute or an unknown word counts as true, in line with
// the editor's default for this switch. The web server switches below test against Yes instead and
// count anything else as false.
bool TrevAviXML::GetSearchAllChannels() const {
    return RootChildAttribute(CD::Element::Network, CD::Attribute::SearchAllChannels) !=
           QLatin1String(CD::No);
}

bool TrevAviXML::GetWebserverEnabled() const {
    return RootChildAttribute(CD::Element::Webserver, CD::Attribute::Enabled) ==
           QLatin1String(CD::Yes);
}

bool TrevAviXML::GetChangeLogSettings() const {
    return RootChildAttribute(CD::Element::Webserver, CD::Attribute::ChangeLogSettings) ==
           QLatin1String(CD::Yes);
}

bool TrevAviXML::GetUserDataDownload() const {
    return RootChildAttribute(CD::Element::Webserver, CD::Attribute::UserDataDownload) ==
           QLatin1String(CD::Yes);
}

bool TrevAviXML::GetDebugCommands() const {
    return RootChildAttribute(CD::Element::Webserver, CD::Attribute::DebugCommands) ==
           QLatin1String(CD::Yes);
}

// This and the following functions need no loaded document. They use the same tables as the
// getters, so a word written from a code is looked up in the table it came from.
QString TrevAviXML::EncryptionModeText(int code) {
    return Word(CD::EncryptionModeWords, code);
}

QString TrevAviXML::CipherText(int code) {
    return Word(CD::CipherWords, code);
}

QString TrevAviXML::OperationModeText(int code) {
    return Word(CD::OperationModeWords, code);
}

QString TrevAviXML::AddressTypeText(int code) {
    return Word(CD::AddressTypeWords, code);
}

QString TrevAviXML::AccessLevelText(int code) {
    return Word(CD::AccessLevelWords, code);
}

QString TrevAviXML::RegulatoryDomainText(int code) {
    return Word(CD::RegionWords, code);
}

QString TrevAviXML::AuthenticationTypeText(int code) {
    return Word(CD::AuthenticationWords, code);
}

// The current encryption mode decides which element is asked: WpaWpa2 for both WPA modes,
// Wep64Wep128 for every other one, Open included. The passphrase of the element not in use is
// never returned.
QString TrevAviXML::KeyPassphrase() const {
    if (!RootChild(CD::Element::NetworkSecurity))
        return QString();
    const int mode = GetEncryptionMode();
    const bool wpa = mode == CD::EncryptionMode::Wpa || mode == CD::EncryptionMode::Wpa2;
    return SecurityAttribute(wpa ? CD::Element::WpaWpa2 : CD::Element::Wep64Wep128,
                             CD::Attribute::Passphrase);
}

QString TrevAviXML::GetWepKey(int index) const {
    // The upper bound is inclusive on purpose: indexes 0 to 3 select the 64-bit keys, and index 4,
    // equal to WepKeyCount, selects the 128-bit key.
    if (index < 0 || index > CD::WepKeyCount)
        return QString();
    const QString passphrase = KeyPassphrase();
    if (passphrase.isEmpty())
        return QString();
    const std::optional<QByteArray> passphraseBytes = DeviceTextOf(passphrase);
    if (!passphraseBytes) {
        DebugTrace("GetWepKey: the passphrase has characters outside ISO-8859-1.");
        return QString();
    }
    // The entry is a function pointer that is null while the library is not loaded, so it has to
    // be tested before the call.
    if (!RemoteLib.nvrNetworkGenerateWepKeys) {
        DebugTrace("GetWepKey: the remote device library is not loaded.");
        return QString();
    }
    // Each buffer has one byte more than the key has digits, and zero filling keeps that last byte
    // as the terminator.
    char keys64[CD::WepKeyCount][CD::Wep64KeyDigits + 1] = {};
    char key128[CD::Wep128KeyDigits + 1] = {};
    // One call fills all five keys, whichever is wanted; the index only chooses among them
    // afterwards.
    const NvrStatus status = RemoteLib.nvrNetworkGenerateWepKeys(
        passphraseBytes->constData(), keys64[0], keys64[1], keys64[2], keys64[3], key128);
    if (status != NVR_OK) {
        // The status is traced as eight hexadecimal digits, so a status of 5 appears as 00000005.
        DebugTrace("nvrNetworkGenerateWepKeys failed: %8.8x", unsigned(status));
        return QString();
    }
    // keys64[index] is a whole row, so sizeof gives the row's size, terminator included, and not
    // that of a pointer.
    if (index < CD::WepKeyCount)
        return FromDeviceText(keys64[index], sizeof keys64[index]);
    return FromDeviceText(key128, sizeof key128);
}

// A WPA key is derived from the passphrase and the network name together, so the same passphrase
// gives another key for another SSID. The SSID comes from the caller and is not read from the
// loaded document.
QString TrevAviXML::GetWpaKey(const QString& ssid) const {
    const QString passphrase = KeyPassphrase();
    if (passphrase.isEmpty())
        return QString();
    const std::optional<QByteArray> passphraseBytes = DeviceTextOf(passphrase);
    const std::optional<QByteArray> ssidBytes = DeviceTextOf(ssid);
    // Both texts must have an 8-bit form; a key made from an altered passphrase or SSID would not
    // match the network's.
    if (!passphraseBytes || !ssidBytes) {
        DebugTrace("GetWpaKey: the passphrase or the SSID has characters outside ISO-8859-1.");
        return QString();
    }
    if (!RemoteLib.nvrNetworkGenerateWpaKeys) {
        DebugTrace("GetWpaKey: the remote device library is not loaded.");
        return QString();
    }
    char key[CD::WpaKeyDigits + 1] = {};
    const NvrStatus status = RemoteLib.nvrNetworkGenerateWpaKeys(passphraseBytes->constData(),
                                                                 ssidBytes->constData(), key);
    if (status != NVR_OK) {
        DebugTrace("nvrNetworkGenerateWpaKeys failed: %8.8x", unsigned(status));
        return QString();
    }
    return FromDeviceText(key, sizeof key);
}
