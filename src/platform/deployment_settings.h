// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The deployment settings: which hosted project (if any) Quillbox talks to, and the Google
// sign-in client. Read once at start-up from a JSON file; nothing in here is built into the code.

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

// The six settings of a Firebase project. All six or none.
struct FirebaseOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString authDomain;
    QString storageBucket;

    bool operator==(const FirebaseOptions &) const = default;
};

struct GoogleSignInOptions {
    QString clientId; // empty: this deployment has no Google sign-in client
    // Host of the authorisation endpoint; "http://127.0.0.1:PORT" (a loopback host only) points
    // it at a local stand-in for tests.
    QString authHost = QStringLiteral("accounts.google.com");
    QString apiHost = QStringLiteral("www.googleapis.com");
    // Where the embedded accounts check Google ID tokens: the issuer and its published keys.
    QString issuer = QStringLiteral("https://accounts.google.com");
    QString keysUrl = QStringLiteral("https://www.googleapis.com/oauth2/v3/certs");

    bool operator==(const GoogleSignInOptions &) const = default;
};

// A settings file that cannot be used: which file, and what is wrong with it.
struct DeploymentError {
    QString file;
    QString message;

    QString toString() const { return file + QStringLiteral(": ") + message; }
};

struct DeploymentSettings {
    std::optional<FirebaseOptions> firebase; // absent: the embedded default
    GoogleSignInOptions google;
    QString source; // the file the settings came from; empty when there was none

    bool usesEmbeddedDefault() const { return !firebase.has_value(); }

    using Result = std::variant<DeploymentSettings, DeploymentError>;

    // $QUILLBOX_DEPLOYMENT when set (the file must then exist), else deployment.json in the
    // configuration folder when it exists, else the embedded default.
    static Result load();
    // One settings file; a missing file is an error here.
    static Result fromFile(const QString &path);
    // The JSON text of a settings file; `name` is only used in error messages.
    static Result parse(const QByteArray &json, const QString &name);
};
