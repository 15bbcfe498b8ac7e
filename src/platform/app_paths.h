// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where Quillbox keeps its files on this operating system. Everything path-related that
// differs between platforms stays behind these functions.

#include <QString>

#include <optional>

namespace AppPaths {

// The data folder: $QUILLBOX_DATA_DIR when set, else the platform's per-user app-data folder
// (~/.local/share/Quillbox on Linux, %APPDATA%/Quillbox on Windows).
QString dataDir();

// The per-user cache folder (~/.cache/Quillbox, %LOCALAPPDATA%/Quillbox/cache on Windows); with
// $QUILLBOX_DATA_DIR set, its "cache" folder, so that such a run leaves nothing elsewhere.
QString cacheDir();

// The per-user configuration folder (~/.config/Quillbox, %LOCALAPPDATA%/Quillbox on Windows),
// where deployment.json is looked for.
QString configDir();
// The person's own settings: "settings.ini" in the configuration folder ([clipboard], [vault],
// [health]).
QString settingsFile();

// Where the window's size, position and maximised state are kept between runs: "window.ini" in
// the configuration folder, or in the data folder when $QUILLBOX_DATA_DIR is set.
QString windowStateFile();

// Creates the folder (and its parents) when missing, readable by the user alone. An existing
// folder must belong to the user; one that others may write to is made the user's alone.
// Returns the reason on failure, naming the folder.
std::optional<QString> ensurePrivateDir(const QString &path);

} // namespace AppPaths
