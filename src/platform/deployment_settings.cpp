// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/deployment_settings.h"

#include "platform/app_paths.h"
#include "platform/net/public_address.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>

namespace {

using FirebaseField = QString FirebaseOptions::*;
using GoogleField = QString GoogleSignInOptions::*;

// Pairs a JSON key with a pointer to the member it fills, so that one loop in parse() can check
// and assign every setting. A new setting needs a row in its table, or isKnownKey() refuses it.
struct FirebaseKey {
    QLatin1StringView name;
    FirebaseField field = nullptr;
};
struct GoogleKey {
    QLatin1StringView name;
    GoogleField field = nullptr;
};

// The order here is the order in which parse() lists missing keys, and the table's size is how it
// tells "none given" from "some missing".
const FirebaseKey kFirebaseKeys[] = {
    {QLatin1StringView("apiKey"), &FirebaseOptions::apiKey},
    {QLatin1StringView("appId"), &FirebaseOptions::appId},
    {QLatin1StringView("messagingSenderId"), &FirebaseOptions::messagingSenderId},
    {QLatin1StringView("projectId"), &FirebaseOptions::projectId},
    {QLatin1StringView("authDomain"), &FirebaseOptions::authDomain},
    {QLatin1StringView("storageBucket"), &FirebaseOptions::storageBucket},
};

const GoogleKey kGoogleKeys[] = {
    {QLatin1StringView("googleClientId"), &GoogleSignInOptions::clientId},
    {QLatin1StringView("googleAuthHost"), &GoogleSignInOptions::authHost},
    {QLatin1StringView("googleApiHost"), &GoogleSignInOptions::apiHost},
    {QLatin1StringView("googleIssuer"), &GoogleSignInOptions::issuer},
    {QLatin1StringView("googleKeysUrl"), &GoogleSignInOptions::keysUrl},
};

// The comparison is exact, case included: "apikey" is unknown although "apiKey" is a setting.
bool isKnownKey(const QString &key)
{
    for (const auto &k : kFirebaseKeys)
        if (key == k.name)
            return true;
    for (const auto &k : kGoogleKeys)
        if (key == k.name)
            return true;
    return false;
}

// A setting's value must be a non-empty string; returns the complaint otherwise.
std::optional<QString> checkString(const QJsonObject &obj, QLatin1StringView key)
{
    const QJsonValue value = obj.value(key);
    // Trimming serves the test alone: a value of blanks is refused, while any other is stored by
    // parse() with its blanks kept. A number or null fails isString().
    if (!value.isString() || value.toString().trimmed().isEmpty())
        return QCoreApplication::translate("DeploymentSettings", "\"%1\" must be a non-empty string")
            .arg(key);
    return std::nullopt;
}

} // namespace

// The environment variable wins over the configuration folder, and an empty one counts as unset. A
// named file that is missing ends in an error rather than falling through to the defaults. The
// fallback file is tested for existence first because fromFile() treats absence as an error.
DeploymentSettings::Result DeploymentSettings::load()
{
    const QString named = qEnvironmentVariable("QUILLBOX_DEPLOYMENT");
    if (!named.isEmpty())
        return fromFile(named);
    const QString fallback = QDir(AppPaths::configDir()).filePath(QStringLiteral("deployment.json"));
    if (QFileInfo::exists(fallback))
        return fromFile(fallback);
    return DeploymentSettings {};
}

DeploymentSettings::Result DeploymentSettings::fromFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return DeploymentError {path, QCoreApplication::translate("DeploymentSettings", "no such file")};
    if (!file.open(QIODevice::ReadOnly))
        return DeploymentError {path,
            QCoreApplication::translate("DeploymentSettings", "cannot be read: %1").arg(file.errorString())};
    return parse(file.readAll(), path);
}

// Stops at the first problem and returns it alone; the settings are filled in a local object, so a
// caller never sees them half read.
DeploymentSettings::Result DeploymentSettings::parse(const QByteArray &json, const QString &name)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return DeploymentError {name,
            QCoreApplication::translate("DeploymentSettings", "not valid JSON (%1 at offset %2)")
                .arg(parseError.errorString())
                .arg(parseError.offset)};
    if (!doc.isObject())
        return DeploymentError {
            name, QCoreApplication::translate("DeploymentSettings", "must hold one JSON object")};
    const QJsonObject obj = doc.object();

    // A misspelt key would otherwise quietly turn into a missing one.
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (!isKnownKey(it.key()))
            return DeploymentError {name,
                QCoreApplication::translate("DeploymentSettings", "unknown setting \"%1\"").arg(it.key())};

    DeploymentSettings settings;
    settings.source = name;

    // Keys that are absent are collected rather than refused at once, since lacking all six is
    // valid. A file with only "googleClientId" leaves six missing, takes neither branch below and
    // keeps the embedded default; one with only "projectId" leaves five missing and is an error.
    QStringList missing;
    FirebaseOptions firebase;
    for (const auto &key : kFirebaseKeys) {
        if (!obj.contains(key.name)) {
            missing << key.name;
            continue;
        }
        if (auto complaint = checkString(obj, key.name))
            return DeploymentError {name, *complaint};
        firebase.*key.field = obj.value(key.name).toString();
    }
    if (missing.isEmpty()) {
        // Assigned only when complete, so a present `firebase` always has its six values.
        settings.firebase = firebase;
    } else if (missing.size() != qsizetype(std::size(kFirebaseKeys))) {
        return DeploymentError {name,
            QCoreApplication::translate("DeploymentSettings",
                "incomplete Firebase settings: missing %1 "
                "(give all six, or none for the embedded default)")
                .arg(missing.join(QStringLiteral(", ")))};
    }

    // A Google key that is absent keeps the default from GoogleSignInOptions, so these can be
    // given singly, with or without the Firebase ones.
    for (const auto &key : kGoogleKeys) {
        if (!obj.contains(key.name))
            continue;
        if (auto complaint = checkString(obj, key.name))
            return DeploymentError {name, *complaint};
        settings.google.*key.field = obj.value(key.name).toString();
    }
    // The sign-in address is https://<googleAuthHost>/...: a host (and port), not an address.
    // Only a stand-in on this machine may name its own scheme, and then plain http.
    const QString &authHost = settings.google.authHost;
    if (authHost.contains(QLatin1StringView("://")) && !PublicAddress::isLoopbackHttp(QUrl(authHost)))
        return DeploymentError {name,
            QCoreApplication::translate("DeploymentSettings",
                "\"googleAuthHost\" must be a host name, as accounts.google.com, without a scheme")};
    return settings;
}
