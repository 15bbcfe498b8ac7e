// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writing a file that holds secrets: readable by its owner only from the moment it exists, whole
// or not at all (a crash or a full disk leaves no half-written file under its name), and never
// over an existing file unless the caller says so.

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace PrivateFile {

enum class Existing { Keep, Replace };

// Writes `bytes` to `path` with mode 0600. With Existing::Keep, a file already at `path` is left
// as it is and the write fails. Answers why it failed, or nothing on success.
std::optional<QString> write(const QString &path, QByteArrayView bytes, Existing existing);

} // namespace PrivateFile
