#pragma once

#include <QString>
#include <QStringList>

struct TEditorSettings;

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
