// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The side drawer's state: the generated-password length being edited, and Logout. Made
// afresh at each opening of the drawer.

#include "view/home/home_state.h"
#include "view/shell/route_request.h"
#include "view/shell/screen_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class DrawerState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString lengthText MEMBER m_lengthText NOTIFY lengthTextChanged)
    Q_PROPERTY(bool isEditingLength READ isEditingLength NOTIFY stateChanged)
    Q_PROPERTY(bool lengthInvalid READ lengthInvalid NOTIFY stateChanged)
    // Why the typed length was refused (the range it must be in); empty while it was not.
    Q_PROPERTY(QString lengthError READ lengthError NOTIFY stateChanged)
public:
    using ScreenState::ScreenState;

    bool isEditingLength() const { return m_isEditingLength; }
    bool lengthInvalid() const { return m_lengthInvalid; }
    QString lengthError() const;

    // Reads the vault's length once, into the field (the drawer has just opened).
    Q_INVOKABLE void open(HomeState *home);
    // Edit, or check and save the typed length.
    Q_INVOKABLE void editOrSave();
    // Signs out, then asks for the login screen whatever the answer.
    Q_INVOKABLE void logout();

Q_SIGNALS:
    void lengthTextChanged();
    void stateChanged();
    void routeRequested(const QString &route, RouteRequest::Mode mode);

private:
    QCoro::Task<> save(qint64 length);
    QCoro::Task<> signOut();

    QPointer<HomeState> m_home;
    QString m_lengthText;
    bool m_isEditingLength = false;
    bool m_lengthInvalid = false;
    bool m_loggingOut = false;
};
