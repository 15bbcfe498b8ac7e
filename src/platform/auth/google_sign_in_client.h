// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The platform's Google sign-in client, of which Quillbox uses only the sign-out. On the
// desktop the Google session lives in the user's browser, so there is nothing of ours to end:
// the default client's sign-out always succeeds.

#include "records/result.h"

#include <QCoroTask>

class GoogleSignInClient
{
public:
    virtual ~GoogleSignInClient();
    virtual QCoro::Task<Result<void>> signOut();
};
