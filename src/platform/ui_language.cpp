// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui_language.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace UiLanguage {

namespace {

const QLatin1StringView kEnglish("en");

// The compiled catalogue of a language, built into every program that speaks to people.
QString catalogue(const QString &language)
{
    return QStringLiteral(":/i18n/quillbox_%1.qm").arg(language);
}

// "de" of "de_DE.UTF-8", "de-AT" or "de@euro"; empty for "C" and "POSIX", which name no language.
QString languageOf(const QString &name)
{
    const QString language
        = name.section(u'.', 0, 0).section(u'@', 0, 0).section(u'_', 0, 0).section(u'-', 0, 0);
    if (language == QLatin1StringView("C") || language == QLatin1StringView("POSIX"))
        return {};
    return language.toLower();
}

} // namespace

QStringList requested()
{
    const QString forced = qEnvironmentVariable("QUILLBOX_LOCALE").trimmed();
    if (!forced.isEmpty())
        return {forced};
    // Qt reads LANGUAGE, LC_ALL, LC_MESSAGES and LANG, in gettext's order.
    return QLocale::system().uiLanguages();
}

QString choose(const QStringList &languages)
{
    for (const QString &name : languages) {
        QString language = languageOf(name);
        if (language == kEnglish)
            return kEnglish;
        if (!language.isEmpty() && QFile::exists(catalogue(language)))
            return language;
    }
    return kEnglish;
}

QString install(const QString &language)
{
    static QPointer<QTranslator> installed;
    QString chosen = language.isEmpty() ? choose(requested()) : choose({language});
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    if (chosen != kEnglish) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(catalogue(chosen)) && QCoreApplication::installTranslator(translator)) {
            installed = translator;
            QLocale::setDefault(QLocale(chosen));
            return chosen;
        }
        delete translator;
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return kEnglish;
}

} // namespace UiLanguage
