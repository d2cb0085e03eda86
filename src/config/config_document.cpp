/*
 * Translates between the words and codes of a table by linear search, the first match winning, and
 * tests whether a text can go into the document.
 */
#include "config_document.h"

namespace ConfigDocument {
namespace {

char16_t AsciiUpper(char16_t c) {
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

bool EqualsIgnoringAsciiCase(QStringView text, std::string_view word) {
    // Equal lengths also keep the index into `word` within bounds in the loop below.
    if (text.size() != qsizetype(word.size()))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (AsciiUpper(text[i].unicode()) != AsciiUpper(char16_t(word[size_t(i)])))
            return false;
    }
    return true;
}

} // namespace

int CodeOfWord(TWordTable table, QStringView word) {
    if (word.isEmpty())
        return NoCode;
    for (const TWordCode& entry : table) {
        if (EqualsIgnoringAsciiCase(word, entry.Word))
            return entry.Code;
    }
    return NoCode;
}

QString WordOfCode(TWordTable table, int code) {
    for (const TWordCode& entry : table) {
        if (entry.Code == code)
            return QString::fromLatin1(entry.Word.data(), qsizetype(entry.Word.size()));
    }
    return QString();
}

bool IsDocumentText(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
        // A high surrogate directly followed by a low one is a single character. The extra step
        // passes over the second half, which the test below would refuse on its own: D83D DE00
        // passes, DE00 D83D fails at its first unit.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(c))
            return false;
    }
    return true;
}

} // namespace ConfigDocument
