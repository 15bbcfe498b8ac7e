#pragma once

// What the app, the UI tests and the screenshot tool share to bring up the same window.

#include <QUrl>

class QQmlEngine;

namespace AppShell {

// Names the application (which also names its data and config folders), picks the Material
// style and the US English locale. Call after the QGuiApplication exists, before any QML loads.
void prepareToolkit();

// Lets the engine find the app's QML modules, which are compiled into the executable.
void configureEngine(QQmlEngine &engine);

// The root QML file of the shell.
QUrl mainQml();

} // namespace AppShell
