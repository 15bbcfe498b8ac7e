// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/auth/auth_client.h"

#include "platform/auth/google_sign_in_client.h"

// Supplies default answers for clients with nothing to do: no reset code is waiting, and signing
// out succeeds.
AuthClient::~AuthClient() = default;

QCoro::Task<bool> AuthClient::awaitsResetCode() const
{
    co_return false;
}

GoogleSignInClient::~GoogleSignInClient() = default;

QCoro::Task<Result<void>> GoogleSignInClient::signOut()
{
    co_return {};
}
