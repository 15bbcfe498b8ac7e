// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The embedded account service, for a deployment without a hosted project. Accounts live in the
// data folder's SQLite file with Argon2id password hashes; password-reset mail is delivered as a
// message file in <data dir>/outbox/. The file is read and written on a thread of the accounts'
// own (EmbeddedAccounts) and the hashes are made on worker threads: the event loop of the
// thread that asks waits for neither.

#include "platform/auth/auth_client.h"
#include "platform/auth/reset_outbox.h"
#include "platform/deployment_settings.h"

#include <QDateTime>
#include <QJsonObject>

#include <functional>
#include <memory>

class EmbeddedAccounts;
class SqliteDatabase;

class LocalAuthClient : public AuthClient
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // How long a password-reset code stays usable.
    static constexpr int kResetCodeLifetimeSeconds = 3600;

    // Reads the user remembered from an earlier run, at once (made at start-up); `db` is used from
    // the accounts' thread alone from then on. The file's schema must be current. Throws SqliteError.
    LocalAuthClient(std::shared_ptr<SqliteDatabase> db, const QString &dataDir,
        GoogleSignInOptions google = {}, QObject *parent = nullptr);
    ~LocalAuthClient() override;

    std::optional<AuthUser> currentUser() const override;
    QCoro::Task<Result<AuthUser>> signInWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<Result<AuthUser>> createUserWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<Result<void>> sendPasswordResetEmail(QString email) override;
    // Refuses a code it never issued or that a later one replaced (INVALID_OOB_CODE), one used
    // already (USED_OOB_CODE) and one past its time (EXPIRED_OOB_CODE).
    QCoro::Task<Result<QString>> confirmPasswordReset(QString code, QString newPassword) override;
    QCoro::Task<Result<AuthUser>> signInWithGoogleCredential(QString idToken, QString accessToken) override;
    QCoro::Task<Result<void>> signOut() override;

    QString outboxDir() const override;
    QCoro::Task<bool> awaitsResetCode() const override;
    void setClock(Clock clock) { m_clock = std::move(clock); }

private:
    void setCurrent(std::optional<AuthUser> user);
    // The operations themselves; the public ones answer the SQLite failures these throw.
    QCoro::Task<Result<AuthUser>> signInWith(QString email, QString password);
    QCoro::Task<Result<AuthUser>> createUser(QString email, QString password);
    QCoro::Task<Result<void>> mailResetCode(QString email);
    QCoro::Task<Result<QString>> resetPassword(QString code, QString newPassword);
    QCoro::Task<Result<AuthUser>> signInWithGoogle(QString idToken, QString accessToken);
    QCoro::Task<Result<void>> forgetSession();

    std::unique_ptr<EmbeddedAccounts> m_accounts;
    ResetOutbox m_outbox;
    GoogleSignInOptions m_google;
    Clock m_clock;
    std::optional<AuthUser> m_current;
};
