#include "services/auth_service.h"

#include "platform/default_app.h"
#include "platform/devlog.h"

QCoro::Task<bool> AuthService::isLoggedIn()
{
    const DefaultApp *app = DefaultApp::current();
    if (!app) {
        qCWarning(lcDev) << "isLoggedIn: no default application initialised";
        co_return false;
    }
    co_return app->auth().currentUser().has_value();
}
