#include "platform/auth/local_auth_client.h"

LocalAuthClient::LocalAuthClient(QString dataDir, QObject *parent)
    : AuthClient(parent)
    , m_dataDir(std::move(dataDir))
{ }

std::optional<AuthUser> LocalAuthClient::currentUser() const
{
    return m_current;
}
