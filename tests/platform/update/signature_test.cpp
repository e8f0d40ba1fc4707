// Tests of the Ed25519 check: a good signature passes, any change to key, message or signature fails.
#include <gtest/gtest.h>

#include "platform/update/signature.h"
#include "updatetestsupport.h"

namespace {

// The message has the shape of an update statement: a first line, the program, the version and 64
// hex characters. The signer's key must accept it untouched, and each single change below must
// make verification return false.
TEST(Signature, OnlyTheSignersUntouchedMessagePasses) {
    updatetest::Signer signer, stranger;
    const QByteArray message = "QuillanorEntry update\nQuillanorEntry\n1.0.1\n" + QByteArray(64, 'a') + "\n";
    const QByteArray sig = signer.sign(message);
    // Signer::sign returns an empty array when OpenSSL fails, so checking for 64 bytes also shows
    // that signing worked.
    ASSERT_EQ(sig.size(), 64);
    const auto key = update::decodePublicKey(signer.publicKeyBase64());
    ASSERT_TRUE(key.has_value());
    const auto otherKey = update::decodePublicKey(stranger.publicKeyBase64());
    ASSERT_TRUE(otherKey.has_value());

    EXPECT_TRUE(update::verifyEd25519(*key, message, sig));
    QByteArray flippedMessage = message;
    // Byte 30 lies in the second line, and XOR with 1 changes only its lowest bit.
    flippedMessage[30] = static_cast<char>(flippedMessage[30] ^ 1);
    QByteArray flippedSig = sig;
    // XOR with 0x80 flips the top bit of byte 5, so the signature changes but keeps its 64-byte
    // length.
    flippedSig[5] = static_cast<char>(flippedSig[5] ^ 0x80);
    EXPECT_FALSE(update::verifyEd25519(*key, flippedMessage, sig));
    EXPECT_FALSE(update::verifyEd25519(*key, message + "x", sig));
    EXPECT_FALSE(update::verifyEd25519(*key, message, flippedSig));
    EXPECT_FALSE(update::verifyEd25519(*otherKey, message, sig));
    // An all-zero signature of the right length, a 63-byte signature, a 31-byte key and an empty
    // key must each be refused.
    EXPECT_FALSE(update::verifyEd25519(*key, message, QByteArray(64, '\0')));
    EXPECT_FALSE(update::verifyEd25519(*key, message, sig.left(63)));
    EXPECT_FALSE(update::verifyEd25519(key->left(31), message, sig));
    EXPECT_FALSE(update::verifyEd25519(QByteArray(), message, sig));
}

TEST(Signature, PublicKeyIsBase64OfThirtyTwoBytes) {
    // Every key byte is 0x07, so a decoded key can be compared with raw byte for byte.
    const QByteArray raw(32, '\x07');
    // Only the exact base64 text, alone or wrapped in whitespace, is accepted. Empty text, 31 or
    // 33 encoded bytes, non-base64 text and the hex form of the same 32 bytes are refused.
    const struct {
        QString text;
        bool valid;
    } table[] = {
        {QString::fromLatin1(raw.toBase64()), true},
        {" " + QString::fromLatin1(raw.toBase64()) + "\n", true},
        {"", false},
        {QString::fromLatin1(raw.left(31).toBase64()), false},
        {QString::fromLatin1((raw + "x").toBase64()), false},
        {"not base64 at all!", false},
        {QString::fromLatin1(raw.toHex()), false},
    };
    for (const auto& row : table) {
        const auto key = update::decodePublicKey(row.text);
        // The row's text goes into the failure message so the failing row can be identified.
        EXPECT_EQ(key.has_value(), row.valid) << row.text.toStdString();
        if (key) {
            // The whitespace-wrapped row must also decode to exactly the 32 raw bytes.
            EXPECT_EQ(*key, raw);
        }
    }
}

} // namespace
