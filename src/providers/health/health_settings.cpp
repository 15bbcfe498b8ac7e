// SPDX-License-Identifier: GPL-3.0-or-later
#include "providers/health/health_settings.h"

#include "platform/settings.h"

// Reads and writes the breach check's settings. load starts from the struct's defaults and
// replaces only what it recognises, so an unknown consent word counts as not asked. saveConsent
// writes the same two words load accepts, so both must change together.
HealthSettings HealthSettings::load(const Settings &settings)
{
    HealthSettings loaded;
    const QString url = settings.value(QStringLiteral("health/breachRangeUrl")).toString().trimmed();
    if (!url.isEmpty())
        loaded.breachRangeUrl = QUrl(url, QUrl::StrictMode);
    const QString consent = settings.value(QStringLiteral("health/breachCheck")).toString();
    if (consent == QLatin1StringView("allowed"))
        loaded.consent = BreachConsent::Allowed;
    else if (consent == QLatin1StringView("declined"))
        loaded.consent = BreachConsent::Declined;
    return loaded;
}

void HealthSettings::saveConsent(Settings &settings, BreachConsent consent)
{
    // NotAsked is stored as a missing key, which load reads back as NotAsked.
    if (consent == BreachConsent::NotAsked)
        settings.remove(QStringLiteral("health/breachCheck"));
    else
        settings.setValue(QStringLiteral("health/breachCheck"),
            consent == BreachConsent::Allowed ? QStringLiteral("allowed") : QStringLiteral("declined"));
}
