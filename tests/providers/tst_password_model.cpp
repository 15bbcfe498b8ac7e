// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/password_model.h"
#include "support/test_main.h"

#include <QTest>

Q_DECLARE_METATYPE(ValueMap)

namespace {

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
        empty.faviconUrl = QString();
        QTest::newRow("empty texts stay texts") << empty;
    }

    void roundTrip()
    {
        QFETCH(PasswordModel, record);
        QCOMPARE(PasswordModel::fromMap(record.toMap()), record);
    }

    void fromMap_data()
    {
        QTest::addColumn<ValueMap>("map");
        QTest::addColumn<bool>("ok");
        const ValueMap full = fullRecord().toMap();

        ValueMap lacking = full;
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
        QCOMPARE(record.note.has_value(), map.contains(u"note"));
        QCOMPARE(record.faviconUrl.has_value(), map.contains(u"faviconUrl"));
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestPasswordModel)
#include "tst_password_model.moc"
