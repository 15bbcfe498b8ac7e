// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the app, the UI tests and the screenshot tool share to bring up the same window.

#include "view/shell/app_services.h"

#include <QUrl>

class QQmlEngine;

namespace AppShell {

// Names the application (which also names its data and config folders), picks the Material
// style and the language of the system's locale (UiLanguage), and installs the app's
// accessible interfaces. Call after the QGuiApplication exists, before any QML loads.
void prepareToolkit();

// Lets the engine find the app's QML modules, which are compiled into the executable, and
// gives it the services its screens use (the engine owns them from then on).
void configureEngine(QQmlEngine &engine, AppServices::Parts services);

// The root QML file of the shell.
QUrl mainQml();

} // namespace AppShell
