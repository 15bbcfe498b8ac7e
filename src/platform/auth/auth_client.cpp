#include "platform/auth/auth_client.h"

AuthClient::~AuthClient() = default;
