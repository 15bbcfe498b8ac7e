#include "providers/health/health_settings.h"

#include "platform/app_paths.h"

#include <QSettings>

HealthSettings HealthSettings::load()
{
    const QSettings settings(AppPaths::settingsFile(), QSettings::IniFormat);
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

void HealthSettings::saveConsent(BreachConsent consent)
{
    QSettings settings(AppPaths::settingsFile(), QSettings::IniFormat);
    if (consent == BreachConsent::NotAsked)
        settings.remove(QStringLiteral("health/breachCheck"));
    else
        settings.setValue(QStringLiteral("health/breachCheck"),
            consent == BreachConsent::Allowed ? QStringLiteral("allowed") : QStringLiteral("declined"));
}
