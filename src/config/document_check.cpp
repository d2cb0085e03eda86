/*
 * Checks a configuration document as it was written, before defaults can hide a mistake, and
 * returns one sentence for each problem, or an empty list when it finds none. The rules are
 * tables: one row per element, pointing to a table of the attributes it may carry, each with the
 * kind of value it takes. CheckDocumentAsGiven walks the given elements in order, finds each one's
 * row by its path, then each attribute's rule by its name, and lets ValueProblem judge the value.
 * A document that did not load or has another root yields a single problem and no further checks.
 */
#include "document_check.h"

#include "config/config_document.h"
#include "config/nvrlibxml.h"
#include "core/escaped_text.h"

#include <QSet>

#include <algorithm>
#include <span>

namespace CD = ConfigDocument;

namespace {

// The kind decides both how ValueProblem tests a value and which members of the rule it reads. A
// new kind needs a case there.
enum class TKind {
    Word,      // a word of a table, letter case aside
    ExactWord, // one of a few words exactly as written
    Number,    // decimal digits, Low to High
    Address,   // a dotted IPv4 address
    Text,      // at most High characters (no limit when High is 0)
    Secret,    // as Text, and its value is never quoted
};

// Word reads Words and Expected, ExactWord reads Exact, Number reads Low and High, Text and Secret
// read High alone, and Address reads none of them. The spans and pointers own nothing, so what
// they refer to must live as long as the tables.
struct TAttributeRule {
    const char* Name = nullptr;
    TKind Kind = TKind::Text;
    CD::TWordTable Words = {};
    std::span<const char* const> Exact = {};
    // How a message names what is allowed, where the words do not say it.
    const char* Expected = nullptr;
    // Both bounds are allowed values. For Text and Secret, High is a length and Low is not looked
    // at.
    int Low = 0;
    int High = 0;
};

// A parent is a single name, so the table describes elements at most two levels below the root.
struct TElementRule {
    const char* Parent; // nullptr for a child of the root
    const char* Name;
    std::span<const TAttributeRule> Attributes;
};

// Arrays at namespace scope, since the rules keep only spans of them.
constexpr const char* YesNo[] = {CD::Yes, CD::No};
constexpr const char* TrafficTypes[] = {CD::TrafficRc4, CD::TrafficNone};

namespace A = CD::Attribute;
namespace E = CD::Element;

// The words of `active_key` that select a key of their own: the table's "5"
// and "6" read as key 4.
const CD::TWordTable ActiveKeys = std::span(CD::ActiveKeyWords).first(CD::WepKeyCount);

// The level matches in any letter case. The password is a Secret, so a message about its length
// does not repeat it.
const TAttributeRule DeviceAccess[] = {
    {.Name = A::Level, .Kind = TKind::Word, .Words = CD::AccessLevelWords},
    {.Name = A::Password, .Kind = TKind::Secret, .High = CD::MaxPasswordLength},
};
const TAttributeRule ConfigProtection[] = {
    {.Name = A::Protected, .Kind = TKind::ExactWord, .Exact = YesNo},
    {.Name = A::Password, .Kind = TKind::Secret, .High = CD::MaxPasswordLength},
};
// The channel is checked as a word of its table, not as a number, so "06" is reported although "6"
// passes. Its Expected text spares the message a list of fourteen words.
const TAttributeRule Network[] = {
    {.Name = A::Ssid, .Kind = TKind::Text, .High = CD::MaxSsidLength},
    {.Name = A::OperationMode, .Kind = TKind::Word, .Words = CD::OperationModeWords},
    {.Name = A::Channel,
     .Kind = TKind::Word,
     .Words = CD::ChannelWords,
     .Expected = "a channel from 1 to 14"},
    {.Name = A::SearchAllChannels, .Kind = TKind::ExactWord, .Exact = YesNo},
    {.Name = A::DeviceName, .Kind = TKind::Text, .High = CD::MaxNameLength},
    {.Name = A::HostName, .Kind = TKind::Text, .High = CD::MaxNameLength},
    {.Name = A::AddressType, .Kind = TKind::Word, .Words = CD::AddressTypeWords},
    {.Name = A::DeviceIpAddr, .Kind = TKind::Address},
    {.Name = A::DeviceNetmask, .Kind = TKind::Address},
    {.Name = A::DeviceGateway, .Kind = TKind::Address},
    {.Name = A::Port, .Kind = TKind::Number, .Low = CD::MinPort, .High = CD::MaxPort},
    {.Name = A::Mtu, .Kind = TKind::Number, .Low = CD::MinMtu, .High = CD::MaxMtu},
};
// No High is given, so a profile name of any length passes.
const TAttributeRule ProfileInfo[] = {
    {.Name = A::Name, .Kind = TKind::Text},
};
const TAttributeRule NetworkSecurity[] = {
    {.Name = A::EncryptionMode, .Kind = TKind::Word, .Words = CD::EncryptionModeWords},
};
// With High left at 0, a passphrase or key passes at any length; its rule serves to make the name
// known.
const TAttributeRule WpaWpa2[] = {
    {.Name = A::GroupEncryption, .Kind = TKind::Word, .Words = CD::CipherWords},
    {.Name = A::PairwiseEncryption, .Kind = TKind::Word, .Words = CD::CipherWords},
    {.Name = A::Passphrase, .Kind = TKind::Secret},
    {.Name = A::Key, .Kind = TKind::Secret},
};
// The active key is checked against the shortened list: "5" gives "NETWORK_SECURITY/WEP64_WEP128
// active_key "5" is not a key number from 1 to 4."
const TAttributeRule Wep64Wep128[] = {
    {.Name = A::AuthenticationType, .Kind = TKind::Word, .Words = CD::AuthenticationWords},
    {.Name = A::ActiveKey,
     .Kind = TKind::Word,
     .Words = ActiveKeys,
     .Expected = "a key number from 1 to 4"},
    {.Name = A::Passphrase, .Kind = TKind::Secret},
    {.Name = A::Key1, .Kind = TKind::Secret},
    {.Name = A::Key2, .Kind = TKind::Secret},
    {.Name = A::Key3, .Kind = TKind::Secret},
    {.Name = A::Key4, .Kind = TKind::Secret},
};
const TAttributeRule TrafficEncryption[] = {
    {.Name = A::Type, .Kind = TKind::ExactWord, .Exact = TrafficTypes},
    {.Name = A::Key, .Kind = TKind::Secret},
};
const TAttributeRule RegionSettings[] = {
    {.Name = A::RegulatoryDomain, .Kind = TKind::Word, .Words = CD::RegionWords},
};
// Flags are compared exactly, so "yes" is reported; a reader would take it for false, as only
// "YES" turns such a flag on.
const TAttributeRule Webserver[] = {
    {.Name = A::Enabled, .Kind = TKind::ExactWord, .Exact = YesNo},
    {.Name = A::ChangeLogSettings, .Kind = TKind::ExactWord, .Exact = YesNo},
    {.Name = A::UserDataDownload, .Kind = TKind::ExactWord, .Exact = YesNo},
    {.Name = A::DebugCommands, .Kind = TKind::ExactWord, .Exact = YesNo},
};

// VERSION and PRODUCTFAMILY carry their value as text and no attributes.
const TElementRule Elements[] = {
    {nullptr, E::Version, {}},
    {nullptr, E::ProductFamily, {}},
    {nullptr, E::DeviceAccess, DeviceAccess},
    {nullptr, E::ConfigProtection, ConfigProtection},
    {nullptr, E::Network, Network},
    {nullptr, E::ProfileInfo, ProfileInfo},
    {nullptr, E::NetworkSecurity, NetworkSecurity},
    {E::NetworkSecurity, E::WpaWpa2, WpaWpa2},
    {E::NetworkSecurity, E::Wep64Wep128, Wep64Wep128},
    {nullptr, E::TrafficEncryption, TrafficEncryption},
    {nullptr, E::RegionSettings, RegionSettings},
    {nullptr, E::Webserver, Webserver},
};

// Builds the form in which the document's paths are compared: "NETWORK" for a child of the root,
// "NETWORK_SECURITY/WPA_WPA2" for one below another element. The root's own name is not part of
// it.
QString PathOf(const TElementRule& rule) {
    return rule.Parent ? QLatin1String(rule.Parent) + QLatin1Char('/') + QLatin1String(rule.Name)
                       : QString::fromLatin1(rule.Name);
}

// The comparison heeds letter case and takes the whole path, so a known element under the wrong
// parent is not found. The result points into the static table, or is null.
const TElementRule* ElementRule(const QString& path) {
    for (const TElementRule& rule : Elements)
        if (PathOf(rule) == path)
            return &rule;
    return nullptr;
}

// An attribute is known only within its own element: "ssid" has a rule in NETWORK and none in
// WEBSERVER.
const TAttributeRule* AttributeRule(const TElementRule& element, const QString& name) {
    for (const TAttributeRule& rule : element.Attributes)
        if (name == QLatin1String(rule.Name))
            return &rule;
    return nullptr;
}

// Control characters are escaped so that a value with a line break cannot split its message.
QString Quoted(const QString& value) {
    return QLatin1Char('"') + EscapeControls(value) + QLatin1Char('"');
}

// A rule fills either Words or Exact, so one of the two loops adds nothing. The length is passed
// along because a string_view need not end in a null character.
QString WordList(const TAttributeRule& rule) {
    QStringList words;
    for (const CD::TWordCode& entry : rule.Words)
        words << QString::fromLatin1(entry.Word.data(), qsizetype(entry.Word.size()));
    for (const char* word : rule.Exact)
        words << QLatin1String(word);
    return words.join(QStringLiteral(", "));
}

// Decimal digits only: no sign, no blank, no other script's digits.
bool IsNumberIn(const QString& text, int low, int high) {
    // Nine digits at most, so the largest value, 999999999, fits a 32-bit int and the loop cannot
    // overflow. Leading zeros count as digits: "00080" reads as 80, while ten digits fail whatever
    // their value.
    if (text.isEmpty() || text.size() > 9)
        return false;
    int value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value >= low && value <= high;
}

// Splitting keeps empty parts, so "10..0.1" has four parts and fails on the empty one, while
// "10.0.1" fails on the count. The limit of three characters refuses "0001", which the range alone
// would let through.
bool IsIpv4Address(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts)
        if (part.size() > 3 || !IsNumberIn(part, 0, 255))
            return false;
    return true;
}

// What is wrong with a non-empty value; empty when it passes.
QString ValueProblem(const TAttributeRule& rule, const QString& value) {
    // The texts returned are the end of a sentence: the caller puts the element and the attribute
    // in front.
    switch (rule.Kind) {
    case TKind::Word:
        if (CD::CodeOfWord(rule.Words, value) != CD::NoCode)
            return QString();
        return rule.Expected
                   ? QStringLiteral("%1 is not %2.")
                         .arg(Quoted(value), QLatin1String(rule.Expected))
                   : QStringLiteral("%1 is not one of %2.").arg(Quoted(value), WordList(rule));
    case TKind::ExactWord:
        // "Yes" fails here and gives ""Yes" is not one of YES, NO, written in upper case."
        for (const char* word : rule.Exact)
            if (value == QLatin1String(word))
                return QString();
        return QStringLiteral("%1 is not one of %2, written in upper case.")
            .arg(Quoted(value), WordList(rule));
    case TKind::Number:
        if (IsNumberIn(value, rule.Low, rule.High))
            return QString();
        return QStringLiteral("%1 is not a number from %2 to %3.")
            .arg(Quoted(value))
            .arg(rule.Low)
            .arg(rule.High);
    case TKind::Address:
        if (IsIpv4Address(value))
            return QString();
        return QStringLiteral("%1 is not an IPv4 address such as 192.168.1.20.").arg(Quoted(value));
    case TKind::Text:
        if (rule.High == 0 || value.size() <= rule.High)
            return QString();
        return QStringLiteral("%1 is longer than %2 characters.").arg(Quoted(value)).arg(rule.High);
    case TKind::Secret:
        // The same limit as for Text, but the message starts without the value, so that a password
        // does not end up in output or logs.
        if (rule.High == 0 || value.size() <= rule.High)
            return QString();
        return QStringLiteral("is longer than %1 characters.").arg(rule.High);
    }
    return QString();
}

// Changes only the letters A to Z, in its own copy of the text; other characters stay as they are.
// "CORVANE" becomes "corvane" and so matches the family's word.
QString AsciiLower(QString text) {
    for (QChar& c : text)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + (u'a' - u'A'));
    return text;
}

} // namespace

// The problems come in the order of the elements, with a missing version last. An absent element
// other than VERSION is not reported.
QStringList CheckDocumentAsGiven(const TrevAviXML& document) {
    if (!document.Loaded())
        return {QStringLiteral("No document was read.")};
    // A reader ignores the root's name, but this check insists on it, letter case included, and
    // stops here: the paths of some other format would only give a long list of unknown elements.
    if (document.RootName() != QLatin1String(E::Root))
        return {QStringLiteral("The root element is <%1>, not <%2>.")
                    .arg(EscapeControls(document.RootName()), QLatin1String(E::Root))};

    QStringList problems;
    // Holds the paths already checked, so a second element with the same path is recognised as a
    // repeat.
    QSet<QString> seen;
    // What lies inside an element that is not read is not read either, and
    // is not listed again.
    QStringList unread;
    bool versionGiven = false;
    for (const TGivenElement& element : document.GivenElements()) {
        const QString& path = element.Path;
        // Each prefix ends in a slash, so "NETWORK/" covers what lies inside NETWORK but not
        // NETWORK_SECURITY. This relies on an element being listed before its children, and on the
        // children of a first element coming before a later namesake.
        if (std::any_of(unread.cbegin(), unread.cend(),
                        [&path](const QString& prefix) { return path.startsWith(prefix); }))
            continue;
        // The escaped path is for messages only; lookups and comparisons use the path as given.
        const QString shownPath = EscapeControls(path);
        const TElementRule* rule = ElementRule(path);
        if (!rule) {
            problems << QStringLiteral("%1 is not an element the format knows.").arg(shownPath);
            unread << path + QLatin1Char('/');
            continue;
        }
        if (seen.contains(path)) {
            problems << QStringLiteral("%1 is given more than once; a device reads only the first.")
                            .arg(shownPath);
            unread << path + QLatin1Char('/');
            continue;
        }
        seen.insert(path);

        if (path == QLatin1String(E::Version)) {
            // Set before the text is compared, so a wrong or empty version gives one problem and
            // is not also reported as missing.
            versionGiven = true;
            if (element.Text != QLatin1String(CD::FormatVersion))
                problems << QStringLiteral("%1 %2 is not the format's version %3.")
                                .arg(shownPath, Quoted(element.Text),
                                     QLatin1String(CD::FormatVersion));
        } else if (path == QLatin1String(E::ProductFamily)) {
            const QString family = AsciiLower(element.Text);
            if (family != QLatin1String(CD::FamilyWireless) &&
                family != QLatin1String(CD::FamilyEthernet))
                problems << QStringLiteral("%1 %2 is not one of %3, %4.")
                                .arg(shownPath, Quoted(element.Text),
                                     QLatin1String(CD::FamilyWireless),
                                     QLatin1String(CD::FamilyEthernet));
        }

        // VERSION and PRODUCTFAMILY pass through here too; having no rules, they get each
        // attribute reported as unknown.
        for (const auto& [name, value] : element.Attributes) {
            const TAttributeRule* attribute = AttributeRule(*rule, name);
            // An unknown name may be a misspelt secret: its value is not shown.
            if (!attribute) {
                problems << QStringLiteral("%1 %2 is not an attribute the format knows.")
                                .arg(shownPath, EscapeControls(name));
                continue;
            }
            // An empty value means the same as an absent attribute, so there is nothing to judge,
            // and ValueProblem can count on a value that is not empty.
            if (value.isEmpty())
                continue;
            // The name needs no escaping here, as it has just matched one in the tables.
            if (const QString problem = ValueProblem(*attribute, value); !problem.isEmpty())
                problems << QStringLiteral("%1 %2 %3").arg(shownPath, name, problem);
        }
    }
    if (!versionGiven)
        problems << QStringLiteral("%1 is missing; the format's version is %2.")
                        .arg(QLatin1String(E::Version), QLatin1String(CD::FormatVersion));
    return problems;
}
