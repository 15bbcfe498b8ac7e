// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The application's two themes, and the one that the system's appearance currently selects.

#include "platform/color_scheme.h"
#include "theme/theme_data.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

class AppTheme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ThemeData *lightTheme READ lightThemeObject CONSTANT)
    Q_PROPERTY(ThemeData *darkTheme READ darkThemeObject CONSTANT)
    Q_PROPERTY(bool systemDark READ isSystemDark NOTIFY currentChanged)
    Q_PROPERTY(ThemeData *current READ current NOTIFY currentChanged)
    Q_PROPERTY(int changeDuration MEMBER kChangeDuration CONSTANT)
    // The system's fixed-pitch family: passwords and codes are read character by character, and
    // a proportional font makes l, I and 1, or O and 0, look alike.
    Q_PROPERTY(QString fixedFontFamily READ fixedFontFamily CONSTANT)
public:
    // How long a switch between the themes is animated, in milliseconds.
    static constexpr int kChangeDuration = 200;

    // The Material palette's primary (500) tones of the two hues.
    static constexpr QRgb kMaterialBlue = 0xFF2196F3;
    static constexpr QRgb kMaterialDeepPurple = 0xFF673AB7;

    // Built once, on first use, and shared for the rest of the run.
    static const ThemeData &lightTheme();
    static const ThemeData &darkTheme();

    explicit AppTheme(QObject *parent = nullptr);
    static AppTheme *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    bool isSystemDark() const { return m_scheme.isDark(); }
    static QString fixedFontFamily();
    ThemeData *current() const;
    SystemColorScheme &systemScheme() { return m_scheme; }

Q_SIGNALS:
    void currentChanged();

private:
    static ThemeData *lightThemeObject();
    static ThemeData *darkThemeObject();

    SystemColorScheme m_scheme;
};
