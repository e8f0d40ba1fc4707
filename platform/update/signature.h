// Ed25519 signatures of update packages, checked with OpenSSL's libcrypto.
#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace update {

// The 32-byte Ed25519 public key written in the settings as base64; std::nullopt when the text
// is not that.
std::optional<QByteArray> decodePublicKey(const QString& base64);

// Whether signature (64 bytes) is publicKey's (32 bytes) Ed25519 signature of message. Any
// malformed input is simply not a valid signature.
bool verifyEd25519(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature);

} // namespace update
