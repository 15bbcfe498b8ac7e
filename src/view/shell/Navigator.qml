// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quillbox

// The route stack. Every route change names one entry of `routes`; a name outside it is a
// programming error and changes nothing.
StackView {
    id: stack

    // Route name -> Component, or URL of the file, that builds a fresh screen for it.
    property var routes: ({})
    // Route name -> the route shown instead (a gate before it); none: every route as named.
    property var redirect: null

    function component(name) {
        const route = routes[redirect ? redirect(name) : name]; // qmllint disable
        if (!route)
            throw new Error("No route named " + name);
        return route;
    }

    function pushNamed(name) {
        return push(component(name));
    }

    // Replaces the current screen, which is destroyed.
    function replaceNamed(name) {
        return replace(component(name));
    }

    // Shows the route with every other screen removed beneath it.
    function pushNamedRemovingAll(name) {
        return replace(null, component(name));
    }

    // What a screen's state asks for with routeRequested(route, mode).
    function go(name, mode) {
        return mode === RouteRequest.PushRemovingAll ? pushNamedRemovingAll(name) : replaceNamed(name);
    }
}
