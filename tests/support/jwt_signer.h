// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Makes RS256-signed ID tokens and the key set that verifies them, as an OpenID provider
// publishes it, for tests that stand in for Google.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

// Serves both sides of token verification from one RSA key pair made at construction: keySet()
// publishes the public half and sign() uses the private half, so a token verifies against the key
// set of the same object. A second signer has a different key, and its tokens fail against the
// first one's set even under an equal key id. Nothing changes after construction, so the two can
// be called in either order.
class JwtSigner
{
public:
    explicit JwtSigner(QString keyId = QStringLiteral("test-key"))
        : m_keyId(std::move(keyId))
        , m_key(EVP_RSA_gen(2048), &EVP_PKEY_free)
    { }

    // {"keys": [ {kty, kid, alg, use, n, e} ]}
    QByteArray keySet() const
    {
        const QJsonObject key {{QStringLiteral("kty"), QStringLiteral("RSA")},
            {QStringLiteral("kid"), m_keyId}, {QStringLiteral("alg"), QStringLiteral("RS256")},
            {QStringLiteral("use"), QStringLiteral("sig")},
            {QStringLiteral("n"), base64Url(bignum(OSSL_PKEY_PARAM_RSA_N))},
            {QStringLiteral("e"), base64Url(bignum(OSSL_PKEY_PARAM_RSA_E))}};
        return QJsonDocument(QJsonObject {{QStringLiteral("keys"), QJsonArray {key}}})
            .toJson(QJsonDocument::Compact);
    }

    // A non-empty keyId replaces the signer's own id in the header while the signing key stays the
    // same, so a token can name a key that keySet() does not list.
    QString sign(const QJsonObject &claims, const QString &keyId = {}) const
    {
        const QJsonObject header {{QStringLiteral("alg"), QStringLiteral("RS256")},
            {QStringLiteral("typ"), QStringLiteral("JWT")},
            {QStringLiteral("kid"), keyId.isEmpty() ? m_keyId : keyId}};
        // The signature covers these exact bytes, so the same buffer goes into the result instead
        // of being serialised a second time.
        const QByteArray input = base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact)).toLatin1()
            + '.' + base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact)).toLatin1();
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        size_t size = 0;
        EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, m_key.get());
        // With no output buffer this call reports the largest size the signature can have, 256
        // bytes for a 2048-bit key. The second call writes the signature and sets size to the
        // length used, which the resize then applies.
        EVP_DigestSign(ctx.get(), nullptr, &size, reinterpret_cast<const unsigned char *>(input.constData()),
            static_cast<size_t>(input.size()));
        QByteArray signature(static_cast<qsizetype>(size), '\0');
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &size,
            reinterpret_cast<const unsigned char *>(input.constData()), static_cast<size_t>(input.size()));
        signature.resize(static_cast<qsizetype>(size));
        return QString::fromLatin1(input) + u'.' + base64Url(signature);
    }

    // The URL alphabet without padding: the bytes FB FF are "+/8=" in plain base64 and "-_8" here.
    static QString base64Url(const QByteArray &bytes)
    {
        return QString::fromLatin1(
            bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }

private:
    QByteArray bignum(const char *name) const
    {
        // Starting from null makes OpenSSL allocate the number, which this method then owns and
        // frees. The buffer has the number's minimal length, so there are no leading zero bytes:
        // the exponent 65537 becomes 01 00 01, or "AQAB" once encoded.
        BIGNUM *bn = nullptr;
        EVP_PKEY_get_bn_param(m_key.get(), name, &bn);
        QByteArray out(BN_num_bytes(bn), '\0');
        BN_bn2bin(bn, reinterpret_cast<unsigned char *>(out.data()));
        BN_free(bn);
        return out;
    }

    QString m_keyId;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};
