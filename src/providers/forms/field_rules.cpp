// SPDX-License-Identifier: GPL-3.0-or-later
#include "providers/forms/field_rules.h"

#include "services/vault_protection.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cmath>

namespace FieldRules {

namespace {

// `message` is marked with QT_TRANSLATE_NOOP, so that lupdate finds it in the FieldRules context.
std::optional<QString> required(const QString &text, const char *message)
{
    // The translation is looked up at each call, so the message follows the language installed at
    // that moment.
    if (text.isEmpty())
        return QCoreApplication::translate("FieldRules", message);
    return std::nullopt;
}

// The second typing of a new secret.
std::optional<QString> sameAs(const QString &text, const QString &first, const char *message)
{
    // An exact comparison: case and spaces count. Two empty texts are the same and pass, so
    // emptiness must be caught by the rule for the first field.
    if (text != first)
        return QCoreApplication::translate("FieldRules", message);
    return std::nullopt;
}

} // namespace

std::optional<QString> signUpUsername(const QString &text)
{
    // The macro only marks the text and hands it on unchanged; required does the translating.
    return required(text, QT_TRANSLATE_NOOP("FieldRules", "Please enter an username"));
}

std::optional<QString> signUpEmail(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^[^@]+@[^@]+\\.[^@]+"));
    if (text.isEmpty())
        return QCoreApplication::translate("FieldRules", "Please enter an email");
    if (!shape.match(text).hasMatch())
        return QCoreApplication::translate("FieldRules", "Please enter a valid email");
    return std::nullopt;
}

std::optional<QString> signUpPassword(const QString &text)
{
    if (text.isEmpty())
        return QCoreApplication::translate("FieldRules", "Please enter password");
    // Five code units are refused and six pass; spaces count like other characters.
    if (text.size() < 6)
        return QCoreApplication::translate("FieldRules", "Password must be at least 6 characters long");
    return std::nullopt;
}

std::optional<QString> newPassphrase(const QString &text)
{
    if (text.isEmpty())
        return QCoreApplication::translate("FieldRules", "Please enter a passphrase");
    // The number is put in after the translation, so the looked-up text keeps its %1 and the
    // message follows the constant.
    if (text.size() < VaultProtection::kMinimumPassphraseLength)
        return QCoreApplication::translate("FieldRules", "The passphrase must be at least %1 characters long")
            .arg(VaultProtection::kMinimumPassphraseLength);
    return std::nullopt;
}

std::optional<QString> repeatedPassphrase(const QString &text, const QString &first)
{
    return sameAs(text, first, QT_TRANSLATE_NOOP("FieldRules", "The passphrases differ"));
}

std::optional<QString> resetCode(const QString &text)
{
    // Simplified only for the test, so that a code of nothing but spaces counts as empty; the
    // caller's text keeps its spaces.
    return required(
        text.simplified(), QT_TRANSLATE_NOOP("FieldRules", "Please enter the code from the mail"));
}

std::optional<QString> repeatedPassword(const QString &text, const QString &first)
{
    return sameAs(text, first, QT_TRANSLATE_NOOP("FieldRules", "The passwords differ"));
}

// Asks only that something was typed; the shape that signUpEmail demands is not tested here.
std::optional<QString> loginEmail(const QString &text)
{
    return required(text, QT_TRANSLATE_NOOP("FieldRules", "Please enter an email"));
}

std::optional<QString> loginPassword(const QString &text)
{
    return required(text, QT_TRANSLATE_NOOP("FieldRules", "Please enter password"));
}

std::optional<QString> resetEmail(const QString &text)
{
    return required(text, QT_TRANSLATE_NOOP("FieldRules", "Please enter email"));
}

std::optional<QString> entrySite(const QString &text)
{
    return required(text, QT_TRANSLATE_NOOP("FieldRules", "Please enter site/app name"));
}

std::optional<QString> entryUsername(const QString &text)
{
    return required(
        text, QT_TRANSLATE_NOOP("FieldRules", "Please enter username (i.e., email, mobile no., etc)"));
}

std::optional<QString> entryPassword(const QString &text)
{
    return required(text, QT_TRANSLATE_NOOP("FieldRules", "Please enter password"));
}

// The message for a text that passwordLength refuses, built from the same two limits, so both
// change together.
QString passwordLengthRange()
{
    return QCoreApplication::translate("FieldRules", "Enter a whole number from %1 to %2.")
        .arg(kMinPasswordLength)
        .arg(kMaxPasswordLength);
}

// Reads a length typed as plain decimal digits, or answers nothing when it is not a number within
// the limits, both ends included.
std::optional<qint64> passwordLength(const QString &text)
{
    // toLongLong alone would take "+16" or " 16 "; this loop lets only the digits 0 to 9 through.
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool number = false;
    const qint64 length = text.toLongLong(&number);
    // `number` is false for an empty text, which passes the loop above, and for digits too many
    // for 64 bits. Leading zeros do no harm: "016" is read as 16.
    if (!number || length < kMinPasswordLength || length > kMaxPasswordLength)
        return std::nullopt;
    return length;
}

} // namespace FieldRules
