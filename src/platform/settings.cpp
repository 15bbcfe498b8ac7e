// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/settings.h"

// Keeps settings in one of two places, fixed by the constructor used: an INI file through
// QSettings, or a map in memory. Whether m_file is set picks the path in each read and write.
Settings::Settings(const QString &file, QObject *parent)
    : QObject(parent)
    , m_file(std::make_unique<QSettings>(file, QSettings::IniFormat))
{ }

Settings::Settings(QVariantMap values, QObject *parent)
    : QObject(parent)
    , m_values(std::move(values))
{ }

Settings::~Settings() = default;

QVariant Settings::value(const QString &key) const
{
    return m_file ? m_file->value(key) : m_values.value(key);
}

void Settings::setValue(const QString &key, const QVariant &value)
{
    if (!m_file) {
        m_values.insert(key, value);
        return;
    }
    m_file->setValue(key, value);
    m_file->sync();
}

void Settings::remove(const QString &key)
{
    if (!m_file) {
        m_values.remove(key);
        return;
    }
    m_file->remove(key);
    m_file->sync();
}

std::optional<int> Settings::integer(const QString &key, int min, int max) const
{
    bool valid = false;
    // An absent key gives an invalid QVariant, which toInt refuses just as it refuses text like
    // "abc", so both end as nullopt.
    const int number = value(key).toInt(&valid);
    if (!valid || number < min || number > max)
        return std::nullopt;
    return number;
}
