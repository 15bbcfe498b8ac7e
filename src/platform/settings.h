// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The person's own settings: settings.ini in the configuration folder ([clipboard], [vault],
// [health], [signIn], [transfer]). The entry point makes one and hands it to whoever reads or
// writes them, so that a test can give each part settings of its own.

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

class Settings : public QObject
{
    Q_OBJECT
public:
    // The settings of that file (absent keys read as absent; a missing file is no settings).
    explicit Settings(const QString &file, QObject *parent = nullptr);
    // Settings kept in memory alone: nothing is read from or written to any file.
    explicit Settings(QVariantMap values = {}, QObject *parent = nullptr);
    ~Settings() override;

    // "section/key"; an invalid QVariant when not set.
    QVariant value(const QString &key) const;
    // Written to the file at once.
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);

    // The key's whole number when it is one within [min, max].
    std::optional<int> integer(const QString &key, int min, int max) const;

private:
    std::unique_ptr<QSettings> m_file; // none for settings in memory
    QVariantMap m_values;
};
