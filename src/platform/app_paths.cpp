#include "platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace AppPaths {

QString dataDir()
{
    const QString fromEnv = qEnvironmentVariable("QUILLBOX_DATA_DIR");
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(QDir(fromEnv).absolutePath());
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString configDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

std::optional<QString> ensurePrivateDir(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists()) {
        if (!info.isDir())
            return QStringLiteral("%1 exists and is not a folder").arg(path);
        return std::nullopt;
    }
    if (!QDir().mkpath(path))
        return QStringLiteral("cannot create the folder %1").arg(path);
    // On Windows the folder inherits the user profile's ACL, which already keeps others out;
    // setPermissions maps owner bits to the read-only flag there and is harmless.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return std::nullopt;
}

} // namespace AppPaths
