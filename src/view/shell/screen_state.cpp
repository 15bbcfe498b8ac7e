// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/shell/screen_state.h"

#include <stdexcept>

// Keeps the first non-null services, then emits servicesChanged() and calls servicesReady(), by
// which time app() works.
void ScreenState::setServices(AppServices *services)
{
    if (m_services || !services)
        return;
    m_services = services;
    Q_EMIT servicesChanged();
    servicesReady();
}

AppServices &ScreenState::app() const
{
    // Also null once the services are destroyed.
    if (!m_services)
        throw std::logic_error("this screen was given no services");
    return *m_services;
}
