// SPDX-License-Identifier: GPL-3.0-or-later
// Every rule of the app's forms, as one table: the rule, the text as typed, and the message it
// answers (empty when the text passes); then the generated-password length, which the drawer
// and the command-line tool share.

#include "providers/forms/field_rules.h"
#include "support/test_main.h"

#include <QTest>

#include <functional>

using Rule = std::function<std::optional<QString>(const QString &)>;
// Lets Qt Test carry a std::function in a data column: addColumn<Rule>() and QFETCH(Rule, ...)
// both go by meta-type, so the function under test is a cell of the table like its text and
// message.
Q_DECLARE_METATYPE(Rule)

class TestFieldRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this with messages() by the _data suffix and runs that test once for each row,
    // so a new case needs only a new row.
    void messages_data()
    {
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");

        // Held as a Rule because a row's << must get the column's own type; the bare function name
        // would be streamed as something else.
        const Rule email = FieldRules::signUpEmail;
        const QString invalid = u"Please enter a valid email"_qs;
        QTest::newRow("sign-up e-mail: empty") << email << QString() << u"Please enter an email"_qs;
        QTest::newRow("sign-up e-mail: a@b.c") << email << u"a@b.c"_qs << QString();
        QTest::newRow("sign-up e-mail: a@b (no dot)") << email << u"a@b"_qs << invalid;
        // Both sides of the dot need a character: here nothing stands between @ and the dot, in
        // the next row nothing follows it.
        QTest::newRow("sign-up e-mail: a@.b") << email << u"a@.b"_qs << invalid;
        QTest::newRow("sign-up e-mail: a@b. (nothing after the dot)") << email << u"a@b."_qs << invalid;
        QTest::newRow("sign-up e-mail: a@@b.c") << email << u"a@@b.c"_qs << invalid;
        QTest::newRow("sign-up e-mail: a@b.c@d (anything may follow)") << email << u"a@b.c@d"_qs << QString();
        QTest::newRow("sign-up e-mail: a b@c d.e (blanks count)") << email << u"a b@c d.e"_qs << QString();
        // The text is not trimmed, so one blank counts as typed: it gets the message for a
        // malformed address, not the one for an empty field.
        QTest::newRow("sign-up e-mail: blank") << email << u" "_qs << invalid;

        const Rule password = FieldRules::signUpPassword;
        QTest::newRow("sign-up password: empty") << password << QString() << u"Please enter password"_qs;
        QTest::newRow("sign-up password: 5")
            << password << u"12345"_qs << u"Password must be at least 6 characters long"_qs;
        QTest::newRow("sign-up password: 6") << password << u"123456"_qs << QString();
        QTest::newRow("sign-up password: 6 blanks") << password << u"      "_qs << QString();
        // The minimum of 6 counts QString units, not visible characters: each emoji lies outside
        // the 16-bit range and takes two units, so 3 * 2 = 6 passes.
        QTest::newRow("sign-up password: 3 emoji, 6 UTF-16 units") << password << u"😀😀😀"_qs << QString();

        QTest::newRow("sign-up username: empty")
            << Rule(FieldRules::signUpUsername) << QString() << u"Please enter an username"_qs;
        QTest::newRow("sign-up username: blank") << Rule(FieldRules::signUpUsername) << u" "_qs << QString();

        // The reset code: blanks are no code.
        QTest::newRow("reset code: blank")
            << Rule(FieldRules::resetCode) << u" \t "_qs << u"Please enter the code from the mail"_qs;
        // One character that is not blank is enough, and the blank before it does no harm.
        QTest::newRow("reset code: one character") << Rule(FieldRules::resetCode) << u" x"_qs << QString();

        // The other forms only need something.
        const struct {
            // A plain C string, since addRow() below formats the row's name in printf style with
            // %s.
            const char *name;
            Rule rule;
            QString message;
        } required[] = {
            {"login e-mail", FieldRules::loginEmail, u"Please enter an email"_qs},
            {"login password", FieldRules::loginPassword, u"Please enter password"_qs},
            {"reset e-mail", FieldRules::resetEmail, u"Please enter email"_qs},
            {"entry site", FieldRules::entrySite, u"Please enter site/app name"_qs},
            {"entry username", FieldRules::entryUsername,
                u"Please enter username (i.e., email, mobile no., etc)"_qs},
            {"entry password", FieldRules::entryPassword, u"Please enter password"_qs},
        };
        for (const auto &r : required) {
            QTest::addRow("%s: empty", r.name) << r.rule << QString() << r.message;
            // Unlike the reset code, these fields take a blank as content: only the empty text is
            // refused.
            QTest::addRow("%s: blank", r.name) << r.rule << u" "_qs << QString();
            QTest::addRow("%s: one character", r.name) << r.rule << u"x"_qs << QString();
        }
    }

    void messages()
    {
        QFETCH(Rule, rule);
        QFETCH(QString, text);
        QFETCH(QString, message);
        // A passing rule answers nullopt, which value_or turns into the empty text that the table
        // uses for "passes".
        QCOMPARE(rule(text).value_or(QString()), message);
    }

    // The rows stand on both sides of each limit: 7 and 8, 99 and 100. Since the least length is
    // 8, 0 is free to mean refused.
    void passwordLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("length"); // 0: refused
        QTest::newRow("8") << u"8"_qs << qint64(8);
        QTest::newRow("99") << u"99"_qs << qint64(99);
        // Read as decimal, so 016 is 16 and not the octal 14.
        QTest::newRow("leading zero") << u"016"_qs << qint64(16);
        QTest::newRow("7") << u"7"_qs << qint64(0);
        QTest::newRow("100") << u"100"_qs << qint64(0);
        QTest::newRow("empty") << QString() << qint64(0);
        // Qt's own number parsing takes a leading plus and blanks around the number; this row and
        // the next ones hold the rule to bare digits.
        QTest::newRow("plus sign") << u"+12"_qs << qint64(0);
        QTest::newRow("minus sign") << u"-12"_qs << qint64(0);
        QTest::newRow("leading blank") << u" 13"_qs << qint64(0);
        QTest::newRow("trailing blank") << u"13 "_qs << qint64(0);
        QTest::newRow("fraction") << u"12.0"_qs << qint64(0);
        // QChar::isDigit() is true for these characters, so the rule has to ask for ASCII 0 to 9.
        QTest::newRow("Arabic-Indic digits") << u"١٢"_qs << qint64(0);
        // Too large for 64 bits: it must be refused, not wrapped round to some number that might
        // fall within 8 to 99.
        QTest::newRow("overflow") << u"99999999999999999999999"_qs << qint64(0);
    }

    void passwordLength()
    {
        QFETCH(QString, text);
        QFETCH(qint64, length);
        QCOMPARE(FieldRules::passwordLength(text).value_or(0), length);
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in this .cpp.
QUILLBOX_TEST_GUILESS_MAIN(TestFieldRules)
#include "tst_field_rules.moc"
