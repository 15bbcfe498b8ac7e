// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A password's strength for a meter under a field, estimated again as it is typed. The
// person's own words (their username, e-mail, the entry's site) count against it.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class StrengthEstimate : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(QStringList userWords READ userWords WRITE setUserWords NOTIFY changed)
    // 0 "Weak" to 3 "Strong"; -1 while there is no password.
    Q_PROPERTY(int level READ level NOTIFY changed)
    Q_PROPERTY(QString levelName READ levelName NOTIFY changed)
public:
    using QObject::QObject;

    QString password() const { return m_password; }
    void setPassword(const QString &password);
    QStringList userWords() const { return m_userWords; }
    // Raw texts (a username, an e-mail, a site): split into the words an attacker would try.
    void setUserWords(const QStringList &texts);
    int level() const { return m_level; }
    QString levelName() const;

Q_SIGNALS:
    void changed();

private:
    void update();

    QString m_password;
    QStringList m_userWords;
    QStringList m_words;
    int m_level = -1;
};
