// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Cloud Firestore over its REST API (v1), authorised as the signed-in user with their ID
// token. FIRESTORE_EMULATOR_HOST points it at the emulator.

#include "platform/deployment_settings.h"
#include "platform/store/document_store.h"

#include <QJsonObject>
#include <QUrl>

#include <chrono>

class FirebaseAuthClient;
class QNetworkAccessManager;

class FirestoreDocumentStore : public DocumentStore
{
public:
    FirestoreDocumentStore(FirebaseOptions options, FirebaseAuthClient &auth);
    ~FirestoreDocumentStore() override;

    QCoro::Task<> set(QString collection, QString id, ValueMap fields) override;
    QCoro::Task<> setMany(QString collection, Documents documents) override;
    QCoro::Task<> update(QString collection, QString id, ValueMap fields) override;
    QCoro::Task<DocumentSnapshot> get(QString collection, QString id) override;
    QCoro::Task<> remove(QString collection, QString id) override;
    QCoro::Task<> commit(Writes writes) override;
    QCoro::Task<std::vector<DocumentSnapshot>> whereEqual(
        QString collection, QString field, Value value) override;

    // The largest answer a page of a query may be (a page over it is asked for again at half
    // the size), and the documents asked for in the first page (0: as many typical entries
    // as fit; later pages are sized from the entries seen).
    void setPageSize(qsizetype documents) { m_pageSize = std::max<qsizetype>(0, documents); }
    void setMaxPageBytes(qint64 bytes) { m_maxPageBytes = bytes; }
    // How long one request may go without progress before it counts as lost.
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // "host:port" of the Firestore emulator, from FIRESTORE_EMULATOR_HOST, or empty.
    static QString emulatorHost();

    // Firestore's typed JSON for the fields of a document, and back. A value of a kind the app
    // never writes (boolean, double, timestamp, map, array, bytes, reference, geo point) reads
    // as an OtherValue, except a whole double (12.0), which reads as the integer;
    // toFirestoreFields throws a Failure for an OtherValue.
    static QJsonObject toFirestoreFields(const ValueMap &fields);
    static ValueMap fromFirestoreFields(const QJsonObject &fields);
    static Value fromFirestoreValue(const QJsonObject &value);

private:
    struct Reply {
        int status = 0;
        QByteArray body;
    };

    QUrl documentUrl(const QString &collection, const QString &id) const;
    QString documentsPath() const;
    // Sends with the user's ID token; once more with a refreshed token when it is refused, and
    // again after a short wait when no whole answer came or the service was briefly unable.
    // Throws a Failure when no whole answer came in the end (TooLarge for a body over
    // maxBodyBytes); an HTTP error comes back in the reply.
    QCoro::Task<Reply> send(
        QUrl url, QByteArray verb, QByteArray body = {}, qint64 maxBodyBytes = kMaxAnswerBytes);
    static Failure errorOf(const Reply &reply);
    // Appends the documents of one answer of :runQuery; lastName becomes the last one's name.
    static void readQueryPage(
        const QByteArray &body, std::vector<DocumentSnapshot> &found, QString &lastName);

    // A document is at most 1 MiB in Firestore.
    static constexpr qint64 kMaxAnswerBytes = qint64 {4} * 1024 * 1024;
    // What one entry of a query's answer takes, typically (its name, seven typed fields, the
    // read time): about 850 bytes.
    static constexpr qint64 kTypicalAnswerBytes = 900;
    static constexpr int kRetries = 2;
    static constexpr std::chrono::milliseconds kRetryDelay {250};

    FirebaseOptions m_options;
    FirebaseAuthClient &m_auth;
    QNetworkAccessManager *m_network;
    // A first page of about 14,000 typical entries (12 MB of answer): most vaults in one request.
    qsizetype m_pageSize = 0;
    qint64 m_maxPageBytes = qint64 {16} * 1024 * 1024;
    std::chrono::milliseconds m_timeout {30000};
};
