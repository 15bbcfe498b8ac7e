// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The base of every screen's state: the app's services, which the page's QML gives it once
// (`services: AppServices`) before the state does anything that needs them.

#include "view/shell/app_services.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class ScreenState : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(AppServices *services READ services WRITE setServices NOTIFY servicesChanged)
public:
    using QObject::QObject;

    AppServices *services() const { return m_services; }
    // Once: later calls are ignored.
    void setServices(AppServices *services);

Q_SIGNALS:
    void servicesChanged();

protected:
    // The services have just been given.
    virtual void servicesReady() { }
    // The services; throws std::logic_error when the page gave none.
    AppServices &app() const;

private:
    QPointer<AppServices> m_services;
};
