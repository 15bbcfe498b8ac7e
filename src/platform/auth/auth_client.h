#pragma once

// The narrow interface of the authentication client: the part of a hosted (or embedded)
// account service that Quillbox relies on.

#include <QObject>
#include <QString>

#include <optional>

struct AuthUser {
    QString uid;
    QString email;

    bool operator==(const AuthUser &) const = default;
};

class AuthClient : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AuthClient() override;

    // The signed-in user, read at once from memory: never waits on a disk or the network.
    virtual std::optional<AuthUser> currentUser() const = 0;

Q_SIGNALS:
    void currentUserChanged();
};
