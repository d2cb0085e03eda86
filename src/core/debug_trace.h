#pragma once

#include <QString>

#include <string>
#include <string_view>

// One formatted line to the debugger output, ended by CR LF. DebugTrace writes
// only when the program was started with "-debug"; DebugTraceAlways always.
// The format takes printf conversions; texts are passed as UTF-8 C strings.
void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugTraceAlways(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Secrets never reach a trace, a dump or a message unmasked.
inline constexpr std::string_view MaskedSecret = "********";

// The attributes whose values are secrets: password, key, key1 to key4 and
// passphrase.
bool IsSecretAttribute(std::string_view name);

// A configuration text with the values of the secret attributes replaced by
// MaskedSecret; an empty value stays empty, so the dump still tells that there
// is none.
std::string MaskSecrets(std::string_view text);
QString MaskSecrets(const QString& text);
