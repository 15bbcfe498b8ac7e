// SPDX-License-Identifier: GPL-3.0-or-later
#include "providers/health/password_strength.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>

#include <vector>
#include <zxcvbn.h>

namespace PasswordStrength {

// Rates a password in bits and as a level, and prepares the words that make it easier to guess.
// estimate hands zxcvbn the text with the user words and passes the bits to levelOf; userWords
// builds such a list from an entry's or account's fields. name and key both start from
// englishName, so the translated and the fixed names cannot drift apart.
Level levelOf(double bits)
{
    // Tested from the highest bound down, each bound included: 30 bits is Good, 29.9 is Fair.
    if (bits >= kStrongBits)
        return Level::Strong;
    if (bits >= kGoodBits)
        return Level::Good;
    if (bits >= kFairBits)
        return Level::Fair;
    return Level::Weak;
}

namespace {

const char *englishName(Level level)
{
    switch (level) {
    case Level::Weak:
        // The macro only marks the text for translation and returns it in English; its context
        // must match the one name looks up.
        return QT_TRANSLATE_NOOP("PasswordStrength", "Weak");
    case Level::Fair:
        return QT_TRANSLATE_NOOP("PasswordStrength", "Fair");
    case Level::Good:
        return QT_TRANSLATE_NOOP("PasswordStrength", "Good");
    case Level::Strong:
        return QT_TRANSLATE_NOOP("PasswordStrength", "Strong");
    }
    return "";
}

} // namespace

QString name(Level level)
{
    return QCoreApplication::translate("PasswordStrength", englishName(level));
}

QString key(Level level)
{
    return QString::fromLatin1(englishName(level));
}

Estimate estimate(const QString &password, const QStringList &userWords)
{
    if (password.isEmpty())
        return {};
    // The estimator reads a C string: a NUL ends it, which can only lower the estimate.
    const QByteArray text = password.left(kMaxEstimatedLength).toUtf8();
    // Owns the bytes that dictionary points to, so it must outlive the ZxcvbnMatch call.
    std::vector<QByteArray> words;
    words.reserve(static_cast<size_t>(userWords.size()));
    for (const QString &word : userWords)
        if (!word.isEmpty())
            words.push_back(word.toUtf8());
    std::vector<const char *> dictionary;
    dictionary.reserve(words.size() + 1);
    for (const QByteArray &word : words)
        dictionary.push_back(word.constData());
    // The null pointer ends the list, as no length is passed.
    dictionary.push_back(nullptr);
    const double bits = ZxcvbnMatch(text.constData(), dictionary.data(), nullptr);
    return {levelOf(bits), bits};
}

QStringList userWords(const std::optional<QString> &username, const std::optional<QString> &email,
    const std::optional<QString> &site)
{
    static const QRegularExpression separators(QStringLiteral("[.@\\-_+\\s]+"));
    QStringList words;
    QSet<QString> seen;
    const auto add = [&](const QString &word) {
        const QString lower = word.trimmed().toLower();
        if (lower.size() >= 3 && !seen.contains(lower)) {
            seen.insert(lower);
            words << lower;
        }
    };
    for (const std::optional<QString> &value : {username, email, site}) {
        if (!value)
            continue;
        add(*value);
        for (const QString &part : value->split(separators, Qt::SkipEmptyParts))
            add(part);
    }
    if (email) {
        const qsizetype at = email->lastIndexOf(u'@');
        // Skips a text without an at sign (-1) or with nothing before it (0).
        if (at > 0)
            add(email->left(at));
    }
    return words;
}

} // namespace PasswordStrength
