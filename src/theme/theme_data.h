// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One visual theme: the few colours Quillbox sets on top of the Material style's defaults
// for the theme's brightness and primary colour.

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class ThemeData : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Themes come from AppTheme")
    Q_PROPERTY(bool dark READ isDark CONSTANT)
    Q_PROPERTY(QColor primary READ primary CONSTANT)
    Q_PROPERTY(QColor pageBackground READ pageBackground CONSTANT)
    Q_PROPERTY(QColor headingBarBackground READ headingBarBackground CONSTANT)
    Q_PROPERTY(QColor titleMediumColor READ titleMediumColor CONSTANT)
    Q_PROPERTY(QColor bottomNavSelectedItem READ bottomNavSelectedItem CONSTANT)
    Q_PROPERTY(QColor bottomNavUnselectedItem READ bottomNavUnselectedItem CONSTANT)
    // Texts that meet WCAG AA on the page: a field's message, and hints and quiet lines.
    Q_PROPERTY(QColor errorText READ errorText CONSTANT)
    Q_PROPERTY(QColor hintText READ hintText CONSTANT)
    // Text buttons and links: a shade of the accent's hue that keeps AA on the page and on the
    // style's dialog surfaces (the accent itself does not: 3.1:1 and 2.9:1).
    Q_PROPERTY(QColor accentText READ accentText CONSTANT)
public:
    struct Colors {
        bool dark = false;
        QColor primary;
        QColor pageBackground;
        QColor headingBarBackground;
        QColor titleMediumColor;
        QColor bottomNavSelectedItem;
        QColor bottomNavUnselectedItem;
        QColor errorText;
        QColor hintText;
        QColor accentText;
    };

    explicit ThemeData(const Colors &colors, QObject *parent = nullptr);

    bool isDark() const { return m_colors.dark; }
    QColor primary() const { return m_colors.primary; }
    QColor pageBackground() const { return m_colors.pageBackground; }
    QColor headingBarBackground() const { return m_colors.headingBarBackground; }
    QColor titleMediumColor() const { return m_colors.titleMediumColor; }
    QColor bottomNavSelectedItem() const { return m_colors.bottomNavSelectedItem; }
    QColor bottomNavUnselectedItem() const { return m_colors.bottomNavUnselectedItem; }
    QColor errorText() const { return m_colors.errorText; }
    QColor hintText() const { return m_colors.hintText; }
    QColor accentText() const { return m_colors.accentText; }

private:
    Colors m_colors;
};
