// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/color_scheme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>

#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformtheme.h>
#endif

SystemColorScheme::SystemColorScheme(QObject *parent)
    : QObject(parent)
    , m_reader(&SystemColorScheme::readSystem)
{
    // The platform announces a change of appearance as a theme or palette change event to the
    // application and its windows; an application-wide filter sees them all.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    connect(
        QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this, &SystemColorScheme::refresh);
#endif
    refresh();
}

void SystemColorScheme::setReader(Reader reader)
{
    m_reader = reader ? std::move(reader) : Reader(&SystemColorScheme::readSystem);
    refresh();
}

SystemColorScheme::Scheme SystemColorScheme::readSystem()
{
    const QString forced = qEnvironmentVariable("QUILLBOX_COLOR_SCHEME").trimmed().toLower();
    if (forced == QLatin1StringView("dark"))
        return Scheme::Dark;
    if (forced == QLatin1StringView("light"))
        return Scheme::Light;

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    switch (QGuiApplication::styleHints()->colorScheme()) {
    case Qt::ColorScheme::Dark:
        return Scheme::Dark;
    case Qt::ColorScheme::Light:
        return Scheme::Light;
    default:
        break;
    }
#else
    // Qt 6.4 has no public API for it; its platform theme knows (Windows reads the
    // "apps use light theme" setting, GTK its theme).
    if (const QPlatformTheme *theme = QGuiApplicationPrivate::platformTheme()) {
        switch (theme->appearance()) {
        case QPlatformTheme::Appearance::Dark:
            return Scheme::Dark;
        case QPlatformTheme::Appearance::Light:
            return Scheme::Light;
        default:
            break;
        }
    }
#endif
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // Platforms that keep the answer to themselves still hand out a matching palette.
        const QPalette palette = QGuiApplication::palette();
        if (palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness())
            return Scheme::Dark;
        return Scheme::Light;
    }
    return Scheme::Unknown;
}

bool SystemColorScheme::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type == QEvent::ThemeChange || type == QEvent::ApplicationPaletteChange)
        refresh();
    return QObject::eventFilter(watched, event);
}

void SystemColorScheme::refresh()
{
    const bool dark = m_reader() == Scheme::Dark;
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT darkChanged();
}
