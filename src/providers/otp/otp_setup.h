// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one-time code of an entry: what a user pastes (an otpauth:// URI in the Key Uri Format, a
// bare Base32 secret, a steam:// secret), read whole or refused with a message for the user, and
// the codes it gives (RFC 6238 time-based, RFC 4226 counter-based truncation, Steam's five
// characters). The decoded key is held once, shared by copies, and wiped when the last goes;
// it never reaches a log or a message.

#include <QList>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <memory>
#include <optional>

class OtpSetup
{
public:
    enum class Kind { Totp, Hotp };
    enum class Algorithm { Sha1, Sha256, Sha512 };
    enum class Encoder { Digits, Steam };

    // The longest text read (a longer one is refused before it is looked at), and the longest
    // URI written back (a setup whose label percent-encoding lengthens past it is refused too).
    static constexpr qsizetype kMaxLength = 4096;
    static constexpr int kMinDigits = 6;
    static constexpr int kMaxDigits = 8;
    static constexpr int kMinPeriod = 1;
    static constexpr int kMaxPeriod = 120;
    static constexpr int kSteamLength = 5;

    // The setup `text` holds (blanks round it ignored), or nothing, with `*error` (when given)
    // set to a translated message that says what is wrong and never holds the secret.
    static std::optional<OtpSetup> parse(QStringView text, QString *error = nullptr);

    Kind kind() const { return m_kind; }
    Algorithm algorithm() const { return m_algorithm; }
    Encoder encoder() const { return m_encoder; }
    // The code's length: 6 to 8 digits, or Steam's 5 characters.
    int digits() const { return m_encoder == Encoder::Steam ? kSteamLength : m_digits; }
    int period() const { return m_period; } // seconds
    quint64 counter() const { return m_counter; } // of a counter-based setup
    // The issuer parameter, else the label's issuer part; the label's account part.
    QString issuer() const { return m_issuer.isEmpty() ? m_labelIssuer : m_issuer; }
    QString account() const { return m_account; }
    // Parameters this version does not know, each as it was written ("name=value", still
    // percent-encoded; a blank or control character in it percent-encoded too), in their order:
    // written back as they came.
    QList<QString> unknownParameters() const { return m_unknown; }
    // The decoded key's length in bytes (RFC 4226 asks for at least 16, and advises 20).
    qsizetype keyLength() const;

    // Whether the app shows codes for it: time-based ones only.
    bool showsCodes() const { return m_kind == Kind::Totp; }
    // What the entry says instead of a code: for a counter-based setup, that its codes are not
    // shown (translated); empty for a time-based one.
    QString notice() const;

    // The code at `unixSeconds` (RFC 6238, from the epoch); empty for a counter-based setup.
    QString code(qint64 unixSeconds) const;
    // The seconds from `unixSeconds` to the next code: 1 to period().
    int secondsLeft(qint64 unixSeconds) const;
    // The code for a counter value (RFC 4226, and Steam's characters for a Steam setup).
    QString codeAtCounter(quint64 counter) const;
    // A code grouped for reading: "123 456", "123 4567", "1234 5678"; shorter ones as they are.
    static QString grouped(QStringView code);

    // The setup as an otpauth:// URI, for storage and exports: a time-based one in a canonical
    // form (secret in upper case without padding, then issuer, algorithm, digits, period, the
    // Steam encoder and the unknown parameters as they came; parse() gives it back the same);
    // a counter-based one exactly as it was given. It holds the secret: the caller keeps it so.
    QString toUri() const;
    // The same setup with the label's issuer and account (and the issuer parameter) filled in
    // where it has none, for an export of a bare secret; a counter-based one stays as it is.
    OtpSetup withLabel(const QString &issuer, const QString &account) const;

private:
    struct Secret;
    OtpSetup() = default;
    // Reads what follows "otpauth://" into this setup and the key into `secret`; throws a refusal.
    void readUri(QStringView rest, Secret &secret);

    std::shared_ptr<const Secret> m_secret;
    Kind m_kind = Kind::Totp;
    Algorithm m_algorithm = Algorithm::Sha1;
    Encoder m_encoder = Encoder::Digits;
    int m_digits = 6;
    int m_period = 30;
    quint64 m_counter = 0;
    QString m_labelIssuer;
    QString m_account;
    QString m_issuer;
    QList<QString> m_unknown;
};
