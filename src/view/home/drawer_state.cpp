// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/home/drawer_state.h"

#include "platform/detached.h"
#include "platform/devlog.h"
#include "providers/forms/field_rules.h"
#include "providers/vault/password_provider.h"
#include "services/auth_service.h"
#include "view/home/home_state.h"

#include <QVariant>

// Edits the vault's generated-password length and signs the person out. open() fills the field;
// the first editOrSave() turns editing on, the next checks the text and hands a valid length to
// save(), which turns editing off once the vault has stored it. Both coroutines run detached and
// may outlive this object, so they test a QPointer to it after their await before touching it.
void DrawerState::open(HomeState *home)
{
    m_home = home;
    m_lengthText = home ? QString::number(home->vault().passwordLength()) : QString();
    m_isEditingLength = false;
    m_lengthInvalid = false;
    Q_EMIT lengthTextChanged();
    Q_EMIT stateChanged();
}

QString DrawerState::lengthError() const
{
    return m_lengthInvalid ? FieldRules::passwordLengthRange() : QString();
}

void DrawerState::editOrSave()
{
    if (!m_isEditingLength) {
        m_isEditingLength = true;
        Q_EMIT stateChanged();
        return;
    }
    const std::optional<qint64> length = FieldRules::passwordLength(m_lengthText);
    // Signalled before the return below, so a refused length shows its range and a later valid one
    // clears it.
    m_lengthInvalid = !length;
    Q_EMIT stateChanged();
    if (m_lengthInvalid || !m_home)
        return;
    qCInfo(lcDev) << "PWD LEN Valid!";
    Detached::start(save(*length));
}

QCoro::Task<> DrawerState::save(qint64 length)
{
    QPointer self(this);
    bool stored = false;
    try {
        stored = (co_await m_home->vault().updatePasswordLen(length)).ok();
    } catch (const std::exception &error) {
        qCWarning(lcDev).noquote() << QString::fromStdString(error.what());
    }
    // After a refusal or an exception the field stays in edit mode, and the typed text is kept.
    if (self && stored) {
        m_isEditingLength = false;
        Q_EMIT stateChanged();
    }
}

void DrawerState::logout()
{
    // One logout at a time: a second one (a double tap, Ctrl+L twice) would build a second login
    // screen beside the first, and its sign-in server would find the port still taken.
    if (m_loggingOut)
        return;
    m_loggingOut = true;
    Detached::start(signOut());
}

QCoro::Task<> DrawerState::signOut()
{
    QPointer self(this);
    co_await app().authService().logout();
    if (self)
        Q_EMIT routeRequested(QStringLiteral("/login"), RouteRequest::Replace);
}
