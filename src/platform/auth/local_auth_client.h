#pragma once

// The embedded account service, for a deployment without a hosted project. Its accounts
// live in the data folder.

#include "platform/auth/auth_client.h"

class LocalAuthClient : public AuthClient
{
    Q_OBJECT
public:
    explicit LocalAuthClient(QString dataDir, QObject *parent = nullptr);

    std::optional<AuthUser> currentUser() const override;

private:
    QString m_dataDir;
    std::optional<AuthUser> m_current;
};
