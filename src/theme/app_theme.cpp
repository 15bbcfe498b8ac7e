// SPDX-License-Identifier: GPL-3.0-or-later
#include "theme/app_theme.h"

#include <QFontDatabase>
#include <QQmlEngine>

namespace {
// Both themes live for the whole run and are shared with QML, which must never delete them.
ThemeData *shared(const ThemeData::Colors &colors)
{
    auto *theme = new ThemeData(colors);
    QQmlEngine::setObjectOwnership(theme, QQmlEngine::CppOwnership);
    return theme;
}
} // namespace

const ThemeData &AppTheme::lightTheme()
{
    return *lightThemeObject();
}

const ThemeData &AppTheme::darkTheme()
{
    return *darkThemeObject();
}

ThemeData *AppTheme::lightThemeObject()
{
    static ThemeData *const theme = shared({
        .dark = false,
        .primary = QColor::fromRgba(kMaterialBlue),
        .pageBackground = QColor::fromRgba(0xFFFFFFFF),
        .headingBarBackground = QColor::fromRgba(kMaterialBlue),
        .titleMediumColor = QColor::fromRgba(0xFF000000),
        .bottomNavSelectedItem = QColor::fromRgba(0xFF212121),
        .bottomNavUnselectedItem = QColor::fromRgba(0xFF757575),
        .errorText = QColor::fromRgba(0xFFC62828), // Material red 800: red 500 is too light here
        .hintText = QColor::fromRgba(0x99000000), // the text colour at 60%
        .accentText = QColor::fromRgba(0xFF1565C0), // Material blue 800
    });
    return theme;
}

ThemeData *AppTheme::darkThemeObject()
{
    static ThemeData *const theme = shared({
        .dark = true,
        .primary = QColor::fromRgba(kMaterialDeepPurple),
        .pageBackground = QColor::fromRgba(0xFF000000),
        .headingBarBackground = QColor::fromRgba(kMaterialDeepPurple),
        .titleMediumColor = QColor::fromRgba(0xFFFFFFFF),
        .bottomNavSelectedItem = QColor::fromRgba(0xFFEEEEEE),
        .bottomNavUnselectedItem = QColor::fromRgba(0xFF757575),
        .errorText = QColor::fromRgba(
            0xFFFFB4AB), // the dark error tone of Material 3: red 500 fails AA on menus and dialogs
        .hintText = QColor::fromRgba(0x99FFFFFF),
        .accentText = QColor::fromRgba(0xFFD1C4E9), // Material deep purple 100
    });
    return theme;
}

AppTheme::AppTheme(QObject *parent)
    : QObject(parent)
{
    connect(&m_scheme, &SystemColorScheme::darkChanged, this, &AppTheme::currentChanged);
}

AppTheme *AppTheme::create(QQmlEngine *, QJSEngine *)
{
    return new AppTheme;
}

QString AppTheme::fixedFontFamily()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

ThemeData *AppTheme::current() const
{
    return m_scheme.isDark() ? darkThemeObject() : lightThemeObject();
}
