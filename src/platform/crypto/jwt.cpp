// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/crypto/jwt.h"

#include <QJsonDocument>

#include <memory>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

namespace {

// One deleter for all the OpenSSL types used here; the pointer's type picks the overload, so a new
// type needs its own line.
struct Free {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
    void operator()(EVP_PKEY_CTX *ctx) const { EVP_PKEY_CTX_free(ctx); }
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
    void operator()(OSSL_PARAM_BLD *bld) const { OSSL_PARAM_BLD_free(bld); }
    void operator()(OSSL_PARAM *params) const { OSSL_PARAM_free(params); }
    void operator()(BIGNUM *bn) const { BN_free(bn); }
};
template<typename T> using Owned = std::unique_ptr<T, Free>;

// Only an object is accepted: valid JSON that is an array, such as "[1]", gives nothing, just like
// broken Base64url or broken JSON.
std::optional<QJsonObject> jsonObject(QStringView part)
{
    const std::optional<QByteArray> bytes = decodeBase64Url(part);
    if (!bytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// Leading zero bytes do not change the number. An empty array gives zero, which verifyRs256()
// refuses as an exponent because it is even.
Owned<BIGNUM> bignum(const QByteArray &bigEndian)
{
    return Owned<BIGNUM>(BN_bin2bn(reinterpret_cast<const unsigned char *>(bigEndian.constData()),
        static_cast<int>(bigEndian.size()), nullptr));
}

} // namespace

std::optional<QByteArray> decodeBase64Url(QStringView text)
{
    while (text.endsWith(u'='))
        text.chop(1);
    // Checked by hand because fromBase64() by default skips characters outside the alphabet, and
    // different texts would then decode to the same bytes.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
            || u == u'-' || u == u'_';
        if (!ok)
            return std::nullopt;
    }
    // One character over a multiple of four carries only 6 bits, too few for a byte. Two over give
    // one byte, three give two.
    if (text.size() % 4 == 1)
        return std::nullopt;
    return QByteArray::fromBase64(
        text.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Checks the form alone. The contents are unproven until verifyRs256() has returned true.
std::optional<JsonWebToken> JsonWebToken::parse(QStringView token)
{
    const qsizetype first = token.indexOf(u'.');
    const qsizetype second = first < 0 ? -1 : token.indexOf(u'.', first + 1);
    // Refuses a missing or leading first dot, a missing second dot, an empty payload and a third
    // dot. For "a.b.c" the dots are at 1 and 3, which passes this test.
    if (first <= 0 || second <= first + 1 || token.indexOf(u'.', second + 1) >= 0)
        return std::nullopt;
    const auto header = jsonObject(token.left(first));
    const auto payload = jsonObject(token.mid(first + 1, second - first - 1));
    const auto signature = decodeBase64Url(token.mid(second + 1));
    if (!header || !payload || !signature)
        return std::nullopt;
    // Both parts have decoded by now, so they hold only ASCII and toLatin1() loses nothing. The
    // signature covers this text as sent, so it must not be rebuilt from the parsed JSON.
    return JsonWebToken {*header, *payload, token.left(second).toLatin1(), *signature};
}

// Always checks RS256 and reads neither the header nor the payload: what the token says about its
// own algorithm has no influence here.
bool JsonWebToken::verifyRs256(const QByteArray &modulus, const QByteArray &exponent) const
{
    const Owned<BIGNUM> n = bignum(modulus);
    const Owned<BIGNUM> e = bignum(exponent);
    // A public exponent is odd, at least 3 and below 2^256: with 1 (or any even number) a
    // "signature" can be made without the private key.
    if (!n || !e || !BN_is_odd(e.get()) || BN_is_one(e.get()) || BN_num_bits(e.get()) > 256)
        return false;
    Owned<OSSL_PARAM_BLD> builder(OSSL_PARAM_BLD_new());
    if (!builder || !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, n.get())
        || !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get()))
        return false;
    // The builder only refers to n and e until this call copies them, so both must still be alive
    // here.
    const Owned<OSSL_PARAM> params(OSSL_PARAM_BLD_to_param(builder.get()));
    Owned<EVP_PKEY_CTX> keyContext(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    // Filled by EVP_PKEY_fromdata and handed to an owner right after the check, so that the later
    // returns free it.
    EVP_PKEY *raw = nullptr;
    if (!params || !keyContext || EVP_PKEY_fromdata_init(keyContext.get()) != 1
        || EVP_PKEY_fromdata(keyContext.get(), &raw, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
        return false;
    const Owned<EVP_PKEY> key(raw);
    if (EVP_PKEY_get_bits(key.get()) < 2048) // too weak to trust
        return false;
    const Owned<EVP_MD_CTX> digest(EVP_MD_CTX_new());
    // EVP_DigestVerify returns 1 for a match, 0 for a mismatch and possibly a negative number for
    // an error, so it is compared with 1 and not used as a truth value. RSA keys use PKCS #1 v1.5
    // padding here unless told otherwise.
    return digest && EVP_DigestVerifyInit(digest.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1
        && EVP_DigestVerify(digest.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
               static_cast<size_t>(signature.size()),
               reinterpret_cast<const unsigned char *>(signingInput.constData()),
               static_cast<size_t>(signingInput.size()))
        == 1;
}
