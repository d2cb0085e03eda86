#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

struct _xmlDoc;        // NOLINT(bugprone-reserved-identifier): libxml2's name
struct _xmlNode;       // NOLINT(bugprone-reserved-identifier): libxml2's name
struct _xmlParserCtxt; // NOLINT(bugprone-reserved-identifier): libxml2's name

// The configuration reader: parses a device configuration document
// (config_document.h) with libxml2 and answers one question per setting, with
// a fixed answer for an absent item. It also turns codes back into the
// document's words and derives keys from a passphrase that the document holds,
// through the remote device library.
//
// A reader lives for one operation on the GUI thread: construct, LoadFromText,
// ask, destroy. Before a successful parse, and after a failed one, every
// getter answers as for an absent item.
//
// Texts: LoadFromText takes the document's bytes as the device delivered them
// (ISO-8859-1 as declared; libxml2 decodes whatever encoding the document
// declares). Attribute values come back from libxml2 as UTF-8 and are handed
// out as QStrings, so no character is lost inside the program. Texts going to
// the device library are ISO-8859-1 (device/device_text.h).
// Readies libxml2 for documents read on several threads: called once on the
// main thread before any other thread reads one.
void InitDocumentParser();

// An element of a document as it is given, before any getter reads it.
struct TGivenElement {
    // Where it stands below the root: "NETWORK", "NETWORK_SECURITY/WPA_WPA2".
    // Element names are the local names, as the getters match them.
    QString Path;
    // Name and value, in the document's order. An attribute in a namespace
    // keeps its prefix ("n:ssid"): the getters never read those.
    QList<std::pair<QString, QString>> Attributes;
    // The text of the element and of everything inside it, as the getters
    // read VERSION and PRODUCTFAMILY.
    QString Text;
};

class TrevAviXML {
public:
    TrevAviXML();
    // Also releases a document that the owner did not free.
    ~TrevAviXML();
    TrevAviXML(const TrevAviXML&) = delete;
    TrevAviXML& operator=(const TrevAviXML&) = delete;

    // Parses the text up to its first zero byte, but never more than its first
    // 4096 bytes. 0 when the document was parsed and has a root element, -1
    // otherwise; shows its own message boxes: an error when the text cannot be
    // parsed, a warning for an unexpected version or product family.
    int LoadFromText(QByteArrayView text);
    // As LoadFromText, for a file that the user named: no box is shown. A
    // text that cannot be parsed gives its reason, by line ("line 3: ..."),
    // in problem; an unexpected version or product family is the caller's
    // to judge.
    int LoadFromFileText(QByteArrayView text, QString& problem);
    // Releases the document tree and the parser context.
    void FreeDocument();

    // A document was parsed and has a root element.
    bool Loaded() const { return FRootElement != nullptr; }
    // The root element's name; empty when no document is loaded.
    QString RootName() const;

    // "corvane" until a document is loaded; then the document's PRODUCTFAMILY
    // in lower case, empty when it has none.
    QString ProductFamily() const { return FProductFamily; }

    // Texts: empty when absent.
    QString GetSsid() const;
    QString GetDeviceName() const;
    QString GetProfileName() const;
    QString GetHostName() const;
    QString GetDeviceIpAddr() const;
    QString GetDeviceNetmask() const;
    QString GetDeviceGateway() const;
    QString GetPort() const;
    QString GetMtu() const;
    QString GetAccessPassword() const;
    QString GetTrafficEncryptionType() const;
    QString GetTrafficEncryptionKey() const;

    // Codes (config_document.h), the word matched without regard to letter
    // case. -1 when absent, empty or not in the table, except:
    // GetEncryptionMode answers 0 ("OPEN") for all of these;
    // GetActiveKey and GetAuthenticationType answer 0 when absent or empty and
    // -1 only for a word not in the table.
    int GetEncryptionMode() const;
    int GetGroupEncryption() const;
    int GetPairwiseEncryption() const;
    int GetOperationMode() const;
    int GetAddressType() const;
    int GetAccessLevel() const;
    int GetRegulatoryDomain() const;
    int GetChannel() const;
    int GetActiveKey() const;
    int GetAuthenticationType() const;

    // Booleans, compared exactly: false only for "NO"; true only for "YES".
    bool GetSearchAllChannels() const;
    bool GetWebserverEnabled() const;
    bool GetChangeLogSettings() const;
    bool GetUserDataDownload() const;
    bool GetDebugCommands() const;

    // Code to word; empty for a code that the table does not hold. They need
    // no document.
    static QString EncryptionModeText(int code);
    static QString CipherText(int code);
    static QString OperationModeText(int code);
    static QString AddressTypeText(int code);
    static QString AccessLevelText(int code);
    static QString RegulatoryDomainText(int code);
    static QString AuthenticationTypeText(int code);

    // Keys derived by the remote device library from the document's
    // passphrase: under WPA_WPA2 in the modes WPA and WPA2, under WEP64_WEP128
    // otherwise. Index 0 to 3 selects one of the four 64-bit WEP keys, 4 the
    // 128-bit key. Empty when the document holds no passphrase for the mode,
    // and also when the key cannot be known: the library is not loaded or
    // fails, or a text has characters outside ISO-8859-1.
    QString GetWepKey(int index) const;
    QString GetWpaKey(const QString& ssid) const;

    // An attribute as the document holds it, and whether it is there at all:
    // of a child of the root, or of a child of NETWORK_SECURITY. For what the
    // getters above do not read, such as the stored secrets.
    std::optional<QString> FindAttribute(const char* element, const char* attribute) const;
    std::optional<QString> FindSecurityAttribute(const char* element, const char* attribute) const;

    // Every element below the root, in the document's order, each one
    // before those inside it; none when no document is loaded.
    QList<TGivenElement> GivenElements() const;

    // The loaded document without its secrets: every password, passphrase
    // and key attribute is left out, so that applying it keeps the device's
    // own. In the document's encoding; empty when no document is loaded.
    QByteArray WithoutSecrets() const;

private:
    int Load(QByteArrayView text, QString* problem);
    _xmlNode* RootChild(const char* name) const;
    QString RootChildAttribute(const char* element, const char* attribute) const;
    QString SecurityAttribute(const char* element, const char* attribute) const;
    QString KeyPassphrase() const;

    _xmlNode* FRootElement = nullptr;
    _xmlParserCtxt* FParserContext = nullptr;
    _xmlDoc* FDocument = nullptr;
    QString FProductFamily;
};
