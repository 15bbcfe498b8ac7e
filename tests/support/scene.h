// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Drives the app's real QML scene as a user would: finds items by objectName, types with key
// events and clicks with the mouse.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/app_paths.h"
#include "platform/clipboard.h"
#include "platform/settings.h"
#include "providers/icons/icon_cache.h"
#include "services/db_service.h"
#include "view/shell/app_shell.h"

#include <QDir>
#include <QFontInfo>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace Scene {

// Readies an engine as the app's main does, on the installed default application: its services,
// the settings of the configuration folder and a clipboard guard of the engine's own
// (`clipboard(engine)`), a sign-in server on that port (any free one by default), and site icons kept in the
// application's data folder, fetched with these limits.
inline void configureEngine(QQmlEngine &engine, IconLookupLimits iconLimits = {}, quint16 signInPort = 0)
{
    DefaultApp &app = *DefaultApp::current();
    auto *settings = new Settings(AppPaths::settingsFile(), &engine);
    auto *clipboard = new SecretClipboard(*settings, &engine);
    AppShell::configureEngine(engine,
        {app.authService(), app.db(), app.knownVaults(), app.auth(), *clipboard, *settings, signInPort,
            app.settings().google,
            std::make_shared<const IconCache>(IconCache::Options {
                QDir(app.dataDir()).filePath(QStringLiteral("cache/icons")), std::move(iconLimits)})});
}

// Installs a default application on the embedded store in `dataDir` with ada@example.com
// (password "long enough", profile name "ada") signed in; answers her uid.
inline QString installSignedIn(const QString &dataDir)
{
    DefaultApp::install(syncWait(DefaultApp::create(DeploymentSettings {}, dataDir)));
    const QString uid = syncWait(DefaultApp::current()->auth().createUserWithEmailAndPassword(
                                     QStringLiteral("ada@example.com"), QStringLiteral("long enough")))
                            .value()
                            .uid;
    if (!syncWait(DefaultApp::current()->db().saveUserData(
            uid, QStringLiteral("ada"), QStringLiteral("ada@example.com"))))
        qWarning("the profile was not stored");
    return uid;
}

inline SecretClipboard &clipboard(QQmlEngine &engine)
{
    return *engine.findChild<SecretClipboard *>(QString(), Qt::FindDirectChildrenOnly);
}

inline QQuickItem *find(QQuickWindow *window, const char *objectName)
{
    return window->findChild<QQuickItem *>(QString::fromLatin1(objectName));
}

inline QQuickItem *findIn(QQuickItem *parent, const char *objectName)
{
    return parent ? parent->findChild<QQuickItem *>(QString::fromLatin1(objectName)) : nullptr;
}

inline void click(QQuickWindow *window, QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

// Whether a text shows in a fixed-pitch font (as the font it asks for resolves here).
inline bool fixedPitch(QQuickItem *text)
{
    return text && QFontInfo(text->property("font").value<QFont>()).fixedPitch();
}

// The TextField inside one of the app's FormFields.
inline QQuickItem *input(QQuickItem *formField)
{
    return formField ? formField->property("input").value<QQuickItem *>() : nullptr;
}

inline void type(QQuickWindow *window, QQuickItem *field, const QString &text)
{
    field->forceActiveFocus();
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

} // namespace Scene
