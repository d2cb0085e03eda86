// Fuzz target of the configuration reader: any bytes go through LoadFromText
// and every getter. Besides the sanitizers' findings, the reader's promises
// are checked: a failed load shows exactly one error box and leaves the
// answers of an empty document; a successful one shows at most the warning;
// keys have the lengths of their kind.

#include "config/config_document.h"
#include "config/nvrlibxml.h"
#include "config/reader_answers.h"
#include "core/message_box.h"
#include "device/device_libraries.h"
#include "platform/debug_output.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

namespace CD = ConfigDocument;

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// Stand-ins for the library's key generation. They fill the buffers exactly
// as far as the library's interface allows, so a smaller buffer in the reader
// shows up as an overflow, and they fail for some passphrases, as a library
// may.
void FillKey(char* buffer, int digits) {
    std::memset(buffer, 'A', size_t(digits));
    buffer[digits] = '\0';
}

NvrStatus FuzzWepKeys(const char* passphrase, char* key1, char* key2, char* key3, char* key4,
                      char* key128) {
    Check(std::strlen(passphrase) > 0);
    for (char* key : {key1, key2, key3, key4})
        FillKey(key, CD::Wep64KeyDigits);
    FillKey(key128, CD::Wep128KeyDigits);
    return passphrase[0] == '!' ? NVR_ERR_PARAMETER : NVR_OK;
}

NvrStatus FuzzWpaKeys(const char* passphrase, const char* ssid, char* key) {
    Check(std::strlen(passphrase) > 0);
    (void)std::strlen(ssid);
    FillKey(key, CD::WpaKeyDigits);
    return passphrase[0] == '!' ? NVR_ERR_PARAMETER : NVR_OK;
}

bool KeyLength(const QString& key, int digits) {
    return key.isEmpty() || key.size() == digits;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Platform::SetDebugOutputSink([](std::string_view) {});
    RemoteLib.nvrNetworkGenerateWepKeys = FuzzWepKeys;
    RemoteLib.nvrNetworkGenerateWpaKeys = FuzzWpaKeys;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MessageBox::TTestScope boxes;
    TrevAviXML reader;
    const int result = reader.LoadFromText(QByteArrayView(data, qsizetype(size)));
    const QStringList answers = ReaderAnswers(reader);
    const QList<MessageBox::TShown> shown = boxes.TakeShown();
    if (result != 0) {
        Check(result == -1);
        Check(answers == AbsentAnswers());
        Check(shown.size() == 1 && shown[0].kind == MessageBox::Kind::Error);
    } else {
        Check(shown.isEmpty() || (shown.size() == 1 && shown[0].kind == MessageBox::Kind::Warning));
        const qsizetype keys = answers.size() - 6;
        for (int index = 0; index < CD::WepKeyCount; ++index)
            Check(KeyLength(answers[keys + index], CD::Wep64KeyDigits));
        Check(KeyLength(answers[keys + 4], CD::Wep128KeyDigits));
        Check(KeyLength(answers[keys + 5], CD::WpaKeyDigits));
    }
    reader.FreeDocument();
    Check(ReaderAnswers(reader) == AbsentAnswers());
    return 0;
}
