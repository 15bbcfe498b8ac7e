// SPDX-License-Identifier: GPL-3.0-or-later
// The embedded store and the two document codecs, beyond what the vault's own table covers:
// values of every kind survive, other kinds read by their kind, and queries take any field name
// and value as data.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/store/firestore_document_store.h"
#include "platform/store/json_document.h"
#include "platform/store/sqlite_database.h"
#include "support/qt_json_reference.h"
#include "support/test_main.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// Passes field maps through the JSON and Firestore codecs and through the store of a DefaultApp,
// and compares what comes back. Both types are registered as metatypes because the data tables
// carry them as columns. The codec tests call static functions and need no app; the store tests
// share one app opened in a temporary folder, and each uses collection names of its own so that
// leftovers don't meet. Store calls are asynchronous: syncWait turns each into a plain call that
// returns its result or throws Failure.
Q_DECLARE_METATYPE(ValueMap)
Q_DECLARE_METATYPE(Value)

class TestDocumentStores : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first and the app is gone before its folder is
    // removed.
    std::unique_ptr<DefaultApp> m_app;

    // Valid only once initTestCase has filled m_app.
    DocumentStore &store() { return m_app->store(); }

private Q_SLOTS:
    void initTestCase() { m_app = syncWait(DefaultApp::create(DeploymentSettings {}, m_dir.path())); }

    void codecsKeepEveryValue_data()
    {
        QTest::addColumn<ValueMap>("fields");
        QTest::newRow("texts") << ValueMap {
            {u"a"_qs, u"plain"_qs}, {u"b"_qs, u"ünïcødé \"quoted\" \\ / \n"_qs}, {u"c"_qs, QString()}};
        // The large value is 2^62 - 1, far above 2^53, up to which a double holds every integer. A
        // codec that went through double would give back 4611686018427387904.
        QTest::newRow("integers") << ValueMap {{u"small"_qs, qint64(16)},
            {u"large"_qs, qint64(4611686018427387903)}, {u"negative"_qs, qint64(-9)}};
        // Null is a value of its own: the field has to come back as null, neither dropped nor
        // turned into the empty text of the "texts" row.
        QTest::newRow("null") << ValueMap {{u"faviconUrl"_qs, nullptr}};
        QTest::newRow("empty") << ValueMap {};
    }

    void codecsKeepEveryValue()
    {
        QFETCH(ValueMap, fields);
        // Compares only the round trip, so the encoded form itself is not pinned down here.
        QCOMPARE(JsonDocument::fromJson(JsonDocument::toJson(fields)), fields);
        QCOMPARE(
            FirestoreDocumentStore::fromFirestoreFields(FirestoreDocumentStore::toFirestoreFields(fields)),
            fields);
        // Every row writes the same document, so set() has to replace it whole. The last row shows
        // this: its empty map must not come back with the faviconUrl of the row before.
        syncWait(store().set(u"Tests"_qs, u"doc"_qs, fields));
        QCOMPARE(syncWait(store().get(u"Tests"_qs, u"doc"_qs)).fields, fields);
    }

    // Kinds this app never writes read as what they are, for the reader to refuse or ignore;
    // whole numbers written as doubles read as integers. None of them is ever written back.
    void codecsReadOtherKindsByKind_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("firestore");
        QTest::addColumn<Value>("expected");
        QTest::newRow("fraction") << QByteArray(R"({"n": 1.5})")
                                  << QByteArray(R"({"n": {"doubleValue": 1.5}})")
                                  << Value(OtherValue {u"double"_qs});
        // 12.0 has no fraction, so both codecs give the integer 12, whereas 1.5 in the row above
        // is only marked as a double.
        QTest::newRow("whole double") << QByteArray(R"({"n": 12.0})")
                                      << QByteArray(R"({"n": {"doubleValue": 12.0}})") << Value(qint64(12));
        QTest::newRow("boolean") << QByteArray(R"({"n": true})")
                                 << QByteArray(R"({"n": {"booleanValue": true}})")
                                 << Value(OtherValue {u"boolean"_qs});
        // Only the kind is kept: the JSON list holds a 1 and the Firestore one is empty, yet both
        // read as the same value.
        QTest::newRow("list") << QByteArray(R"({"n": [1]})") << QByteArray(R"({"n": {"arrayValue": {}}})")
                              << Value(OtherValue {u"array"_qs});
        QTest::newRow("map") << QByteArray(R"({"n": {}})") << QByteArray(R"({"n": {"mapValue": {}}})")
                             << Value(OtherValue {u"map"_qs});
    }

    void codecsReadOtherKindsByKind()
    {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, firestore);
        QFETCH(Value, expected);
        QCOMPARE(*JsonDocument::fromJson(json).find(u"n"), expected);
        QCOMPARE(*FirestoreDocumentStore::fromFirestoreFields(QJsonDocument::fromJson(firestore).object())
                      .find(u"n"),
            expected);
        // Does not depend on the row. An OtherValue names a kind but holds no content, so there is
        // nothing to encode and both codecs must throw.
        const ValueMap other {{u"n"_qs, OtherValue {u"boolean"_qs}}};
        QVERIFY_THROWS_EXCEPTION(Failure, JsonDocument::toJson(other));
        QVERIFY_THROWS_EXCEPTION(Failure, FirestoreDocumentStore::toFirestoreFields(other));
        // The document itself has to be an object; an empty list is refused, not read as a
        // document without fields.
        QVERIFY_THROWS_EXCEPTION(Failure, JsonDocument::fromJson(R"([])"));
    }

    // The stored-document reader is written for speed; Qt's JSON parser is the reference it must
    // agree with: the same fields, or a refusal where Qt refuses or finds a value of another kind.
    void storedJsonReadsAsQtReadsIt_data()
    {
        QTest::addColumn<QByteArray>("json");
        // The rows carry no expected result, since Qt's parser supplies it when the test runs.
        // When adding a row, mind that a \x escape swallows every hex digit after it, so the next
        // character must not be one, and that a QByteArray made from a literal ends at the first
        // zero byte.
        const std::pair<const char *, QByteArray> cases[] = {
            {"compact", "{\"id\":\"a\",\"n\":16,\"x\":null}"},
            {"spaced", " \t\r\n{ \"id\" : \"a\" ,\n\"n\" : -9 } \n"},
            {"empty object", "{}"},
            {"escapes", "{\"t\":\"q\\\" b\\\\ s\\/ \\b\\f\\n\\r\\t\"}"},
            {"unicode escapes", "{\"t\":\"\\u00e9\\u6771\\ud83d\\ude00\"}"},
            {"raw UTF-8", "{\"t\":\"\xc3\xa9\xe6\x9d\xb1\xf0\x9f\x98\x80\"}"},
            {"duplicate key, last wins", "{\"a\":\"1\",\"a\":\"2\"}"},
            {"empty key", "{\"\":\"v\"}"},
            {"largest integers", "{\"a\":9223372036854775807,\"b\":-9223372036854775808}"},
            {"integer too large", "{\"a\":9223372036854775808}"},
            {"exponent", "{\"a\":1e3}"},
            {"leading zero", "{\"a\":016}"},
            {"minus alone", "{\"a\":-}"},
            {"false", "{\"a\":false}"},
            {"nested object", "{\"a\":{}}"},
            {"trailing comma", "{\"a\":\"1\",}"},
            {"text after", "{\"a\":\"1\"} x"},
            {"two objects", "{}{}"},
            {"unterminated", "{\"a\":\"1"},
            {"bad escape", "{\"a\":\"\\x\"}"},
            {"short unicode escape", "{\"a\":\"\\u12\"}"},
            {"control character", "{\"a\":\"\x01\"}"},
            {"invalid UTF-8", "{\"a\":\"\xff\"}"},
            {"overlong UTF-8", "{\"a\":\"\xc0\xaf\"}"},
            {"UTF-8 surrogate", "{\"a\":\"\xed\xa0\x80\"}"},
            {"truncated UTF-8", "{\"a\":\"\xe6\x9d\"}"},
            {"not an object", "[\"a\"]"},
            {"nothing", ""},
            {"bare key", "{a:\"1\"}"},
            {"keys out of order", "{\"b\":\"1\",\"a\":\"2\"}"},
            {"non-ASCII keys", "{\"\xc3\xa9\":\"1\",\"z\":\"2\"}"},
            {"two empty keys", "{\"\":\"1\",\"\":\"2\"}"},
            {"escaped control character", "{\"a\":\"\\\x01\"}"},
            {"lone surrogate escape", "{\"a\":\"\\ud800\"}"},
            {"reversed surrogate escapes", "{\"a\":\"\\udc00\\ud800\"}"},
            {"fraction", "{\"a\":1.0}"},
            {"negative zero", "{\"a\":-0}"},
            {"zero", "{\"a\":0}"},
        };
        for (const auto &[name, json] : cases)
            QTest::newRow(name) << json;
    }

    void storedJsonReadsAsQtReadsIt()
    {
        QFETCH(QByteArray, json);
        // Empty when the reference refuses the input.
        const std::optional<ValueMap> expected = readWithQtParser(json);
        std::optional<ValueMap> actual;
        // A refusal leaves actual empty, the same form the reference uses. Exceptions other than
        // Failure are not caught and fail the test.
        try {
            actual = JsonDocument::fromJson(json);
        } catch (const Failure &) { }
        // Has to come first: it returns on a mismatch, so actual is dereferenced below only when
        // it holds a value.
        QCOMPARE(actual.has_value(), expected.has_value());
        if (expected) {
            QCOMPARE(*actual, *expected);
            QCOMPARE(actual->keys(), expected->keys()); // the same order, too
        }
    }

    void queriesTakeNamesAndValuesAsData()
    {
        syncWait(store().set(u"Q"_qs, u"1"_qs,
            {{u"uid"_qs, u"u1"_qs}, {u"it's"_qs, u"x') OR 1=1 --"_qs}, {u"n"_qs, qint64(3)}}));
        syncWait(store().set(
            u"Q"_qs, u"2"_qs, {{u"uid"_qs, u"u2"_qs}, {u"it's"_qs, u"y"_qs}, {u"n"_qs, qint64(4)}}));
        // Has the same uid as document 1 but sits in another collection, so the uid query on Q
        // must not find it.
        syncWait(store().set(u"Other"_qs, u"3"_qs, {{u"uid"_qs, u"u1"_qs}}));

        // Returns the ids in the order the store gives them. No query below expects more than one,
        // so that order does not matter.
        const auto ids = [this](QString field, Value value) {
            QStringList out;
            for (const DocumentSnapshot &doc : syncWait(store().whereEqual(u"Q"_qs, field, value)))
                out << doc.id;
            return out;
        };
        QCOMPARE(ids(u"uid"_qs, u"u1"_qs), QStringList {u"1"_qs});
        // The field name holds a quote and the value would widen the condition if it were pasted
        // into SQL text. Taken as data, they match document 1 and nothing else.
        QCOMPARE(ids(u"it's"_qs, u"x') OR 1=1 --"_qs), QStringList {u"1"_qs});
        QCOMPARE(ids(u"n"_qs, qint64(4)), QStringList {u"2"_qs});
        QCOMPARE(ids(u"n"_qs, u"4"_qs), QStringList()); // a text is not the integer
        // Asking for null is refused with an exception rather than answered with an empty list.
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(store().whereEqual(u"Q"_qs, u"uid"_qs, nullptr)));
    }

    // Deleted documents are overwritten in the file, not merely unlinked from its pages, whatever
    // the SQLite build's default.
    void deletedDocumentsAreWiped()
    {
        // The setting belongs to a connection, so it is read through the app's own one; a second
        // connection could report something else.
        SqliteDatabase::Statement mode(*m_app->database(), "PRAGMA secure_delete");
        QVERIFY(mode.next());
        // 1 means fully on. SQLite also has a "fast" setting, reported as 2, which can leave
        // traces behind and would fail here.
        QCOMPARE(mode.integer(0), 1);
    }

    void updateMergesIntoAnExistingDocumentOnly()
    {
        syncWait(store().set(u"U"_qs, u"p"_qs, {{u"uid"_qs, u"p"_qs}, {u"pwd_len"_qs, qint64(16)}}));
        syncWait(store().update(u"U"_qs, u"p"_qs, {{u"pwd_len"_qs, qint64(30)}}));
        // pwd_len went from 16 to 30 and uid is still there, though the update did not mention it;
        // set() would have dropped it.
        QCOMPARE(syncWait(store().get(u"U"_qs, u"p"_qs)).fields,
            (ValueMap {{u"uid"_qs, u"p"_qs}, {u"pwd_len"_qs, qint64(30)}}));
        QVERIFY_THROWS_EXCEPTION(
            Failure, syncWait(store().update(u"U"_qs, u"missing"_qs, {{u"pwd_len"_qs, qint64(8)}})));
        // The failed update must not have created the document. Reading a missing one does not
        // throw: its snapshot says that it does not exist.
        QVERIFY(!syncWait(store().get(u"U"_qs, u"missing"_qs)).exists);
        syncWait(store().remove(u"U"_qs, u"missing"_qs)); // removing nothing succeeds
    }

    // A commit writes and removes documents of several collections in one transaction: a write
    // that fails leaves every other as it was.
    void commitWritesAcrossCollectionsAllOrNone()
    {
        // Gives the removal in the commit below something to remove, so that an undone removal can
        // be seen.
        syncWait(store().set(u"B"_qs, u"2"_qs, {{u"uid"_qs, u"u"_qs}}));
        const ValueMap written {{u"uid"_qs, u"u"_qs}, {u"n"_qs, qint64(1)}};
        // An entry without fields is a removal. The entry that can't be encoded stands last, so a
        // store that applied entries one by one would already have written A/1 and removed B/2
        // when it failed.
        DocumentStore::Writes failing {{u"A"_qs, u"1"_qs, written}, {u"B"_qs, u"2"_qs, std::nullopt},
            {u"C"_qs, u"3"_qs, ValueMap {{u"flag"_qs, OtherValue {u"boolean"_qs}}}}};
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(store().commit(failing)));
        QVERIFY(!syncWait(store().get(u"A"_qs, u"1"_qs)).exists);
        QVERIFY(syncWait(store().get(u"B"_qs, u"2"_qs)).exists);

        // Swaps only the bad entry; the first two stay the same and now have to take effect.
        failing.pop_back();
        failing.push_back({u"C"_qs, u"missing"_qs, std::nullopt}); // removing nothing succeeds
        syncWait(store().commit(failing));
        QCOMPARE(syncWait(store().get(u"A"_qs, u"1"_qs)).fields, written);
        QVERIFY(!syncWait(store().get(u"B"_qs, u"2"_qs)).exists);
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestDocumentStores)
#include "tst_document_stores.moc"
