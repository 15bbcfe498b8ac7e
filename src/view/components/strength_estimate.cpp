// SPDX-License-Identifier: GPL-3.0-or-later
#include "strength_estimate.h"

#include "providers/health/password_strength.h"

// Turns a typed password and a list of personal texts into a strength level. A setter that sees a
// real change stores it and runs update(), which estimates again and announces all four properties
// through the one signal.
void StrengthEstimate::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    update();
}

void StrengthEstimate::setUserWords(const QStringList &texts)
{
    if (texts == m_userWords)
        return;
    m_userWords = texts;
    m_words.clear();
    // A word found in several texts is kept once, in the order first met.
    for (const QString &text : texts)
        for (const QString &word : PasswordStrength::userWords(text, std::nullopt))
            if (!m_words.contains(word))
                m_words << word;
    update();
}

QString StrengthEstimate::levelName() const
{
    // The -1 of an empty password is no Level, so it must not reach the cast.
    return m_level < 0 ? QString() : PasswordStrength::name(static_cast<PasswordStrength::Level>(m_level));
}

void StrengthEstimate::update()
{
    m_level
        = m_password.isEmpty() ? -1 : static_cast<int>(PasswordStrength::estimate(m_password, m_words).level);
    Q_EMIT changed();
}
