// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One way to fail. Services and stores answer with a Result: the value, or an Error whose code
// says what went wrong (callers decide on the code, never on the text) and whose message says
// it for the developer log. The message is the service's own text where there is one
// ("EMAIL_EXISTS", "NOT_FOUND: ..."); it never holds a secret.

#include <QString>

#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

enum class ErrorCode {
    // The account service refused.
    InvalidEmail,
    MissingPassword,
    WeakPassword,
    InvalidCredentials, // an unknown address or a wrong password: the answer does not say which
    EmailExists,
    TooManyAttempts,
    AccountDisabled,
    ResetCodeInvalid, // never issued, mistyped, or replaced by a later request
    ResetCodeUsed,
    ResetCodeExpired,
    CredentialRefused, // a Google credential that does not verify
    NotSignedIn,
    SessionEnded, // the service no longer takes the kept session
    // A service that could not be asked, or did not answer whole.
    NetworkUnavailable,
    StoreUnavailable,
    TooLarge,
    // The document database refused.
    NotFound,
    PermissionDenied,
    // The vault.
    VaultLocked,
    ProtectionChanged, // the profile's protection is not what this vault was opened as
    Corrupt, // stored data that cannot be what was written
    // Files.
    Unreadable, // not a file of its format; the message names the line or row
    Unwritable, // the vault cannot be written in a format; the message says which entry and why
    Failed, // anything else; the message says what
};

struct Error {
    ErrorCode code = ErrorCode::Failed;
    QString message;

    bool operator==(const Error &) const = default;
};

// A failure that must unwind through several steps (a change of protection cut short, a file
// that cannot be parsed): thrown, and caught where the steps began.
class Failure : public std::runtime_error
{
public:
    explicit Failure(Error error)
        : std::runtime_error(error.message.toStdString())
        , m_error(std::move(error))
    { }
    Failure(ErrorCode code, const QString &message)
        : Failure(Error {code, message})
    { }
    const Error &error() const { return m_error; }
    ErrorCode code() const { return m_error.code; }
    const QString &message() const { return m_error.message; }

private:
    Error m_error;
};

// The error an exception stands for: a Failure's own, any other's text as Failed.
inline Error errorOf(const std::exception &exception)
{
    if (const auto *failure = dynamic_cast<const Failure *>(&exception))
        return failure->error();
    return Error {ErrorCode::Failed, QString::fromStdString(exception.what())};
}

template<typename T> class [[nodiscard]] Result
{
public:
    Result(T value)
        : m_answer(std::in_place_index<0>, std::move(value))
    { }
    Result(Error error)
        : m_answer(std::in_place_index<1>, std::move(error))
    { }

    bool ok() const { return m_answer.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; a caller that cannot go on without it unwinds with the Failure.
    const T &value() const &
    {
        check();
        return std::get<0>(m_answer);
    }
    T &value() &
    {
        check();
        return std::get<0>(m_answer);
    }
    T value() &&
    {
        check();
        return std::move(std::get<0>(m_answer));
    }
    const T *operator->() const { return &value(); }
    T *operator->() { return &value(); }
    const T &operator*() const { return value(); }
    T &operator*() { return value(); }

    // Only for a failed answer.
    const Error &error() const { return std::get<1>(m_answer); }
    ErrorCode code() const { return error().code; }
    const QString &message() const { return error().message; }

private:
    void check() const
    {
        if (!ok())
            throw Failure(error());
    }

    std::variant<T, Error> m_answer;
};

template<> class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Error error)
        : m_error(std::move(error))
    { }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    // Unwinds with the Failure when the operation failed.
    void value() const
    {
        if (m_error)
            throw Failure(*m_error);
    }

    // Only for a failed answer: asked of a success, it throws std::logic_error.
    const Error &error() const
    {
        if (!m_error)
            throw std::logic_error("the operation succeeded: it has no error");
        return *m_error;
    }
    ErrorCode code() const { return error().code; }
    const QString &message() const { return error().message; }

private:
    std::optional<Error> m_error;
};
