// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/store/firestore_document_store.h"

#include "platform/auth/firebase_auth_client.h"
#include "platform/net/http.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

QJsonObject typed(const QString &key, const Value &value)
{
    if (const auto *text = std::get_if<QString>(&value))
        return {{QStringLiteral("stringValue"), *text}};
    if (const auto *number = std::get_if<qint64>(&value))
        return {{QStringLiteral("integerValue"), QString::number(*number)}};
    if (const auto *other = std::get_if<OtherValue>(&value))
        throw Failure(ErrorCode::Failed,
            QStringLiteral("the field \"%1\" holds a %2, which is never written").arg(key, other->kind));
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
        out.insert(key, typed(key, value));
    return out;
}

Value FirestoreDocumentStore::fromFirestoreValue(const QJsonObject &value)
{
    const QJsonValue text = value.value(QLatin1StringView("stringValue"));
    if (text.isString())
        return text.toString();
    if (value.contains(QLatin1StringView("nullValue")))
        return nullptr;
    if (const QJsonValue integer = value.value(QLatin1StringView("integerValue")); !integer.isUndefined()) {
        // Sent as a decimal string, since JSON numbers lose 64-bit precision.
        bool ok = false;
        const qint64 number = integer.toString().toLongLong(&ok);
        if (ok)
            return number;
        return OtherValue {QStringLiteral("malformed integer")};
    }
    if (const QJsonValue real = value.value(QLatin1StringView("doubleValue")); real.isDouble()) {
        // A whole number written as a double (12.0) by another client is that integer.
        if (const std::optional<qint64> whole = wholeNumber(real.toDouble()))
            return *whole;
    }
    // Any other kind: "booleanValue" reads as "boolean", "geoPointValue" as "geoPoint"...
    const QString key = value.isEmpty() ? QString() : value.begin().key();
    return OtherValue {key.endsWith(QLatin1StringView("Value")) ? key.chopped(5) : QStringLiteral("unknown")};
}

ValueMap FirestoreDocumentStore::fromFirestoreFields(const QJsonObject &fields)
{
    ValueMap out;
    out.reserve(fields.size());
    for (auto it = fields.begin(); it != fields.end(); ++it)
        out.insert(it.key(), fromFirestoreValue(it.value().toObject()));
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
    QUrl url, QByteArray verb, QByteArray body, qint64 maxBodyBytes)
{
    HttpLimits limits;
    limits.timeout = m_timeout;
    limits.maxBodyBytes = maxBodyBytes;
    bool refreshed = false;
    for (int attempt = 0;; ++attempt) {
        QNetworkRequest request(url);
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        if (m_auth.currentUser()) {
            const Result<QString> token = co_await m_auth.idToken(refreshed);
            if (!token)
                throw Failure(token.code(), QStringLiteral("UNAUTHENTICATED: ") + token.message());
            request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
        }
        const HttpReply reply = co_await Http::send(m_network, request, verb, body, limits);
        if (reply.tooLarge)
            throw Failure(ErrorCode::TooLarge,
                QStringLiteral("the document database's answer is larger than %1 bytes").arg(maxBodyBytes));
        if (reply.status == 401 && !refreshed && m_auth.currentUser()) {
            refreshed = true; // the token was refused: refresh it once
            continue;
        }
        // Every request here may be sent again: reads, whole-document writes under ids the
        // client made, deletes, and a field set to a value all leave the same state however
        // often they arrive. So a connection lost or an answer broken off, and a service
        // briefly unable, are tried again; a time-out is not (it has waited long already).
        const bool timedOut = reply.error == QNetworkReply::OperationCanceledError;
        const bool transient = (reply.failed() && !timedOut) || reply.status == 429 || reply.status == 500
            || reply.status == 503;
        if (transient && attempt < kRetries) {
            co_await QCoro::sleepFor(kRetryDelay * (attempt + 1));
            continue;
        }
        if (reply.status == 0)
            throw Failure(ErrorCode::NetworkUnavailable,
                QStringLiteral("cannot reach the document database: ") + reply.errorString);
        if (reply.failed())
            throw Failure(ErrorCode::NetworkUnavailable,
                QStringLiteral("the document database's answer broke off: ") + reply.errorString);
        co_return Reply {reply.status, reply.body};
    }
}

Failure FirestoreDocumentStore::errorOf(const Reply &reply)
{
    const QJsonObject error
        = QJsonDocument::fromJson(reply.body).object().value(QLatin1StringView("error")).toObject();
    QString status = error.value(QLatin1StringView("status")).toString();
    if (status.isEmpty())
        status = QStringLiteral("HTTP %1").arg(reply.status);
    const QString message = error.value(QLatin1StringView("message")).toString();
    // The status is the service's name for its canonical code, not a text to read.
    const ErrorCode code = reply.status == 404       ? ErrorCode::NotFound
        : reply.status == 403                        ? ErrorCode::PermissionDenied
        : reply.status == 401                        ? ErrorCode::NotSignedIn
        : reply.status >= 500 || reply.status == 429 ? ErrorCode::StoreUnavailable
                                                     : ErrorCode::Failed;
    return Failure(code, message.isEmpty() ? status : status + QStringLiteral(": ") + message);
}

QCoro::Task<> FirestoreDocumentStore::set(QString collection, QString id, ValueMap fields)
{
    // A PATCH without a field mask replaces the whole document, creating it when missing.
    // (Body and verb are built before the co_await: GCC 12 cannot keep QStringLiteral inside one.)
    const QByteArray body = compact({{QStringLiteral("fields"), toFirestoreFields(fields)}});
    const QByteArray verb = QByteArrayLiteral("PATCH");
    const Reply reply = co_await send(documentUrl(collection, id), verb, body);
    if (reply.status != 200)
        throw errorOf(reply);
}

QCoro::Task<> FirestoreDocumentStore::setMany(QString collection, Documents documents)
{
    // One commit per batch: its writes apply together or not at all.
    for (qsizetype first = 0; first < qsizetype(documents.size()); first += kMaxBatch) {
        Writes writes;
        const qsizetype end = std::min<qsizetype>(qsizetype(documents.size()), first + kMaxBatch);
        for (qsizetype i = first; i < end; ++i) {
            auto &[id, fields] = documents[size_t(i)];
            writes.push_back({collection, std::move(id), std::move(fields)});
        }
        co_await commit(std::move(writes));
    }
}

QCoro::Task<> FirestoreDocumentStore::commit(Writes writes)
{
    if (qsizetype(writes.size()) > kMaxCommit)
        throw std::invalid_argument("more writes than one commit holds");
    // One commit: its writes apply together or not at all. An update without a field mask
    // replaces the whole document, as set() does, so a commit sent again is harmless.
    QUrl url = documentUrl(QString(), QString());
    url.setPath(documentsPath() + QStringLiteral(":commit"), QUrl::TolerantMode);
    const QString names
        = QStringLiteral("projects/%1/databases/(default)/documents/").arg(m_options.projectId);
    QJsonArray list;
    for (const Write &write : writes) {
        const QString name = names + write.collection + u'/' + write.id;
        if (!write.fields) {
            list.append(QJsonObject {{QStringLiteral("delete"), name}});
            continue;
        }
        QJsonObject update;
        update.insert(QStringLiteral("name"), name);
        update.insert(QStringLiteral("fields"), toFirestoreFields(*write.fields));
        list.append(QJsonObject {{QStringLiteral("update"), update}});
    }
    const QByteArray body = compact({{QStringLiteral("writes"), list}});
    const QByteArray verb = QByteArrayLiteral("POST");
    const Reply reply = co_await send(url, verb, body);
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
    const QByteArray verb = QByteArrayLiteral("PATCH");
    const Reply reply = co_await send(url, verb, body);
    if (reply.status != 200)
        throw errorOf(reply);
}

QCoro::Task<DocumentSnapshot> FirestoreDocumentStore::get(QString collection, QString id)
{
    const QByteArray verb = QByteArrayLiteral("GET");
    const Reply reply = co_await send(documentUrl(collection, id), verb);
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
    const QByteArray verb = QByteArrayLiteral("DELETE");
    const Reply reply = co_await send(documentUrl(collection, id), verb);
    if (reply.status != 200)
        throw errorOf(reply);
}

QCoro::Task<std::vector<DocumentSnapshot>> FirestoreDocumentStore::whereEqual(
    QString collection, QString field, Value value)
{
    if (std::holds_alternative<std::nullptr_t>(value))
        throw Failure(ErrorCode::Failed, QStringLiteral("an equality query needs a text or an integer"));
    const QJsonObject filter {
        {QStringLiteral("field"), QJsonObject {{QStringLiteral("fieldPath"), fieldPath(field)}}},
        {QStringLiteral("op"), QStringLiteral("EQUAL")}, {QStringLiteral("value"), typed(field, value)}};
    QJsonObject structured {
        {QStringLiteral("from"), QJsonArray {QJsonObject {{QStringLiteral("collectionId"), collection}}}},
        {QStringLiteral("where"), QJsonObject {{QStringLiteral("fieldFilter"), filter}}},
        {QStringLiteral("orderBy"),
            QJsonArray {
                QJsonObject {{QStringLiteral("field"),
                                 QJsonObject {{QStringLiteral("fieldPath"), QStringLiteral("__name__")}}},
                    {QStringLiteral("direction"), QStringLiteral("ASCENDING")}}}}};
    QUrl url = documentUrl(collection, QString());
    url.setPath(documentsPath() + QStringLiteral(":runQuery"), QUrl::TolerantMode);

    // Page by page in the order of the documents' names, each page after the last name read,
    // so that a vault of any size arrives whole with a bounded answer per request. Each request
    // costs the service a pass over the query, so pages are as large as the cap allows: the
    // first sized for typical entries, the next ones for the entries seen so far; a page over
    // the cap (long notes) is asked for again at half the size.
    std::vector<DocumentSnapshot> found;
    const qint64 budget = m_maxPageBytes * 3 / 4; // room for entries larger than those seen
    qsizetype pageSize = m_pageSize > 0 ? m_pageSize : std::max<qint64>(1, budget / kTypicalAnswerBytes);
    QString lastName;
    while (true) {
        structured.insert(QStringLiteral("limit"), pageSize);
        if (!lastName.isEmpty())
            structured.insert(QStringLiteral("startAt"),
                QJsonObject {{QStringLiteral("values"),
                                 QJsonArray {QJsonObject {{QStringLiteral("referenceValue"), lastName}}}},
                    {QStringLiteral("before"), false}});
        const QByteArray body = compact({{QStringLiteral("structuredQuery"), structured}});
        const QByteArray verb = QByteArrayLiteral("POST");
        std::optional<Reply> reply;
        try {
            reply = co_await send(url, verb, body, m_maxPageBytes);
        } catch (const Failure &failure) {
            if (failure.code() != ErrorCode::TooLarge || pageSize == 1)
                throw;
            pageSize = std::max<qsizetype>(1, pageSize / 2);
            continue;
        }
        if (reply->status != 200)
            throw errorOf(*reply);
        const qsizetype before = static_cast<qsizetype>(found.size());
        readQueryPage(reply->body, found, lastName);
        const qsizetype read = static_cast<qsizetype>(found.size()) - before;
        if (read < pageSize)
            break;
        pageSize = std::max<qint64>(1, budget / std::max<qint64>(1, reply->body.size() / read));
    }
    co_return found;
}

void FirestoreDocumentStore::readQueryPage(
    const QByteArray &body, std::vector<DocumentSnapshot> &found, QString &lastName)
{
    QJsonParseError error;
    const QJsonDocument answer = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !answer.isArray())
        throw Failure(ErrorCode::Corrupt,
            QStringLiteral("the document database's answer to a query is not a list of results"));
    // The answer is a list of results; those without a "document" only report progress.
    for (const QJsonValue result : answer.array()) {
        const QJsonObject doc = result.toObject().value(QLatin1StringView("document")).toObject();
        if (doc.isEmpty())
            continue;
        lastName = doc.value(QLatin1StringView("name")).toString();
        found.push_back({true, lastSegment(lastName),
            fromFirestoreFields(doc.value(QLatin1StringView("fields")).toObject())});
    }
}
