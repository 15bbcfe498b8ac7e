// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The language the app and quillbox-cli speak to people: that of the system's locale when a
// translation of it is built in (German), English, the language of the sources, otherwise.

#include <QString>
#include <QStringList>

namespace UiLanguage {

// The languages asked for, most wanted first: $QUILLBOX_LOCALE when set (a locale name such as
// "de", "de_DE.UTF-8" or "en", for a run that must not follow the system, as the tests'), else
// the system's for messages (LANGUAGE's list, else LC_ALL, else LC_MESSAGES, else LANG).
QStringList requested();

// The first of `languages` that there is a translation for ("de"), or "en" when that comes
// first or none has one.
QString choose(const QStringList &languages);

// Speaks `language` ("de", "en"; empty: `choose(requested())`) from now on: installs its
// translation in place of any installed before and makes its locale the default one (numbers,
// dates). Call after the QCoreApplication exists; a QML engine loaded before it must be told
// to retranslate. Answers the language now spoken.
QString install(const QString &language = QString());

} // namespace UiLanguage
