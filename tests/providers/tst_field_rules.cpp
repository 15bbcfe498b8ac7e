#include "providers/field_rules.h"

#include <QTest>

class TestFieldRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void email_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString invalid = u"Please enter a valid email"_qs;
        QTest::newRow("empty") << QString() << u"Please enter an email"_qs;
        QTest::newRow("a@b.c") << u"a@b.c"_qs << QString();
        QTest::newRow("a@b (no dot)") << u"a@b"_qs << invalid;
        QTest::newRow("a@.b") << u"a@.b"_qs << invalid;
        QTest::newRow("a@b. (nothing after the dot)") << u"a@b."_qs << invalid;
        QTest::newRow("a@@b.c") << u"a@@b.c"_qs << invalid;
        QTest::newRow("a@b.c@d (anything may follow)") << u"a@b.c@d"_qs << QString();
        QTest::newRow("a b@c d.e (blanks count)") << u"a b@c d.e"_qs << QString();
        QTest::newRow("blank") << u" "_qs << invalid;
    }

    void email()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(FieldRules::signUpEmail(text).value_or(QString()), message);
    }

    void passwordLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QString() << u"Please enter password"_qs;
        QTest::newRow("5") << u"12345"_qs << u"Password must be at least 6 characters long"_qs;
        QTest::newRow("6") << u"123456"_qs << QString();
        QTest::newRow("6 blanks") << u"      "_qs << QString();
        QTest::newRow("3 emoji: 6 UTF-16 units") << u"😀😀😀"_qs << QString();
    }

    void passwordLength()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(FieldRules::signUpPassword(text).value_or(QString()), message);
    }

    void username()
    {
        QCOMPARE(
            FieldRules::signUpUsername(QString()), std::optional<QString>(u"Please enter an username"_qs));
        QCOMPARE(FieldRules::signUpUsername(u" "_qs), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestFieldRules)
#include "tst_field_rules.moc"
