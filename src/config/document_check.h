#pragma once

#include <QStringList>

class TrevAviXML;

// The check of a configuration document as it is given, before anything is
// built from it. The getters answer a default for whatever they do not know
// (an unknown encryption mode reads as OPEN, channel "15" as 6), so a document
// rebuilt from their answers always looks sound; a typo in a file would
// quietly become a default on every device it is applied to. This check
// refuses, one line each, naming the element, the attribute and the value:
// - a root other than NORVEL, a VERSION other than the format's (or none),
//   a PRODUCTFAMILY other than corvane or tessel (it may be left out, as the
//   writer does for products of other makers);
// - an element or an attribute that the format does not have, and an element
//   given twice (a reader takes the first);
// - a word that is not in its table (letter case aside, as the getters
//   match them), a Boolean other than YES or NO and a CAN encryption type
//   other than RC4 or NONE (both exactly as written: the getters compare them
//   so), a channel outside 1 to 14, an active key outside 1 to 4;
// - a port or an MTU that is not a decimal number in its range, an address
//   that is not a dotted IPv4 address;
// - an SSID, a name or a password longer than the document can hold.
// Empty and absent attributes mean the same and pass. A secret's value is
// never quoted; other values are quoted with their control characters
// escaped. Empty when the document passes; talks to no device and shows no
// box.
QStringList CheckDocumentAsGiven(const TrevAviXML& document);
