// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The app's own file dialog, for when the platform offers none (no portal or desktop theme):
// one folder's subfolders and files of the wanted kinds, a way up, and in a save the name of
// the file to write, which gets the format's suffix when it has none of the kinds'. It answers
// a file as a local URL (`chosen`), never an empty one.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class FileChooserState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // A save (a name is typed, and may be new) or an open (an existing file is picked).
    Q_PROPERTY(bool saving MEMBER m_saving NOTIFY kindChanged)
    // The suffixes of the files shown (without the dot); the first is added to a name saved
    // without any of them. None: every file shows.
    Q_PROPERTY(QStringList suffixes MEMBER m_suffixes NOTIFY kindChanged)
    Q_PROPERTY(QString folder READ folder NOTIFY folderChanged)
    Q_PROPERTY(QString folderName READ folderName NOTIFY folderChanged)
    Q_PROPERTY(bool atTop READ atTop NOTIFY folderChanged)
    // The folder's entries, folders first: {name, isFolder}.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY folderChanged)
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    Q_PROPERTY(bool canAccept READ canAccept NOTIFY fileNameChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    // Whether the platform has a file dialog of its own, which the app then uses instead.
    Q_PROPERTY(bool platformDialogs READ hasPlatformDialogs CONSTANT)
public:
    using QObject::QObject;

    QString folder() const { return m_folder; }
    QString folderName() const;
    bool atTop() const;
    QVariantList entries() const { return m_entries; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &name);
    bool canAccept() const;
    QString message() const { return m_message; }
    static bool hasPlatformDialogs();

    // Shows that folder (a file's own when given a file), or the home folder when it cannot be
    // read; the name typed stays.
    Q_INVOKABLE void openFolder(const QUrl &folder);
    Q_INVOKABLE void up();
    // A row picked: a folder is opened; a file is the answer.
    Q_INVOKABLE void activate(int row);
    // The file named is answered (`chosen`); a folder's name opens it; a name that cannot be
    // a file's says why.
    Q_INVOKABLE void accept();
    // A new folder of that name in this one, then shown; false (and why) when it cannot be.
    Q_INVOKABLE bool createFolder(const QString &name);

    // The file a save of `name` in `folder` writes: the name with the first suffix when it has
    // none of `suffixes`.
    static QString savedPath(const QString &folder, const QString &name, const QStringList &suffixes);

Q_SIGNALS:
    void kindChanged();
    void folderChanged();
    void fileNameChanged();
    void messageChanged();
    void chosen(const QUrl &file);

private:
    void showFolder(const QString &path);
    // Why a name cannot be a file's or a folder's, or nothing.
    QString refusedName(const QString &name) const;
    void list();
    void say(const QString &message);

    bool m_saving = false;
    QStringList m_suffixes;
    QString m_folder;
    QVariantList m_entries;
    QString m_fileName;
    QString m_message;
};
