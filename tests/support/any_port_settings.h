// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The settings.ini of an app started by a test: its sign-in server takes any free port, so
// that apps and tests running at once never compete for the one registered with Google.

#include <QDir>
#include <QFile>
#include <QString>

namespace AnyPortSettings {

// Writes "Quillbox/settings.ini" under the configuration home `configHome` (XDG_CONFIG_HOME),
// with the sign-in port `port` (0: any free one).
inline bool write(const QString &configHome, quint16 port = 0)
{
    const QString folder = QDir(configHome).filePath(QStringLiteral("Quillbox"));
    QFile file(QDir(folder).filePath(QStringLiteral("settings.ini")));
    return QDir().mkpath(folder) && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write("[signIn]\nport=" + QByteArray::number(port) + '\n') > 0;
}

} // namespace AnyPortSettings
