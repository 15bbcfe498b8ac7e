// SPDX-License-Identifier: GPL-3.0-or-later
// The ID-token nonce check of the loopback server, and the JWT reader under it. The input is a
// nonce, a line break, and a token.

#include "fuzz_support.h"
#include "platform/crypto/jwt.h"
#include "services/local_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const qsizetype split = input.indexOf('\n');
    const QString nonce = QString::fromUtf8(split < 0 ? QByteArray() : input.left(split));
    const QString token = QString::fromUtf8(split < 0 ? input : input.mid(split + 1));
    const bool carries = LocalServer::idTokenCarriesNonce(token, nonce);
    fuzz::check(!carries || !nonce.isEmpty(), "an empty nonce never matches");
    if (carries)
        fuzz::check(JsonWebToken::parse(token).has_value(), "a matching token parses");
    (void)decodeBase64Url(token);
    return 0;
}
