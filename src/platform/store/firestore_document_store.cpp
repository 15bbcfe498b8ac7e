#include "platform/store/firestore_document_store.h"

#include "platform/auth/firebase_auth_client.h"
#include "platform/net/http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

QJsonObject typed(const Value &value)
{
    if (const auto *text = std::get_if<QString>(&value))
        return {{QStringLiteral("stringValue"), *text}};
    if (const auto *number = std::get_if<qint64>(&value))
        return {{QStringLiteral("integerValue"), QString::number(*number)}};
    return {{QStringLiteral("nullValue"), QJsonValue::Null}};
}

QString lastSegment(const QString &name)
{
    return name.section(u'/', -1);
}

// A field path as Firestore wants it: simple names as they are, others in backquotes.
QString fieldPath(const QString &field)
{
    static const QRegularExpression simple(QStringLiteral("^[A-Za-z_][A-Za-z_0-9]*$"));
    if (simple.match(field).hasMatch())
        return field;
    QString quoted = field;
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'`', QStringLiteral("\\`"));
    return u'`' + quoted + u'`';
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

FirestoreDocumentStore::FirestoreDocumentStore(FirebaseOptions options, FirebaseAuthClient &auth)
    : m_options(std::move(options))
    , m_auth(auth)
    , m_network(new QNetworkAccessManager)
{ }

FirestoreDocumentStore::~FirestoreDocumentStore()
{
    delete m_network;
}

QString FirestoreDocumentStore::emulatorHost()
{
    return qEnvironmentVariable("FIRESTORE_EMULATOR_HOST").trimmed();
}

QJsonObject FirestoreDocumentStore::toFirestoreFields(const ValueMap &fields)
{
    QJsonObject out;
    for (const auto &[key, value] : fields)
        out.insert(key, typed(value));
    return out;
}

ValueMap FirestoreDocumentStore::fromFirestoreFields(const QJsonObject &fields)
{
    ValueMap out;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const QJsonObject value = it.value().toObject();
        if (value.contains(QLatin1StringView("stringValue"))
            && value.value(QLatin1StringView("stringValue")).isString()) {
            out.insert(it.key(), value.value(QLatin1StringView("stringValue")).toString());
        } else if (value.contains(QLatin1StringView("integerValue"))) {
            // Sent as a decimal string, since JSON numbers lose 64-bit precision.
            bool ok = false;
            const qint64 number = value.value(QLatin1StringView("integerValue")).toString().toLongLong(&ok);
            if (!ok)
                throw StoreError(
                    QStringLiteral("the stored field \"%1\" holds a malformed integer").arg(it.key()));
            out.insert(it.key(), number);
        } else if (value.contains(QLatin1StringView("nullValue"))) {
            out.insert(it.key(), nullptr);
        } else {
            throw StoreError(
                QStringLiteral("the stored field \"%1\" holds a value of an unsupported kind").arg(it.key()));
        }
    }
    return out;
}

QString FirestoreDocumentStore::documentsPath() const
{
    return QStringLiteral("/v1/projects/%1/databases/(default)/documents").arg(m_options.projectId);
}

QUrl FirestoreDocumentStore::documentUrl(const QString &collection, const QString &id) const
{
    const QString host = emulatorHost();
    QUrl url;
    url.setScheme(host.isEmpty() ? QStringLiteral("https") : QStringLiteral("http"));
    url.setAuthority(host.isEmpty() ? QStringLiteral("firestore.googleapis.com") : host);
    // Collection and id are single path segments: a "/" or "?" inside them stays escaped.
    const QString path = documentsPath() + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(collection))
        + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(id));
    url.setPath(path, QUrl::TolerantMode);
    return url;
}

QCoro::Task<FirestoreDocumentStore::Reply> FirestoreDocumentStore::send(
    QUrl url, QByteArray verb, QByteArray body)
{
    for (int attempt = 0;; ++attempt) {
        QNetworkRequest request(url);
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        if (m_auth.currentUser()) {
            QString token;
            try {
                token = co_await m_auth.idToken(attempt > 0);
            } catch (const std::exception &error) {
                throw StoreError(QStringLiteral("UNAUTHENTICATED: ") + QString::fromStdString(error.what()));
            }
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        }
        const HttpReply reply = co_await Http::send(m_network, request, verb, body);
        if (reply.status == 0)
            throw StoreError(QStringLiteral("cannot reach the document database: ") + reply.errorString);
        if (reply.status == 401 && attempt == 0 && m_auth.currentUser())
            continue; // the token was refused: refresh it once
        co_return Reply {reply.status, reply.body};
    }
}

StoreError FirestoreDocumentStore::errorOf(const Reply &reply)
{
    const QJsonObject error
        = QJsonDocument::fromJson(reply.body).object().value(QLatin1StringView("error")).toObject();
    QString status = error.value(QLatin1StringView("status")).toString();
    if (status.isEmpty())
        status = QStringLiteral("HTTP %1").arg(reply.status);
    const QString message = error.value(QLatin1StringView("message")).toString();
    return StoreError(message.isEmpty() ? status : status + QStringLiteral(": ") + message);
}

QCoro::Task<> FirestoreDocumentStore::set(QString collection, QString id, ValueMap fields)
{
    // A PATCH without a field mask replaces the whole document, creating it when missing.
    // (Bodies are built before the co_await: GCC 12 cannot keep QStringLiteral inside one.)
    const QByteArray body = compact({{QStringLiteral("fields"), toFirestoreFields(fields)}});
    const Reply reply = co_await send(documentUrl(collection, id), QByteArrayLiteral("PATCH"), body);
    if (reply.status != 200)
        throw errorOf(reply);
}

QCoro::Task<> FirestoreDocumentStore::update(QString collection, QString id, ValueMap fields)
{
    QUrl url = documentUrl(collection, id);
    QUrlQuery query;
    for (const auto &[key, value] : fields)
        query.addQueryItem(QStringLiteral("updateMask.fieldPaths"), fieldPath(key));
    query.addQueryItem(QStringLiteral("currentDocument.exists"), QStringLiteral("true"));
    url.setQuery(query);
    const QByteArray body = compact({{QStringLiteral("fields"), toFirestoreFields(fields)}});
    const Reply reply = co_await send(url, QByteArrayLiteral("PATCH"), body);
    if (reply.status != 200)
        throw errorOf(reply);
}

QCoro::Task<DocumentSnapshot> FirestoreDocumentStore::get(QString collection, QString id)
{
    const Reply reply = co_await send(documentUrl(collection, id), QByteArrayLiteral("GET"));
    if (reply.status == 404)
        co_return DocumentSnapshot {false, id, {}};
    if (reply.status != 200)
        throw errorOf(reply);
    const QJsonObject doc = QJsonDocument::fromJson(reply.body).object();
    co_return DocumentSnapshot {true, lastSegment(doc.value(QLatin1StringView("name")).toString()),
        fromFirestoreFields(doc.value(QLatin1StringView("fields")).toObject())};
}

QCoro::Task<> FirestoreDocumentStore::remove(QString collection, QString id)
{
    const Reply reply = co_await send(documentUrl(collection, id), QByteArrayLiteral("DELETE"));
    if (reply.status != 200)
        throw errorOf(reply);
}

QCoro::Task<std::vector<DocumentSnapshot>> FirestoreDocumentStore::whereEqual(
    QString collection, QString field, Value value)
{
    if (std::holds_alternative<std::nullptr_t>(value))
        throw StoreError(QStringLiteral("an equality query needs a text or an integer"));
    const QJsonObject filter {
        {QStringLiteral("field"), QJsonObject {{QStringLiteral("fieldPath"), fieldPath(field)}}},
        {QStringLiteral("op"), QStringLiteral("EQUAL")}, {QStringLiteral("value"), typed(value)}};
    const QJsonObject structured {
        {QStringLiteral("from"), QJsonArray {QJsonObject {{QStringLiteral("collectionId"), collection}}}},
        {QStringLiteral("where"), QJsonObject {{QStringLiteral("fieldFilter"), filter}}}};
    QUrl url = documentUrl(collection, QString());
    url.setPath(documentsPath() + QStringLiteral(":runQuery"), QUrl::TolerantMode);
    const QByteArray body = compact({{QStringLiteral("structuredQuery"), structured}});
    const Reply reply = co_await send(url, QByteArrayLiteral("POST"), body);
    if (reply.status != 200)
        throw errorOf(reply);

    std::vector<DocumentSnapshot> found;
    // The answer is a list of results; those without a "document" only report progress.
    for (const QJsonValue result : QJsonDocument::fromJson(reply.body).array()) {
        const QJsonObject doc = result.toObject().value(QLatin1StringView("document")).toObject();
        if (doc.isEmpty())
            continue;
        found.push_back({true, lastSegment(doc.value(QLatin1StringView("name")).toString()),
            fromFirestoreFields(doc.value(QLatin1StringView("fields")).toObject())});
    }
    co_return found;
}
