/*
 * Turns passphrases into wireless keys: WPA through PBKDF2, 64-bit WEP through plain integer
 * arithmetic, 128-bit WEP through MD5. The WPA and 128-bit WEP paths fetch their OpenSSL functions
 * through Crypto(), which loads the library once per process and leaves null pointers if that
 * fails, so each user tests its pointers before calling. CachedWpaPsk wraps DeriveWpaPsk with a
 * process-wide map under its own mutex.
 */
#include "key_derivation.h"

#include <cstdio>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <openssl/evp.h>
#include <string>
#include <utility>

namespace Devsim {
namespace {

// OpenSSL's digests, loaded on the first key derivation. Most processes that
// load the simulated libraries derive no key at all (the program starting,
// a listing), and libcrypto costs more to load than the libraries
// themselves: it is not linked.
struct TCrypto {
    decltype(&PKCS5_PBKDF2_HMAC_SHA1) Pbkdf2HmacSha1 = nullptr;
    decltype(&EVP_Digest) Digest = nullptr;
    decltype(&EVP_md5) Md5 = nullptr;
};

// Gives null when the library lacks the name, which callers must test for before they call.
template <typename Function> Function Symbol(void* library, const char* name) {
    return reinterpret_cast<Function>(::dlsym(library, name));
}

const TCrypto& Crypto() {
    // A function static is initialised once even with several threads calling. A failed load is
    // kept too, so it is neither retried nor reported again.
    static const TCrypto crypto = [] {
        TCrypto loaded;
        // The handle is never closed, because the function pointers taken from it stay in use for
        // the rest of the process.
        void* library = ::dlopen(DEVSIM_LIBCRYPTO, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* error = ::dlerror();
            std::fprintf(stderr, "norvel-devsim: %s; no keys are derived\n",
                         error ? error : DEVSIM_LIBCRYPTO " cannot be loaded");
            return loaded;
        }
        loaded.Pbkdf2HmacSha1 =
            Symbol<decltype(loaded.Pbkdf2HmacSha1)>(library, "PKCS5_PBKDF2_HMAC_SHA1");
        loaded.Digest = Symbol<decltype(loaded.Digest)>(library, "EVP_Digest");
        loaded.Md5 = Symbol<decltype(loaded.Md5)>(library, "EVP_md5");
        return loaded;
    }();
    return crypto;
}

} // namespace

bool IsValidWpaPassphrase(std::string_view passphrase) {
    if (passphrase.size() < 8 || passphrase.size() > 63)
        return false;
    // Bytes above 0x7F fail whether char is signed (negative, so below 0x20) or unsigned (above
    // 0x7E).
    for (const char c : passphrase)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

std::optional<WpaPsk> DeriveWpaPsk(std::string_view passphrase, std::string_view ssid) {
    if (!IsValidWpaPassphrase(passphrase) || ssid.empty() || ssid.size() > 32)
        return std::nullopt;
    const TCrypto& crypto = Crypto();
    WpaPsk psk{};
    if (!crypto.Pbkdf2HmacSha1 ||
        crypto.Pbkdf2HmacSha1(passphrase.data(), static_cast<int>(passphrase.size()),
                              reinterpret_cast<const unsigned char*>(ssid.data()),
                              static_cast<int>(ssid.size()), 4096, static_cast<int>(psk.size()),
                              psk.data()) != 1)
        return std::nullopt;
    return psk;
}

std::optional<WpaPsk> CachedWpaPsk(std::string_view passphrase, std::string_view ssid) {
    static std::mutex mutex;
    // Refused pairs are stored as well, as an empty optional.
    static std::map<std::pair<std::string, std::string>, std::optional<WpaPsk>> cache;
    std::pair<std::string, std::string> key{passphrase, ssid};
    {
        std::lock_guard lock(mutex);
        if (const auto found = cache.find(key); found != cache.end())
            return found->second;
    }
    // Derived without the lock, so that a slow derivation does not hold up other threads. Two
    // threads may derive the same pair; emplace then keeps the first result, which is equal.
    std::optional<WpaPsk> psk = DeriveWpaPsk(passphrase, ssid);
    std::lock_guard lock(mutex);
    if (cache.size() >= 64)
        cache.clear();
    cache.emplace(std::move(key), psk);
    return psk;
}

std::array<Wep64Key, 4> DeriveWep64Keys(std::string_view passphrase) {
    std::uint8_t seed[4] = {};
    // For "abcde" the fifth character folds back onto the first: seed[0] is 0x61 ^ 0x65 = 0x04.
    for (std::size_t i = 0; i < passphrase.size(); ++i)
        seed[i % 4] ^= static_cast<std::uint8_t>(passphrase[i]);
    std::uint32_t value = std::uint32_t(seed[0]) | std::uint32_t(seed[1]) << 8 |
                          std::uint32_t(seed[2]) << 16 | std::uint32_t(seed[3]) << 24;
    std::array<Wep64Key, 4> keys{};
    for (Wep64Key& key : keys) {
        for (std::uint8_t& byte : key) {
            // Unsigned arithmetic wraps at 32 bits, as the generator needs. The value runs on from
            // key to key, which makes the four differ.
            value = value * 0x343FDu + 0x269EC3u;
            byte = static_cast<std::uint8_t>(value >> 16);
        }
    }
    return keys;
}

Wep128Key DeriveWep128Key(std::string_view passphrase) {
    Wep128Key key{};
    if (passphrase.empty())
        return key;
    unsigned char block[64];
    for (std::size_t i = 0; i < sizeof block; ++i)
        block[i] = static_cast<unsigned char>(passphrase[i % passphrase.size()]);
    const TCrypto& crypto = Crypto();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!crypto.Digest || !crypto.Md5 ||
        crypto.Digest(block, sizeof block, digest, &length, crypto.Md5(), nullptr) != 1 ||
        length < key.size())
        return key;
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = digest[i];
    return key;
}

} // namespace Devsim
