#pragma once

// The account operations the screens use, answered as plain results. Stateless: every call
// goes to the authentication client of the default application.

#include <QCoroTask>

class AuthService
{
public:
    AuthService() = delete;

    // Whether the authentication client has a signed-in user. Never fails: without a default
    // application there is nobody signed in.
    static QCoro::Task<bool> isLoggedIn();
};
