#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct TEditorSettings;
struct TVelm;

// Option bits of IsValidText.
namespace TextOption {
enum : int {
    NotEmpty = 1, // the text must not be empty
    HexOnly = 2,  // every character is 0-9, A-F or a-f; an empty text passes
};
}

// Whether the text meets every condition of the option bits.
bool IsValidText(const QString& text, int options);

// Tests the edited settings before a configuration document is built from
// them. The list is cleared and then always holds a complete HTML fragment:
// the heading, one list item per failed rule in the order of the rules, and
// the closing lines. True when no rule failed. Talks to no device and changes
// nothing but the list.
bool CheckConfig(const TEditorSettings& settings, QStringList& messages);

// Tests that the document built from the settings stays readable: a reader
// takes no more than its first 4096 bytes. The list is filled as CheckConfig
// fills it, naming the longest text as the one to shorten. True when the
// document fits.
bool CheckDocumentSize(const TEditorSettings& settings, qsizetype documentBytes,
                       QStringList& messages);

// The configuration document for the editor's settings, checked first. When
// the check or the document's size finds problems, the answer is an empty
// text, `problems` holds the check's HTML lines and the device record is left
// as it was. Otherwise the document as WriteConfigDocument builds it
// (config/config_writer.h), with its effects on the device record and its
// exception, and `problems` is empty.
QByteArray BuildCheckedDocument(const TEditorSettings& settings, TVelm& device,
                                QStringList& problems);
