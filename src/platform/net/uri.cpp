// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/net/uri.h"

namespace {

// Splits a URI in one pass from left to right: parse moves a single position through scheme,
// authority, path, query and fragment, each part starting where the one before it ended. The
// helpers test ASCII ranges by hand, so letters and digits of other scripts never match, and they
// bring the host into one spelling. Scheme and host are normalized, while user info, path, query
// and fragment are copied as written. A malformed scheme, IP literal or port throws UriError, so
// no partial result leaves parse.
bool isAlpha(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isHex(char16_t c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// unreserved / sub-delims: what a registered name may hold besides percent escapes.
bool isRegNameChar(char16_t c)
{
    return isAlpha(c) || isDigit(c) || QStringView(u"-._~!$&'()*+,;=").contains(QChar(c));
}

// Takes one whole character, so both halves of a surrogate pair must come in together to give its
// UTF-8 bytes; "é" becomes "%C3%A9".
void appendEscaped(QString &out, QStringView character)
{
    for (const char byte : character.toUtf8()) {
        out += u'%';
        // The cast keeps bytes from 0x80 up from widening to negative numbers where char is
        // signed.
        out += QString::number(static_cast<unsigned char>(byte), 16).rightJustified(2, u'0').toUpper();
    }
}

// The host lower-cased, with every character a registered name does not allow percent-encoded
// as its UTF-8 bytes and existing escapes kept (hex in upper case).
QString normalizeRegName(QStringView host)
{
    QString out;
    out.reserve(host.size());
    for (qsizetype i = 0; i < host.size(); ++i) {
        const QChar c = host[i];
        // A "%" without two hex digits after it is no escape and falls through to the last branch:
        // "a%zz" gives "a%25zz".
        if (c == u'%' && i + 2 < host.size() && isHex(host[i + 1].unicode())
            && isHex(host[i + 2].unicode())) {
            out += u'%';
            out += host.mid(i + 1, 2).toString().toUpper();
            i += 2;
        } else if (c.isHighSurrogate() && i + 1 < host.size() && host[i + 1].isLowSurrogate()) {
            appendEscaped(out, host.mid(i, 2));
            ++i;
        } else if (c.unicode() < 0x80 && isRegNameChar(c.unicode())) {
            // Only ASCII letters are lower-cased; others are escaped in the case they came in, so
            // "Ü" gives "%C3%9C" and "ü" gives "%C3%BC".
            out += c.toLower();
        } else {
            appendEscaped(out, host.mid(i, 1));
        }
    }
    return out;
}

QString parseIpLiteral(QStringView host)
{
    // "[" IPv6address / IPvFuture "]": checked loosely, kept with its brackets.
    for (const QChar c : host.mid(1, host.size() - 2))
        if (!isHex(c.unicode()) && c != u':' && c != u'.' && c != u'v' && c != u'V')
            throw UriError("Invalid IP literal");
    return host.toString().toLower();
}

} // namespace

Uri Uri::parse(QStringView text)
{
    Uri uri;
    qsizetype pos = 0;

    // scheme ":" — only when a ":" comes before any "/", "?" or "#".
    const qsizetype stop = [&] {
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text[i] == u'/' || text[i] == u'?' || text[i] == u'#' || text[i] == u':')
                return i;
        return text.size();
    }();
    // The first delimiter decides. In "x.org/a:b" the slash comes first, so there is no scheme and
    // the whole text is the path; "x.org:80/a" has the scheme "x.org" and the path "80/a".
    if (stop < text.size() && text[stop] == u':' && stop > 0) {
        const QStringView scheme = text.left(stop);
        if (!isAlpha(scheme[0].unicode()))
            throw UriError("Invalid scheme: it must start with a letter");
        for (const QChar c : scheme)
            if (!isAlpha(c.unicode()) && !isDigit(c.unicode()) && c != u'+' && c != u'-' && c != u'.')
                throw UriError("Invalid scheme character");
        uri.scheme = scheme.toString().toLower();
        pos = stop + 1;
    } else if (stop == 0 && !text.isEmpty() && text[0] == u':') {
        throw UriError("Invalid empty scheme");
    }

    // "//" authority
    if (text.mid(pos).startsWith(u"//")) {
        pos += 2;
        qsizetype end = pos;
        while (end < text.size() && text[end] != u'/' && text[end] != u'?' && text[end] != u'#')
            ++end;
        QStringView authority = text.mid(pos, end - pos);
        pos = end;
        uri.hasAuthority = true;

        // The last "@" separates, so "u@v@host" has the user info "u@v".
        const qsizetype at = authority.lastIndexOf(u'@');
        if (at >= 0) {
            uri.userInfo = authority.left(at).toString();
            authority = authority.mid(at + 1);
        }
        QStringView host = authority;
        QStringView port;
        // A bracketed address holds colons of its own, so its port is looked for only after the
        // "]".
        if (authority.startsWith(u'[')) {
            const qsizetype close = authority.indexOf(u']');
            if (close < 0)
                throw UriError("Invalid IP literal: missing \"]\"");
            host = authority.left(close + 1);
            const QStringView rest = authority.mid(close + 1);
            if (!rest.isEmpty()) {
                if (rest[0] != u':')
                    throw UriError("Invalid character after IP literal");
                port = rest.mid(1);
            }
            uri.host = parseIpLiteral(host);
        } else {
            // Only the last colon starts a port; an earlier one stays in the host and is escaped,
            // so "a:b:80" gives the host "a%3Ab".
            const qsizetype colon = authority.lastIndexOf(u':');
            if (colon >= 0) {
                host = authority.left(colon);
                port = authority.mid(colon + 1);
            }
            uri.host = normalizeRegName(host);
        }
        // A colon with nothing after it ("host:") leaves the port unset, as if there were no
        // colon.
        if (!port.isEmpty()) {
            // Five digits reach 99999 at most, so the sum below cannot overflow before the range
            // check.
            if (port.size() > 5)
                throw UriError("Invalid port");
            int value = 0;
            for (const QChar c : port) {
                if (!isDigit(c.unicode()))
                    throw UriError("Invalid port");
                value = value * 10 + (c.unicode() - u'0');
            }
            if (value > 65535)
                throw UriError("Invalid port");
            uri.port = value;
        }
    }

    qsizetype end = pos;
    while (end < text.size() && text[end] != u'?' && text[end] != u'#')
        ++end;
    uri.path = text.mid(pos, end - pos).toString();
    pos = end;
    // A bare "?" gives an empty query, which differs from none at all; further "?" characters
    // belong to the query.
    if (pos < text.size() && text[pos] == u'?') {
        end = text.indexOf(u'#', pos);
        if (end < 0)
            end = text.size();
        uri.query = text.mid(pos + 1, end - pos - 1).toString();
        pos = end;
    }
    if (pos < text.size() && text[pos] == u'#')
        uri.fragment = text.mid(pos + 1).toString();
    return uri;
}
