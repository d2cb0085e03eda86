// Fuzz target of the check of a document as it is given: any bytes are read
// and, when they make a document, checked. Besides the sanitizers' findings,
// the check's promises are held: it shows no box and answers the same twice;
// no line holds a control character or quotes a secret; and a document that
// passes gives every getter that looks up a word a word of its table, so that
// nothing the document says is read as a default.

#include "config/config_document.h"
#include "config/document_check.h"
#include "config/nvrlibxml.h"
#include "core/debug_trace.h"
#include "core/message_box.h"
#include "platform/debug_output.h"

#include <cstddef>
#include <cstdint>

namespace {

namespace CD = ConfigDocument;
namespace A = CD::Attribute;
namespace E = CD::Element;

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

bool HasControlCharacter(const QString& text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

// A line names its element's path, then the attribute it is about.
bool QuotesASecret(const QString& line) {
    const QString attribute = line.section(QLatin1Char(' '), 1, 1);
    const bool secret = IsSecretAttribute(attribute.toStdString());
    const bool unknown = line.endsWith(QLatin1String(" is not an attribute the format knows."));
    return (secret || unknown) && line.contains(QLatin1Char('"'));
}

// A value that is there and not empty is a word of the getter's table.
void WordRead(const std::optional<QString>& value, int code) {
    if (value && !value->isEmpty())
        Check(code != CD::NoCode);
}

void ExactlyOneOf(const std::optional<QString>& value, const char* first, const char* second) {
    if (value && !value->isEmpty())
        Check(*value == QLatin1String(first) || *value == QLatin1String(second));
}

void PassedDocumentIsRead(const TrevAviXML& reader) {
    Check(reader.RootName() == QLatin1String(E::Root));
    const auto root = [&reader](const char* element, const char* attribute) {
        return reader.FindAttribute(element, attribute);
    };
    const auto security = [&reader](const char* element, const char* attribute) {
        return reader.FindSecurityAttribute(element, attribute);
    };
    WordRead(root(E::Network, A::OperationMode), reader.GetOperationMode());
    WordRead(root(E::Network, A::Channel), reader.GetChannel());
    WordRead(root(E::Network, A::AddressType), reader.GetAddressType());
    WordRead(root(E::DeviceAccess, A::Level), reader.GetAccessLevel());
    WordRead(root(E::RegionSettings, A::RegulatoryDomain), reader.GetRegulatoryDomain());
    WordRead(root(E::NetworkSecurity, A::EncryptionMode),
             CD::CodeOfWord(CD::EncryptionModeWords,
                            root(E::NetworkSecurity, A::EncryptionMode).value_or(QString())));
    WordRead(security(E::WpaWpa2, A::GroupEncryption), reader.GetGroupEncryption());
    WordRead(security(E::WpaWpa2, A::PairwiseEncryption), reader.GetPairwiseEncryption());
    WordRead(security(E::Wep64Wep128, A::AuthenticationType), reader.GetAuthenticationType());
    if (const auto key = security(E::Wep64Wep128, A::ActiveKey); key && !key->isEmpty())
        Check(reader.GetActiveKey() >= 1 && reader.GetActiveKey() <= CD::WepKeyCount);
    for (const char* flag :
         {A::Enabled, A::ChangeLogSettings, A::UserDataDownload, A::DebugCommands})
        ExactlyOneOf(root(E::Webserver, flag), CD::Yes, CD::No);
    ExactlyOneOf(root(E::Network, A::SearchAllChannels), CD::Yes, CD::No);
    ExactlyOneOf(root(E::ConfigProtection, A::Protected), CD::Yes, CD::No);
    ExactlyOneOf(root(E::TrafficEncryption, A::Type), CD::TrafficRc4, CD::TrafficNone);
    const QString family = reader.ProductFamily();
    Check(family.isEmpty() || family == QLatin1String(CD::FamilyWireless) ||
          family == QLatin1String(CD::FamilyEthernet));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Platform::SetDebugOutputSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MessageBox::TTestScope boxes;
    TrevAviXML reader;
    if (reader.LoadFromText(QByteArrayView(data, qsizetype(size))) != 0)
        return 0;
    boxes.TakeShown();
    const QStringList problems = CheckDocumentAsGiven(reader);
    Check(boxes.Shown().isEmpty());
    Check(CheckDocumentAsGiven(reader) == problems);
    for (const QString& line : problems) {
        Check(!line.isEmpty());
        Check(!HasControlCharacter(line));
        Check(!QuotesASecret(line));
    }
    if (problems.isEmpty())
        PassedDocumentIsRead(reader);
    return 0;
}
