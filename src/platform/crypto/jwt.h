// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// JSON Web Tokens in compact form (RFC 7519): three Base64url parts, a header and a payload
// that are JSON objects, and a signature; and the RS256 check of that signature.

#include <QByteArray>
#include <QJsonObject>
#include <QStringView>

#include <optional>

struct JsonWebToken {
    QJsonObject header;
    QJsonObject payload;
    QByteArray signingInput; // "header.payload" as sent, which the signature covers
    QByteArray signature;

    // Nothing unless the text has exactly that form.
    static std::optional<JsonWebToken> parse(QStringView token);

    // Whether the signature is RSASSA-PKCS1-v1_5 with SHA-256 over the signing input, under
    // the RSA key with this modulus and exponent (big-endian bytes). A modulus under 2048 bits, or
    // an exponent that is even, 1 or over 256 bits, verifies nothing.
    bool verifyRs256(const QByteArray &modulus, const QByteArray &exponent) const;
};

// Base64url without padding (padding tolerated), as JWTs and JWKs use it; nothing for other text.
std::optional<QByteArray> decodeBase64Url(QStringView text);
