// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/private_file.h"

#include <QDir>
#include <QFileInfo>

#if defined(Q_OS_WIN)
#include <QSaveFile>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace PrivateFile {

#if defined(Q_OS_WIN)

// The file takes the access rights of its folder (the user's own, for the folders the file
// dialog offers); it appears whole when it is committed.
std::optional<QString> write(const QString &path, QByteArrayView bytes, Existing existing)
{
    if (existing == Existing::Keep && QFileInfo::exists(path))
        return QStringLiteral("%1 already exists").arg(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), bytes.size()) != bytes.size()
        || !file.commit())
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return std::nullopt;
}

#else

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

std::optional<QString> write(const QString &path, QByteArrayView bytes, Existing existing)
{
    const QFileInfo target(path);
    if (existing == Existing::Keep && (target.exists() || target.isSymLink()))
        return QStringLiteral("%1 already exists").arg(path);
    if (target.isDir())
        return QStringLiteral("%1 is a folder").arg(path);
    // A temporary file beside the target, created owner-only, filled and flushed to the disk
    // before it takes the target's name.
    QByteArray temporary = QFile::encodeName(
        QDir(target.absolutePath()).filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC); // mode 0600
    if (fd < 0)
        return QStringLiteral("cannot write in %1: %2").arg(target.absolutePath(), systemError(errno));
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        return std::optional<QString>(QStringLiteral("cannot write %1: %2").arg(path, systemError(error)));
    };
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        data += written;
        left -= written;
    }
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0 || ::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return QStringLiteral("cannot write %1: %2").arg(path, systemError(error));
    }
    const QByteArray name = QFile::encodeName(target.absoluteFilePath());
    int published = 0;
    if (existing == Existing::Keep) {
        // Never over a file that appeared meanwhile: renamed only while the name is free, or,
        // where the file system cannot (some network mounts), linked, which fails likewise.
        published
            = ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE);
        if (published != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
            published = ::link(temporary.constData(), name.constData());
            const int error = errno;
            ::unlink(temporary.constData());
            errno = error;
        }
    } else {
        published = ::rename(temporary.constData(), name.constData());
    }
    if (published != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return error == EEXIST ? QStringLiteral("%1 already exists").arg(path)
                               : QStringLiteral("cannot write %1: %2").arg(path, systemError(error));
    }
    // The new name on the disk too.
    const int folder
        = ::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return std::nullopt;
}

#endif

} // namespace PrivateFile
