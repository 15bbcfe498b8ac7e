// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// From the site text a user typed to the host stored with the entry and the address its icon
// is looked for at.

#include <QString>

namespace SiteRules {

// Returned instead of a result; callers compare against it.
inline const QString kInvalidUrl = QStringLiteral("Invalid URL");

// The host of the site text (lower case), or "Invalid URL".
QString extractBaseUrl(const QString &site);
// scheme://host of the site text, or "Invalid URL".
QString extractSiteUrl(const QString &site);
// Whether an icon address names a kind of picture an entry may show (case-sensitive suffix).
bool isSupportedImage(const QString &address);

} // namespace SiteRules
