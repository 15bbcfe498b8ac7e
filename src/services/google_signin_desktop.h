// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The desktop Google sign-in request: the OpenID Connect implicit flow, opened in the user's
// browser, whose result comes back to the loopback callback server (LocalServer).

#include "platform/deployment_settings.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace GoogleSignIn {

// The 64 characters of nonces. There is no "W": its absence is part of the format.
inline constexpr char16_t kNonceAlphabet[]
    = u"0123456789ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvwxyz-._";
inline constexpr int kNonceLength = 32;

// Where the browser is sent back to: the loopback server listening on `port`.
QString redirectUri(quint16 port);

// 32 characters drawn uniformly from the nonce alphabet with the secure random source.
QString generateNonce();

// The authorisation request for `nonce`, back to the server on `port`: scope, response_type,
// redirect_uri, client_id, nonce and prompt, in this order, as URL query components.
QUrl authorizationUrl(const GoogleSignInOptions &options, const QString &nonce, quint16 port);

// The nonce of the latest request, until a sign-in completes with it. In memory only.
std::optional<QString> &pendingNonce();

// Opens a URL outside the app (the default browser); answers whether it could.
using UrlOpener = std::function<QCoro::Task<bool>(QUrl)>;
// Replaces the opener (tests record or drive the URL); an empty one restores the system's.
void setUrlOpener(UrlOpener opener);

// Makes a new pending nonce and opens the request with the deployment's Google settings, back
// to the server on `port`. Completes once the opener has answered; its answer is not examined.
QCoro::Task<> googleSigninWithWeb(GoogleSignInOptions options, quint16 port);

} // namespace GoogleSignIn
