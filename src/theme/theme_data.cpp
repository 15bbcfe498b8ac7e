// SPDX-License-Identifier: GPL-3.0-or-later
#include "theme/theme_data.h"

// Copies the colours in; nothing changes them later, so the properties can be CONSTANT.
ThemeData::ThemeData(const Colors &colors, QObject *parent)
    : QObject(parent)
    , m_colors(colors)
{ }
