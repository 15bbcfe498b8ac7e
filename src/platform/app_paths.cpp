// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace AppPaths {

QString dataDir()
{
    const QString fromEnv = qEnvironmentVariable("QUILLBOX_DATA_DIR");
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(QDir(fromEnv).absolutePath());
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString cacheDir()
{
    const QString fromEnv = qEnvironmentVariable("QUILLBOX_DATA_DIR");
    if (!fromEnv.isEmpty())
        return QDir(dataDir()).filePath(QStringLiteral("cache"));
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QString configDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QString settingsFile()
{
    return QDir(configDir()).filePath(QStringLiteral("settings.ini"));
}

QString windowStateFile()
{
    const bool dataDirGiven = !qEnvironmentVariable("QUILLBOX_DATA_DIR").isEmpty();
    return QDir(dataDirGiven ? dataDir() : configDir()).filePath(QStringLiteral("window.ini"));
}

std::optional<QString> ensurePrivateDir(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists()) {
        if (!info.isDir())
            return QStringLiteral("%1 exists and is not a folder").arg(path);
#if defined(Q_OS_UNIX)
        // Whoever can write to the folder can replace the files in it, or plant links that decide
        // where they are made. Another user's folder is refused; the user's own is narrowed.
        struct stat status { };
        const QByteArray native = QFile::encodeName(path);
        if (::stat(native.constData(), &status) != 0)
            return QStringLiteral("cannot read the folder %1").arg(path);
        if (status.st_uid != ::geteuid())
            return QStringLiteral("the folder %1 belongs to another user").arg(path);
        if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && ::chmod(native.constData(), S_IRWXU) != 0)
            return QStringLiteral("the folder %1 is writable by others and cannot be made private").arg(path);
#endif
        return std::nullopt;
    }
    // Each missing folder, parents first, is made with owner-only permissions in the call that
    // makes it, so that none is readable by others even for a moment. (On Windows the owner
    // bits become an ACL of the owner alone.)
    QStringList missing;
    for (QString at = QDir::cleanPath(QDir(path).absolutePath()); !QFileInfo::exists(at);
         at = QFileInfo(at).path()) {
        missing.prepend(at);
        if (QFileInfo(at).path() == at)
            break; // a root that does not exist
    }
    for (const QString &folder : std::as_const(missing)) {
        // Another process may make the same folder meanwhile; what counts is that it is there.
        if (!QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
            && !QFileInfo(folder).isDir())
            return QStringLiteral("cannot create the folder %1").arg(path);
    }
    return std::nullopt;
}

} // namespace AppPaths
