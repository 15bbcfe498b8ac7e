// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/shell/app_shell.h"

#include "platform/ui_language.h"
#include "view/components/site_icon_provider.h"
#include "view/shell/accessibility.h"
#include "view/shell/read_only_text_keys.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickStyle>

namespace AppShell {

// ReadOnlyTextKeys::install() returns without a word when no application object exists, so running
// this too early would leave that filter out.
void prepareToolkit()
{
    QCoreApplication::setApplicationName(QStringLiteral("Quillbox"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quillbox"));
    UiLanguage::install();
    QQuickStyle::setStyle(QStringLiteral("Material"));
    Accessibility::install();
    ReadOnlyTextKeys::install();
}

// May run again on the same engine: the earlier services and image provider are replaced.
void configureEngine(QQmlEngine &engine, AppServices::Parts services)
{
    // Qt 6.4 places the modules' qmldir files under the resource root, which is not on the
    // engine's default import path.
    engine.addImportPath(QStringLiteral("qrc:/"));
    // Leaves create() one direct child to find; on a first call this deletes null, which does
    // nothing.
    delete engine.findChild<AppServices *>(QString(), Qt::FindDirectChildrenOnly);
    engine.removeImageProvider(QLatin1StringView(SiteIconProvider::kId));
    // Has to come before the move below, which empties services.icons.
    engine.addImageProvider(QLatin1StringView(SiteIconProvider::kId), new SiteIconProvider(services.icons));
    // The pointer is not kept: the engine, as parent, owns the object.
    new AppServices(std::move(services), &engine);
}

QUrl mainQml()
{
    return QUrl(QStringLiteral("qrc:/Quillbox/shell/MyApp.qml"));
}

} // namespace AppShell
