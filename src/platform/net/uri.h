// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A generic RFC 3986 URI parser for the site rules: the split of Appendix B, a lower-cased
// scheme and host, characters a host may not hold percent-encoded as UTF-8 (no IDNA), and a
// port of 0 to 65535. QUrl does not fit: it rejects or rewrites such hosts.

#include <QString>

#include <optional>
#include <stdexcept>

class UriError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct Uri {
    QString scheme; // lower case; empty when the text has none
    bool hasAuthority = false;
    QString userInfo;
    QString host; // lower case, percent-encoded where needed; may be empty
    std::optional<int> port;
    QString path;
    std::optional<QString> query;
    std::optional<QString> fragment;

    // Throws UriError (for example for a port that is not a number from 0 to 65535).
    static Uri parse(QStringView text);
};
