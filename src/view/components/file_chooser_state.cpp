// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/components/file_chooser_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QVariantMap>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformtheme.h>

namespace {

// Browses one folder at a time and answers with a file to open or to save. Every move to another
// folder goes through showFolder(), which settles on a readable folder or home, and then list(),
// which rebuilds the entries and emits folderChanged. Picking a file row fills in the name and
// calls accept(), so a picked and a typed name pass the same checks. Refusals are reported through
// say(), and editing the name or opening a folder successfully clears them.
bool hasSuffix(const QString &name, const QStringList &suffixes)
{
    const QString suffix = QFileInfo(name).suffix();
    return !suffix.isEmpty() && suffixes.contains(suffix, Qt::CaseInsensitive);
}

} // namespace

bool FileChooserState::hasPlatformDialogs()
{
    // As Qt Quick's FileDialog decides whether it shows the platform's dialog or its own.
    const QPlatformTheme *theme = QGuiApplicationPrivate::platformTheme();
    return !QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs) && theme
        && theme->usePlatformNativeDialog(QPlatformTheme::FileDialog);
}

QString FileChooserState::folderName() const
{
    const QString home = QDir::homePath();
    if (m_folder == home)
        return tr("Home");
    // The slash keeps "/home/me2" from passing as a folder inside "/home/me". With that home,
    // "/home/me/Music" becomes "~/Music", as mid() leaves the slash in place.
    if (m_folder.startsWith(home + u'/'))
        return QDir::toNativeSeparators(u'~' + m_folder.mid(home.size()));
    return QDir::toNativeSeparators(m_folder);
}

bool FileChooserState::atTop() const
{
    return QDir(m_folder).isRoot();
}

void FileChooserState::setFileName(const QString &name)
{
    if (name == m_fileName)
        return;
    m_fileName = name;
    Q_EMIT fileNameChanged();
    // A message about the old name no longer applies to the new one.
    say({});
}

bool FileChooserState::canAccept() const
{
    return !m_fileName.trimmed().isEmpty();
}

void FileChooserState::say(const QString &message)
{
    if (message == m_message)
        return;
    m_message = message;
    Q_EMIT messageChanged();
}

void FileChooserState::openFolder(const QUrl &folder)
{
    // A URL without the file scheme, such as a bare path, falls back to its path part; an empty
    // URL gives an empty path, which showFolder() turns into the home folder.
    showFolder(folder.isLocalFile() ? folder.toLocalFile() : folder.path());
}

void FileChooserState::showFolder(const QString &path)
{
    QFileInfo info(path);
    if (info.exists() && !info.isDir())
        info = QFileInfo(info.absolutePath());
    QString folder = info.absoluteFilePath();
    // Home is the fallback for an empty, missing or unreadable path. The message is left out for
    // an empty path and for the first folder shown, when m_folder is still empty and nobody has
    // navigated yet.
    if (path.isEmpty() || !info.isDir() || !info.isReadable()) {
        if (!path.isEmpty() && !m_folder.isEmpty())
            say(tr("%1 cannot be opened.").arg(QDir::toNativeSeparators(path)));
        folder = QDir::homePath();
    } else {
        say({});
    }
    m_folder = QDir::cleanPath(folder);
    list();
}

void FileChooserState::list()
{
    const QDir dir(m_folder);
    QStringList globs;
    // The suffix "csv" becomes "*.csv". With no suffixes the filter list stays empty, and QDir
    // then lists every file.
    for (const QString &suffix : std::as_const(m_suffixes))
        globs << QStringLiteral("*.") + suffix;
    QVariantList entries;
    for (const QFileInfo &entry :
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        entries << QVariantMap {
            {QStringLiteral("name"), entry.fileName()}, {QStringLiteral("isFolder"), true}};
    // Files are listed separately because the name filters must not hide folders; adding them
    // second also puts folders first.
    QDir files(m_folder);
    files.setNameFilters(globs);
    for (const QFileInfo &entry : files.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        entries << QVariantMap {
            {QStringLiteral("name"), entry.fileName()}, {QStringLiteral("isFolder"), false}};
    m_entries = entries;
    Q_EMIT folderChanged();
}

void FileChooserState::up()
{
    QDir dir(m_folder);
    // cdUp() fails at the root, where the call then does nothing.
    if (dir.cdUp())
        showFolder(dir.absolutePath());
}

void FileChooserState::activate(int row)
{
    if (row < 0 || row >= m_entries.size())
        return;
    // A copy, since showFolder() below replaces m_entries.
    const QVariantMap entry = m_entries.at(row).toMap();
    const QString name = entry.value(QStringLiteral("name")).toString();
    if (entry.value(QStringLiteral("isFolder")).toBool()) {
        showFolder(QDir(m_folder).filePath(name));
        return;
    }
    setFileName(name);
    accept();
}

QString FileChooserState::savedPath(const QString &folder, const QString &name, const QStringList &suffixes)
{
    // With the suffix "csv", "list" becomes "list.csv", "list.CSV" stays as it is, and "v1.2"
    // becomes "v1.2.csv", because "2" is not among the wanted suffixes.
    const QString file
        = suffixes.isEmpty() || hasSuffix(name, suffixes) ? name : name + u'.' + suffixes.first();
    return QDir(folder).filePath(file);
}

QString FileChooserState::refusedName(const QString &name) const
{
    // A separator would make the name a path leading out of the folder shown.
    if (name.contains(u'/') || name.contains(QDir::separator()))
        return tr("A file name cannot hold “%1”.").arg(QDir::separator());
    if (name == QStringLiteral(".") || name == QStringLiteral(".."))
        return tr("“%1” cannot be a file name.").arg(name);
    return {};
}

bool FileChooserState::createFolder(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    if (const QString why = refusedName(trimmed); !why.isEmpty()) {
        say(why);
        return false;
    }
    const QString path = QDir(m_folder).filePath(trimmed);
    // Checked before mkdir(), which also fails on an existing name, so that the message can give
    // the actual reason.
    if (QFileInfo::exists(path)) {
        say(tr("“%1” already exists here.").arg(trimmed));
        return false;
    }
    if (!QDir(m_folder).mkdir(trimmed)) {
        say(tr("The folder “%1” could not be made here.").arg(trimmed));
        return false;
    }
    showFolder(path);
    return true;
}

void FileChooserState::accept()
{
    const QString name = m_fileName.trimmed();
    if (name.isEmpty())
        return;
    if (const QString why = refusedName(name); !why.isEmpty()) {
        say(why);
        return;
    }
    const QFileInfo typed(QDir(m_folder).filePath(name));
    if (typed.isDir()) {
        // The name is cleared before the folder opens: setFileName() wipes the message, and in the
        // other order it would wipe showFolder()'s report of a folder that cannot be opened.
        setFileName({});
        showFolder(typed.absoluteFilePath());
        return;
    }
    const QString path = m_saving ? savedPath(m_folder, name, m_suffixes) : typed.absoluteFilePath();
    if (!m_saving && !QFileInfo(path).isFile()) {
        say(tr("There is no file named “%1” here.").arg(name));
        return;
    }
    // The earlier folder check saw the name as typed. Saving "data" with the suffix "csv" can
    // still hit a folder called "data.csv".
    if (m_saving && QFileInfo(path).isDir()) {
        say(tr("“%1” is a folder.").arg(QFileInfo(path).fileName()));
        return;
    }
    Q_EMIT chosen(QUrl::fromLocalFile(path));
}
