// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Verifies a Google ID token for the embedded account service: the issuer's published keys
// (fetched for each sign-in), the RS256 signature, the issuer, the audience and authorized
// party, the expiry and the subject.

#include "platform/deployment_settings.h"
#include "records/result.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>

#include <functional>

namespace GoogleIdToken {

// The token's verified claims, or CredentialRefused ("INVALID_IDP_RESPONSE : why"), or
// NetworkUnavailable when the issuer's keys cannot be fetched.
QCoro::Task<Result<QJsonObject>> verify(
    QString idToken, GoogleSignInOptions google, std::function<QDateTime()> clock);

} // namespace GoogleIdToken
