#include "theme/theme_data.h"

ThemeData::ThemeData(const Colors &colors, QObject *parent)
    : QObject(parent)
    , m_colors(colors)
{ }
