// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/bench_vault.h"

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/store/firestore_document_store.h"
#include "platform/store/sqlite_database.h"
#include "records/password_model.h"
#include "services/db_service.h"
#include "services/password_encryptor.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QUuid>
#include <QXmlStreamWriter>

#include <array>
#include <random>

namespace {

// Builds vaults of made-up entries for benchmarks and writes them to an embedded store, to the
// Firebase emulators or to a KeePass XML file. generate() draws the entries from the word tables
// below, and the other functions take the resulting list, so one list can fill several targets.
// The functions that make or open an application also install it as the default one, and later
// writes reach it through DefaultApp::current(). Embedded entries go through the app's services
// one by one, while emulator entries are posted directly as JSON in batches.
constexpr std::array kDomains {"mail", "bank", "shop", "news", "cloud", "social", "video", "music", "travel",
    "forum", "wiki", "jobs", "health", "energy", "telecom", "insurance", "games", "photos", "books",
    "recipes", "weather", "maps", "chat", "code", "docs", "tickets", "school", "garden", "fitness", "market"};
constexpr std::array kBrands {"acme", "globex", "initech", "umbrella", "hooli", "vandelay", "stark", "wayne",
    "wonka", "tyrell", "cyberdyne", "soylent", "oceanic", "nakatomi", "aperture", "blackmesa", "gringotts",
    "monarch", "dunder", "pied", "zürich-bank", "münchen-stadt", "kraków", "são-paulo"};
constexpr std::array kTlds {".com", ".org", ".net", ".io", ".de", ".fr", ".co.uk", ".ch", ".app"};
constexpr std::array kNames {"ada", "grace", "alan", "edsger", "barbara", "donald", "margaret", "linus",
    "ken", "dennis", "bjarne", "guido", "anders", "frances", "radia", "shafi", "leslie", "niklaus", "chloé",
    "jürgen", "søren", "zoë", "łukasz", "josé", "ελένη", "дмитрий", "美咲"};
constexpr std::array kNotes {"", "", "", "work account", "shared with family", "old login, keep",
    "recovery codes in the safe", "PIN 4 digits", "2FA on phone", "billing: visa ending 4242",
    "Kundennummer 1234-5678", "mot de passe changé en mars", "パスワードを変更しました",
    "security question: first pet", "expires every 90 days", "do not use for payments", "Ελληνικό σημείωμα",
    "büro — nicht teilen"};
// Plain ASCII, so one byte is one character and generate() can index it byte by byte.
constexpr std::string_view kPasswordChars
    = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%^&*()_-+=[]{};:,.?/";
// generate() picks single UTF-16 units from this string, so a character added here must fit in one
// unit; an emoji takes two and could be cut in half.
const QString kNonAsciiPasswordChars = QStringLiteral("äöüßéñøåçłž€£¥§ЖЯλΩ中文");

// One request to an emulator as its administrator ("owner" passes the rules there).
QCoro::Task<> asEmulatorAdmin(QByteArray verb, QString url, QByteArray body)
{
    // Declared before the reply, so that the reply is destroyed first on leaving, also when this
    // throws.
    QNetworkAccessManager network;
    QNetworkRequest request {QUrl(url)};
    request.setRawHeader("Authorization", "Bearer owner");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, verb, body));
    // An HTTP error status counts as a reply error too, so what the emulator answered ends up in
    // the exception's text.
    co_await reply.get();
    if (reply->error() != QNetworkReply::NoError)
        throw std::runtime_error("the emulator refused a fixture request: " + reply->readAll().toStdString());
}

template<typename Array> QString pick(const Array &items, std::mt19937_64 &random)
{
    // Both bounds of the distribution are inclusive, hence size() - 1; with an empty table that
    // would wrap around to a huge index. The tables hold UTF-8.
    return QString::fromUtf8(items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(random)]);
}

} // namespace

namespace BenchVault {

// One generator feeds the draws in sequence, so an entry depends on the ones before it: adding,
// dropping or reordering a draw changes what follows for the same seed.
QList<Entry> generate(int count, quint64 seed)
{
    std::mt19937_64 random(seed);
    QList<Entry> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        Entry entry;
        // The brand is followed by a number from 0 to 96: entries 0 and 97 both get 0, entry 98
        // gets 1, as in mail.acme1.com.
        const QString host = pick(kDomains, random) + u'.' + pick(kBrands, random) + QString::number(i % 97)
            + pick(kTlds, random);
        entry.site = host;
        // About a third of the sites are full login addresses; the rest stay bare host names.
        if (random() % 3 == 0)
            entry.site = QStringLiteral("https://") + host + QStringLiteral("/login");
        const QString name = pick(kNames, random);
        if (random() % 2 == 0)
            entry.username = name + QString::number(random() % 1000);
        else
            entry.username = name + u'@' + pick(kBrands, random) + QStringLiteral(".com");
        const int length = std::uniform_int_distribution<int>(8, 40)(random);
        const bool withNonAscii = random() % 10 == 0;
        for (int c = 0; c < length; ++c) {
            // This hits positions 3, 10, 17 and so on. The shortest password, 8 characters, gets
            // one non-ASCII character and the longest, 40, gets six, so a password chosen for them
            // has at least one.
            if (withNonAscii && c % 7 == 3)
                entry.password += kNonAsciiPasswordChars[static_cast<qsizetype>(
                    random() % static_cast<quint64>(kNonAsciiPasswordChars.size()))];
            else
                entry.password += QLatin1Char(kPasswordChars[random() % kPasswordChars.size()]);
        }
        entry.note = pick(kNotes, random);
        entries.append(entry);
    }
    return entries;
}

void createEmbedded(const QString &dataDir, const QList<Entry> &entries, bool details)
{
    std::unique_ptr<DefaultApp> app = syncWait(DefaultApp::create(DeploymentSettings {}, dataDir));
    const QString uid
        = syncWait(app->auth().createUserWithEmailAndPassword(kEmail, kAccountPassword)).value().uid;
    // Writes go through the services, as the app's own do; a fixture needs no fsync per entry.
    app->database()->exec("PRAGMA synchronous = OFF");
    // The local pointer is empty after the move, so from here on the application is reached
    // through DefaultApp::current().
    DefaultApp::install(std::move(app));
    syncWait(DefaultApp::current()->db().saveUserData(uid, QStringLiteral("bench"), kEmail)).value();
    for (const Entry &entry : entries) {
        // The ids are random: two vaults made from the same entries hold the same texts under
        // different ids. The password is handed over in clear here, unlike in createFirebase(),
        // which encrypts it itself.
        const PasswordModel record {.id = QUuid::createUuid().toString(QUuid::WithoutBraces),
            .uid = uid,
            .site = entry.site,
            .username = entry.username,
            .password = entry.password,
            .note = entry.note,
            .details = details ? EntryDetails(PasswordDetails {.tags = {QStringLiteral("bench")},
                           .fields = {{QStringLiteral("PIN"), entry.password.left(4), true}},
                           .history = {{entry.password + u'0', QStringLiteral("2026-01-01T00:00:00Z")}},
                           .urls = {QStringLiteral("https://") + entry.site + QStringLiteral("/login")},
                           .created = 1'767'225'600'000,
                           .modified = 1'767'225'600'000})
                               : EntryDetails()};
        // qFatal ends the process, so no benchmark goes on with a partly filled vault.
        if (!syncWait(DefaultApp::current()->db().savePassword(record)))
            qFatal("the benchmark vault could not be written");
    }
    // The application stays installed after this returns, so full syncing is set again before a
    // benchmark uses it.
    DefaultApp::current()->database()->exec("PRAGMA synchronous = FULL");
}

void openEmbedded(const QString &dataDir)
{
    // The previous application is uninstalled first. With the second call alone, create() would
    // run as its argument while the old application was still installed, perhaps on the same
    // folder.
    DefaultApp::install(nullptr);
    DefaultApp::install(syncWait(DefaultApp::create(DeploymentSettings {}, dataDir)));
}

QString createFirebase(const QString &dataDir, const QList<Entry> &entries)
{
    const auto loaded = DeploymentSettings::load();
    // Null when loading gave something other than settings. The embedded default is refused as
    // well, before the Firebase part of the settings is read below.
    const auto *settings = std::get_if<DeploymentSettings>(&loaded);
    if (!settings || settings->usesEmbeddedDefault() || FirestoreDocumentStore::emulatorHost().isEmpty())
        throw std::runtime_error("a Firebase vault needs QUILLBOX_DEPLOYMENT and the emulators' hosts");
    const QString project = settings->firebase->projectId;
    const QString store = QStringLiteral("http://") + FirestoreDocumentStore::emulatorHost();
    const QString documents = QStringLiteral("/v1/projects/%1/databases/(default)/documents").arg(project);
    // Wiping comes before signing up: an account left from an earlier run has the same email
    // address, and a second sign-up with it would be refused. Documents and accounts live in
    // separate emulators, hence two requests.
    syncWait(asEmulatorAdmin("DELETE", store + QStringLiteral("/emulator") + documents, {}));
    syncWait(asEmulatorAdmin("DELETE",
        QStringLiteral("http://%1/emulator/v1/projects/%2/accounts")
            .arg(qEnvironmentVariable("FIREBASE_AUTH_EMULATOR_HOST"), project),
        {}));

    DefaultApp::install(nullptr);
    DefaultApp::install(syncWait(DefaultApp::create(*settings, dataDir)));
    const QString uid
        = syncWait(DefaultApp::current()->auth().createUserWithEmailAndPassword(kEmail, kAccountPassword))
              .value()
              .uid;
    if (!syncWait(DefaultApp::current()->db().saveUserData(uid, QStringLiteral("bench"), kEmail)))
        throw std::runtime_error("the profile could not be written");
    // A document's name starts at "projects/", without the "/v1/" that the request path in
    // documents has.
    const QString namePrefix
        = QStringLiteral("projects/%1/databases/(default)/documents/%2/").arg(project, DBService::kPasswords);
    // With 1200 entries, first is 0, 500 and 1000, giving batches of 500, 500 and 200. An empty
    // list sends nothing.
    for (qsizetype first = 0; first < entries.size(); first += 500) {
        QJsonArray writes;
        for (qsizetype i = first; i < std::min(entries.size(), first + 500); ++i) {
            const Entry &entry = entries[i];
            // These writes bypass the app's services, so the password has to be encrypted here,
            // with the uid the sign-up returned.
            PasswordModel record {.id = QUuid::createUuid().toString(QUuid::WithoutBraces),
                .uid = uid,
                .site = entry.site,
                .username = entry.username,
                .password = PasswordEncryptor::encryptForUid(entry.password, uid),
                .note = entry.note};
            const QString name = namePrefix + record.id;
            writes.append(QJsonObject {{QStringLiteral("update"),
                QJsonObject {{QStringLiteral("name"), name},
                    {QStringLiteral("fields"), FirestoreDocumentStore::toFirestoreFields(record.toMap())}}}});
        }
        // One commit carries the whole batch. If the emulator refuses it, the batches committed
        // before it stay stored.
        syncWait(asEmulatorAdmin("POST", store + documents + QStringLiteral(":commit"),
            QJsonDocument(QJsonObject {{QStringLiteral("writes"), writes}}).toJson(QJsonDocument::Compact)));
    }
    return uid;
}

bool writeKeePassXml(const QString &path, const QList<Entry> &entries)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The writer escapes markup characters, which matters because generated passwords can contain
    // an ampersand.
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("KeePassFile"));
    xml.writeStartElement(QStringLiteral("Meta"));
    xml.writeTextElement(QStringLiteral("Generator"), QStringLiteral("quillbox-bench"));
    xml.writeTextElement(QStringLiteral("DatabaseName"), QStringLiteral("bench"));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Root"));
    xml.writeStartElement(QStringLiteral("Group"));
    // The 16 raw bytes of the UUID as Base64, which makes 24 characters, rather than the usual
    // dashed text. They are random, so two exports of the same entries differ in them.
    const auto uuid = [] { return QString::fromLatin1(QUuid::createUuid().toRfc4122().toBase64()); };
    xml.writeTextElement(QStringLiteral("UUID"), uuid());
    xml.writeTextElement(QStringLiteral("Name"), QStringLiteral("Root"));
    const auto field = [&xml](const QString &key, const QString &value) {
        xml.writeStartElement(QStringLiteral("String"));
        xml.writeTextElement(QStringLiteral("Key"), key);
        xml.writeTextElement(QStringLiteral("Value"), value);
        xml.writeEndElement();
    };
    for (const Entry &entry : entries) {
        xml.writeStartElement(QStringLiteral("Entry"));
        xml.writeTextElement(QStringLiteral("UUID"), uuid());
        // The site serves as both title and URL, so the URL is often a bare host name without a
        // scheme.
        field(QStringLiteral("Title"), entry.site);
        field(QStringLiteral("UserName"), entry.username);
        field(QStringLiteral("Password"), entry.password);
        field(QStringLiteral("URL"), entry.site);
        field(QStringLiteral("Notes"), entry.note);
        xml.writeEndElement();
    }
    // Closes Group, Root and KeePassFile, in that order.
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    // Buffered data may fail to reach the disk only at the flush, so success needs both the flush
    // and a writer without errors.
    return file.flush() && !xml.hasError();
}

QByteArray searchableText(const QList<Entry> &entries)
{
    QByteArray text;
    // Lower-casing happens before the conversion to UTF-8 so that non-ASCII letters are covered
    // too. The line break after each text keeps a search term from matching across two fields.
    for (const Entry &entry : entries)
        text += (entry.site + u'\n' + entry.username + u'\n' + entry.note + u'\n').toLower().toUtf8();
    return text;
}

} // namespace BenchVault
