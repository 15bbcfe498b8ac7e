// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Firebase project the emulators serve to the tests, and a clean slate on them: every
// account and every document of the project removed.

#include "platform/auth/firebase_auth_client.h"
#include "platform/deployment_settings.h"
#include "platform/store/firestore_document_store.h"
#include "support/emulator_project_id.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

namespace EmulatorProject {

inline FirebaseOptions options()
{
    return {QStringLiteral("fake-api-key"), QStringLiteral("1:1:web:1"), QStringLiteral("1"), id(),
        QStringLiteral("demo-quillbox.local"), QStringLiteral("bucket")};
}

inline QCoro::Task<> wipe()
{
    QNetworkAccessManager network;
    const QStringList urls {QStringLiteral("http://") + FirebaseAuthClient::emulatorHost()
            + QStringLiteral("/emulator/v1/projects/") + id() + QStringLiteral("/accounts"),
        QStringLiteral("http://") + FirestoreDocumentStore::emulatorHost()
            + QStringLiteral("/emulator/v1/projects/") + id()
            + QStringLiteral("/databases/(default)/documents")};
    for (const QString &url : urls) {
        std::unique_ptr<QNetworkReply> reply(network.deleteResource(QNetworkRequest(QUrl(url))));
        co_await reply.get();
    }
}

} // namespace EmulatorProject
