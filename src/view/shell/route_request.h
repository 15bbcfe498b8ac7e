// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How a screen's state asks for a route: it emits routeRequested(route, mode), and the page's
// QML hands that to the Navigator (`go`). C++ never calls the Navigator's functions by name.

#include <QObject>
#include <QtQml/qqmlregistration.h>

class RouteRequest : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("RouteRequest only names how a route is shown")
public:
    enum Mode {
        Replace, // the current screen gives way to the route's
        PushRemovingAll, // the route's screen alone remains
    };
    Q_ENUM(Mode)
};
