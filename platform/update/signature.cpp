// Checking Ed25519 signatures through the EVP interface of libcrypto.
#include "platform/update/signature.h"

#include <memory>

#include <openssl/evp.h>

namespace update {

// Trims the text and aborts the decode on any character outside base64; only exactly 32 decoded
// bytes count as a key.
std::optional<QByteArray> decodePublicKey(const QString& base64) {
    const auto key =
        QByteArray::fromBase64Encoding(base64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!key || key.decoded.size() != 32) return std::nullopt;
    return key.decoded;
}

bool verifyEd25519(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature) {
    // Wrong sizes return false before libcrypto is touched, so the fixed lengths 32 and 64 below
    // always match the buffers.
    if (publicKey.size() != 32 || signature.size() != 64) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()), 32),
        &EVP_PKEY_free);
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 is checked in one pass: the init gets no digest, and EVP_DigestVerify takes the
    // whole message at once.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()), 64,
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            static_cast<std::size_t>(message.size())) == 1;
}

} // namespace update
