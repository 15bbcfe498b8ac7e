// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The [health] section of settings.ini: where the breach check asks, and whether the person
// agreed to it (asked once; nothing is sent before they say yes).

#include <QString>
#include <QUrl>

class Settings;

struct HealthSettings {
    enum class BreachConsent { NotAsked, Allowed, Declined };

    static inline const QString kDefaultBreachRangeUrl
        = QStringLiteral("https://api.pwnedpasswords.com/range/");

    QUrl breachRangeUrl {kDefaultBreachRangeUrl}; // `breachRangeUrl`
    BreachConsent consent = BreachConsent::NotAsked; // `breachCheck`: "allowed" or "declined"

    static HealthSettings load(const Settings &settings);
    static void saveConsent(Settings &settings, BreachConsent consent);
};
