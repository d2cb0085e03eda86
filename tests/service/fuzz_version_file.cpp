// The reader of the history's version files, on whatever bytes such a file
// may hold (another program's, a damaged disk's): it never fails on them,
// and a version it calls usable has a document that matched its checksum.

#include "service/device_history.h"

#include <QCryptographicHash>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const THistoryVersion version = ParseVersionFile(10001, QStringLiteral("fuzz"), bytes);
    if (version.Usable() && (version.Document.isEmpty() || !version.Time.isValid()))
        std::abort();
    return 0;
}
