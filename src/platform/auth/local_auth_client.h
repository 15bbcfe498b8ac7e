#pragma once

// The embedded account service, for a deployment without a hosted project. Accounts live in the
// data folder's SQLite file with Argon2id password hashes; password-reset mail is delivered as a
// message file in <data dir>/outbox/.

#include "platform/auth/auth_client.h"
#include "platform/deployment_settings.h"

#include <QDateTime>
#include <QJsonObject>

#include <functional>
#include <memory>

class SqliteDatabase;

class LocalAuthClient : public AuthClient
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // How long a password-reset code stays usable.
    static constexpr int kResetCodeLifetimeSeconds = 3600;

    // Reads the user remembered from an earlier run. The file's schema must be current.
    // Throws SqliteError.
    LocalAuthClient(std::shared_ptr<SqliteDatabase> db, QString dataDir, GoogleSignInOptions google = {},
        QObject *parent = nullptr);
    ~LocalAuthClient() override;

    std::optional<AuthUser> currentUser() const override;
    QCoro::Task<AuthUser> signInWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<AuthUser> createUserWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<> sendPasswordResetEmail(QString email) override;
    // Refuses a code it never issued or that a later one replaced (INVALID_OOB_CODE), one used
    // already (USED_OOB_CODE) and one past its time (EXPIRED_OOB_CODE).
    QCoro::Task<QString> confirmPasswordReset(QString code, QString newPassword) override;
    QCoro::Task<AuthUser> signInWithGoogleCredential(QString idToken, QString accessToken) override;
    QCoro::Task<> signOut() override;

    QString outboxDir() const override;
    bool awaitsResetCode() const override;
    void setClock(Clock clock) { m_clock = std::move(clock); }

private:
    void setCurrent(std::optional<AuthUser> user);
    // The verified claims of a Google ID token; throws AuthError.
    QCoro::Task<QJsonObject> verifyGoogleIdToken(QString idToken);

    std::shared_ptr<SqliteDatabase> m_db;
    QString m_dataDir;
    GoogleSignInOptions m_google;
    Clock m_clock;
    std::optional<AuthUser> m_current;
};
