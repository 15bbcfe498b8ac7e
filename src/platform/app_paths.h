#pragma once

// Where Quillbox keeps its files on this operating system. Everything path-related that
// differs between platforms stays behind these functions.

#include <QString>

#include <optional>

namespace AppPaths {

// The data folder: $QUILLBOX_DATA_DIR when set, else the platform's per-user app-data folder
// (~/.local/share/Quillbox on Linux, %APPDATA%/Quillbox on Windows).
QString dataDir();

// The per-user configuration folder (~/.config/Quillbox, %LOCALAPPDATA%/Quillbox on Windows),
// where deployment.json is looked for.
QString configDir();

// Creates the folder (and its parents) when missing, readable by the user alone. Returns the
// reason on failure. An existing folder is left as it is: its owner chose its permissions.
std::optional<QString> ensurePrivateDir(const QString &path);

} // namespace AppPaths
