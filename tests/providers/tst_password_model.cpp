// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/password_model.h"
#include "support/test_main.h"

#include <QTest>

// Checks how a password entry turns into a map of named values and back, with its details kept in
// a map of their own. Most tests start from one filled entry and change the single field under
// test. Each slot ending in _data fills a table, and Qt Test runs the slot of the same name once
// per row. The two declarations let maps and values travel as columns of such tables.
Q_DECLARE_METATYPE(ValueMap)
Q_DECLARE_METATYPE(Value)

namespace {

// Sets all the fields of the entry itself and leaves details empty. The ä in the password would
// show a conversion that loses non-ASCII text.
PasswordModel fullRecord()
{
    return {.id = u"0f8fad5b-d9cb-469f-a165-70867728950e"_qs,
        .uid = u"uid-1"_qs,
        .site = u"example.com"_qs,
        .username = u"ada"_qs,
        .password = u"pässword"_qs,
        .faviconUrl = u"https://example.com/favicon.ico"_qs,
        .note = u"work"_qs};
}

} // namespace

class TestPasswordModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toMapHasSevenKeysInOrder()
    {
        PasswordModel record = fullRecord();
        // An absent text must keep its key and carry null, so the map has the same seven keys for
        // any entry.
        record.faviconUrl.reset();
        const ValueMap map = record.toMap();
        QCOMPARE(map.keys(),
            (QStringList {u"id"_qs, u"uid"_qs, u"site"_qs, u"username"_qs, u"password"_qs, u"faviconUrl"_qs,
                u"note"_qs}));
        QVERIFY(std::holds_alternative<std::nullptr_t>(*map.find(u"faviconUrl")));
        QCOMPARE(std::get<QString>(*map.find(u"password")), u"pässword"_qs); // clear, unchanged
    }

    void roundTrip_data()
    {
        QTest::addColumn<PasswordModel>("record");
        QTest::newRow("every field") << fullRecord();
        PasswordModel sparse {.id = u"id-2"_qs, .uid = u"uid-2"_qs};
        QTest::newRow("only id and uid") << sparse;
        PasswordModel empty = fullRecord();
        empty.note = QString();
        // Assigning QString() leaves the optional set, holding an empty text. Only reset() makes
        // it absent, and the two must not be mixed up on the way back.
        empty.faviconUrl = QString();
        QTest::newRow("empty texts stay texts") << empty;
        PasswordModel detailed = fullRecord();
        detailed.details = PasswordDetails {.tags = {u"work"_qs}, .created = 1};
        QTest::newRow("details stay out of the entry's document") << detailed;
    }

    void roundTrip()
    {
        QFETCH(PasswordModel, record);
        QCOMPARE(record.toMap().size(), 7);
        PasswordModel entryOnly = record;
        // toMap() leaves details out, so the entry read back can only equal a copy stripped of
        // them.
        entryOnly.details = {};
        QCOMPARE(PasswordModel::fromMap(record.toMap()), entryOnly);
        // Details need the entry's id and uid for their own map. In the rows without details this
        // also reads through an empty holder, which must then act as blank details.
        QCOMPARE(
            PasswordDetails::fromMap(record.details->toMap(record.id, record.uid)), record.details.get());
    }

    // An entry without details holds none (one null pointer); details that are all empty are none.
    void emptyDetailsAreNone()
    {
        PasswordModel record = fullRecord();
        QVERIFY(record.details.isEmpty());
        record.details = PasswordDetails {.tags = {}, .fields = {}};
        QVERIFY(record.details.isEmpty());
        // Setting a field by its schema entry takes JSON text, here a list of one tag, and brings
        // the details into being.
        record.set(*EntrySchema::find(u"tags"), u"[\"a\"]"_qs);
        QCOMPARE(record.details->tags, QStringList {u"a"_qs});
        const PasswordModel copy = record;
        // Clearing the only filled field must bring the holder back to empty, not leave blank
        // details behind.
        record.set(*EntrySchema::find(u"tags"), std::nullopt);
        QVERIFY(record.details.isEmpty());
        QCOMPARE(copy.details->tags, QStringList {u"a"_qs}); // a copy is a value of its own
    }

    // Newest first, at most ten: the eleventh earlier password goes.
    void historyKeepsTheTenNewest()
    {
        PasswordDetails details;
        // Passwords "0" to "11" go in, dated from the 10th to the 21st. With ten kept, "0" and "1"
        // drop out, leaving "11" first and "2" last.
        for (int i = 0; i < 12; ++i)
            details.keepPassword(QString::number(i), u"2026-12-%1T10:00:00Z"_qs.arg(QString::number(i + 10)));
        QCOMPARE(details.history.size(), PasswordDetails::kMaxHistory);
        QCOMPARE(details.history.first().password, u"11"_qs);
        QCOMPARE(details.history.last().password, u"2"_qs);
    }

    void detailsFromMap_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Value>("value");
        QTest::addColumn<bool>("ok");
        QTest::newRow("tags") << u"tags"_qs << Value(u"[\"a\",\"b/c\"]"_qs) << true;
        QTest::newRow("tags not JSON") << u"tags"_qs << Value(u"a, b"_qs) << false;
        QTest::newRow("tags of numbers") << u"tags"_qs << Value(u"[1]"_qs) << false;
        QTest::newRow("tags an object") << u"tags"_qs << Value(u"{}"_qs) << false;
        QTest::newRow("fields") << u"fields"_qs
                                << Value(u"[{\"name\":\"n\",\"value\":\"v\",\"hidden\":true}]"_qs) << true;
        QTest::newRow("field without value") << u"fields"_qs << Value(u"[{\"name\":\"n\"}]"_qs) << false;
        QTest::newRow("field hidden a text")
            << u"fields"_qs << Value(u"[{\"name\":\"n\",\"value\":\"v\",\"hidden\":\"yes\"}]"_qs) << false;
        QTest::newRow("history") << u"history"_qs << Value(u"[{\"password\":\"p\",\"changed\":\"2026\"}]"_qs)
                                 << true;
        QTest::newRow("history of texts") << u"history"_qs << Value(u"[\"p\"]"_qs) << false;
        QTest::newRow("created") << u"created"_qs << Value(qint64(1765000000000)) << true;
        // The same digits as a text are refused: a time must come as an integer and is not
        // converted.
        QTest::newRow("created as text") << u"created"_qs << Value(u"1765000000000"_qs) << false;
        QTest::newRow("otp a number") << u"otp"_qs << Value(qint64(3)) << false;
        QTest::newRow("null") << u"urls"_qs << Value(nullptr) << true;
    }

    void detailsFromMap()
    {
        QFETCH(QString, key);
        QFETCH(Value, value);
        QFETCH(bool, ok);
        // Blank details give a valid map, and insert() replaces one key in it, so a refusal can
        // only come from the value under test.
        ValueMap map = PasswordDetails {}.toMap(u"id-1"_qs, u"uid-1"_qs);
        map.insert(key, value);
        if (!ok) {
            QVERIFY_THROWS_EXCEPTION(RecordTypeError, PasswordDetails::fromMap(map));
            return;
        }
        const PasswordDetails details = PasswordDetails::fromMap(map);
        // Only the null row may leave the details empty. Any other accepted row must have filled
        // something, so a value silently dropped would fail here.
        QCOMPARE(details.isEmpty(), std::holds_alternative<std::nullptr_t>(value));
        QCOMPARE(PasswordDetails::fromMap(details.toMap(u"id-1"_qs, u"uid-1"_qs)), details);
    }

    void fromMap_data()
    {
        QTest::addColumn<ValueMap>("map");
        QTest::addColumn<bool>("ok");
        const ValueMap full = fullRecord().toMap();

        ValueMap lacking = full;
        // Optional fields may be missing altogether, whereas the rows below show that id and uid
        // may not.
        lacking.remove(u"faviconUrl");
        lacking.remove(u"note");
        QTest::newRow("no faviconUrl or note") << lacking << true;
        ValueMap extra = full;
        extra.insert(u"colour"_qs, qint64(7));
        QTest::newRow("extra keys ignored") << extra << true;

        ValueMap noId = full;
        noId.remove(u"id");
        QTest::newRow("no id") << noId << false;
        ValueMap nullUid = full;
        nullUid.insert(u"uid"_qs, nullptr);
        QTest::newRow("null uid") << nullUid << false;
        ValueMap numericId = full;
        numericId.insert(u"id"_qs, qint64(12));
        QTest::newRow("numeric id") << numericId << false;
        ValueMap numericNote = full;
        // Being optional does not loosen the type: a note may be absent, but a number in its place
        // is an error.
        numericNote.insert(u"note"_qs, qint64(3));
        QTest::newRow("numeric note") << numericNote << false;
    }

    void fromMap()
    {
        QFETCH(ValueMap, map);
        QFETCH(bool, ok);
        if (!ok) {
            QVERIFY_THROWS_EXCEPTION(RecordTypeError, PasswordModel::fromMap(map));
            return;
        }
        const PasswordModel record = PasswordModel::fromMap(map);
        QCOMPARE(record.id, fullRecord().id);
        // Comparing with contains() works because no accepted row holds null under these keys. A
        // null would be present in the map and yet have no value.
        QCOMPARE(record.note.has_value(), map.contains(u"note"));
        QCOMPARE(record.faviconUrl.has_value(), map.contains(u"faviconUrl"));
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestPasswordModel)
#include "tst_password_model.moc"
