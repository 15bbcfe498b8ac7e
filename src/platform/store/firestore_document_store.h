#pragma once

// Cloud Firestore over its REST API (v1), authorised as the signed-in user with their ID
// token. FIRESTORE_EMULATOR_HOST points it at the emulator.

#include "platform/deployment_settings.h"
#include "platform/store/document_store.h"

#include <QJsonObject>
#include <QUrl>

class FirebaseAuthClient;
class QNetworkAccessManager;

class FirestoreDocumentStore : public DocumentStore
{
public:
    FirestoreDocumentStore(FirebaseOptions options, FirebaseAuthClient &auth);
    ~FirestoreDocumentStore() override;

    QCoro::Task<> set(QString collection, QString id, ValueMap fields) override;
    QCoro::Task<> update(QString collection, QString id, ValueMap fields) override;
    QCoro::Task<DocumentSnapshot> get(QString collection, QString id) override;
    QCoro::Task<> remove(QString collection, QString id) override;
    QCoro::Task<std::vector<DocumentSnapshot>> whereEqual(
        QString collection, QString field, Value value) override;

    // "host:port" of the Firestore emulator, from FIRESTORE_EMULATOR_HOST, or empty.
    static QString emulatorHost();

    // Firestore's typed JSON for the fields of a document, and back. fromFirestoreFields
    // throws StoreError for a value of another type than text, integer or null.
    static QJsonObject toFirestoreFields(const ValueMap &fields);
    static ValueMap fromFirestoreFields(const QJsonObject &fields);

private:
    struct Reply {
        int status = 0;
        QByteArray body;
    };

    QUrl documentUrl(const QString &collection, const QString &id) const;
    QString documentsPath() const;
    // Sends with the user's ID token; once more with a refreshed token when it is refused.
    // Throws StoreError for a transport failure; an HTTP error comes back in the reply.
    QCoro::Task<Reply> send(QUrl url, QByteArray verb, QByteArray body = {});
    static StoreError errorOf(const Reply &reply);

    FirebaseOptions m_options;
    FirebaseAuthClient &m_auth;
    QNetworkAccessManager *m_network;
};
