// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/google_signin_desktop.h"

#include "platform/crypto/secure_random.h"
#include "platform/net/public_address.h"

#include <QDesktopServices>

namespace GoogleSignIn {

namespace {

// Holds the replacement set by setUrlOpener; while it is empty, googleSigninWithWeb falls back to
// openInBrowser.
UrlOpener &opener()
{
    static UrlOpener current;
    return current;
}

QCoro::Task<bool> openInBrowser(QUrl url)
{
    co_return QDesktopServices::openUrl(url);
}

// A URL query component: letters, digits and "-._~" as they are, a blank as "+", every other
// byte of the UTF-8 form as "%" and two upper-case hex digits.
QByteArray queryComponent(const QString &text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        // Where char is signed, bytes above 0x7F would be negative and break the hex form: "é"
        // must come out as "%C3%A9".
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
            || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            out += c;
        } else if (byte == ' ') {
            out += '+';
        } else {
            out += '%';
            // Padding keeps two digits for small bytes: a line feed gives "a", then "0a", then
            // "%0A".
            out += QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        }
    }
    return out;
}

// "https://host", or a loopback stand-in given with its own scheme.
QByteArray authorizationBase(const QString &authHost)
{
    if (authHost.contains(QLatin1StringView("://")) && PublicAddress::isLoopbackHttp(QUrl(authHost)))
        return authHost.toUtf8();
    return "https://" + authHost.toUtf8();
}

} // namespace

QString generateNonce()
{
    return SecureRandom::string(kNonceLength, QStringView(kNonceAlphabet));
}

QString redirectUri(quint16 port)
{
    return QStringLiteral("http://127.0.0.1:%1/quillbox/signin-result").arg(port);
}

QUrl authorizationUrl(const GoogleSignInOptions &options, const QString &nonce, quint16 port)
{
    const QString apiBase = QStringLiteral("https://") + options.apiHost;
    // The two scopes are parted by a blank, which queryComponent turns into "+".
    const QString scope = apiBase + QStringLiteral("/auth/userinfo.email ") + apiBase
        + QStringLiteral("/auth/userinfo.profile");
    const std::pair<const char *, QString> parameters[] = {
        {"scope", scope},
        {"response_type", QStringLiteral("token id_token")},
        {"redirect_uri", redirectUri(port)},
        {"client_id", options.clientId},
        {"nonce", nonce},
        {"prompt", QStringLiteral("select_account consent")},
    };
    QByteArray query;
    for (const auto &[name, value] : parameters) {
        if (!query.isEmpty())
            query += '&';
        query += queryComponent(QString::fromLatin1(name)) + '=' + queryComponent(value);
    }
    // The query is already encoded, so it is parsed as encoded text; encoding it again would turn
    // "%3A" into "%253A".
    return QUrl::fromEncoded(
        authorizationBase(options.authHost) + "/o/oauth2/v2/auth?" + query, QUrl::StrictMode);
}

std::optional<QString> &pendingNonce()
{
    // One nonce for the whole process: a second request overwrites the first one's.
    static std::optional<QString> nonce;
    return nonce;
}

void setUrlOpener(UrlOpener replacement)
{
    opener() = std::move(replacement);
}

QCoro::Task<> googleSigninWithWeb(GoogleSignInOptions options, quint16 port)
{
    const QString nonce = generateNonce();
    // Stored before the browser opens, since the answer may arrive while the opener is still
    // awaited.
    pendingNonce() = nonce;
    const QUrl url = authorizationUrl(options, nonce, port);
    // A copy, kept in the coroutine's frame, so that setUrlOpener can replace the opener during
    // the wait without destroying the one that is running.
    const UrlOpener open = opener() ? opener() : UrlOpener(&openInBrowser);
    co_await open(url);
}

} // namespace GoogleSignIn
