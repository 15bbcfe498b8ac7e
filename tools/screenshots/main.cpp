// SPDX-License-Identifier: GPL-3.0-or-later
// quillbox-screenshots [--theme light|dark] [--locale LANGUAGE] DIR: shows each screen of the app
// in the light and the dark theme (or the one asked for), in English (or the language asked for:
// "de"), and saves a picture of the window for each as DIR/<screen>-<theme>.png. Run it on a real display
// (xvfb-run): the offscreen platform leaves some Material backgrounds undrawn.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/auth/auth_client.h"
#include "platform/clipboard.h"
#include "platform/crypto/secure_random.h"
#include "platform/settings.h"
#include "platform/store/document_store.h"
#include "platform/ui_language.h"
#include "providers/icons/icon_cache.h"
#include "services/auth_service.h"
#include "services/db_service.h"
#include "services/vault_protection.h"
#include "support/fixture_http_server.h"
#include "support/reset_mail.h"
#include "theme/app_theme.h"
#include "view/home/home_state.h"
#include "view/shell/app_shell.h"

#include <QBuffer>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeySequence>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(QuillboxPlugin)
Q_IMPORT_QML_PLUGIN(Quillbox_ThemePlugin)

namespace {

struct Shot {
    const char *name;
    const char *show; // JavaScript run with the navigator as its scope
    // Then, on the shown page: "click:NAME" clicks the object NAME, "busy:NAME" shows NAME's
    // busy label, "toggle:NAME" ticks the box NAME, "reveal" shows the entry's password, "files"
    // shows a folder of the shots' own in the open file dialog; several separated by ";".
    const char *prepare;
    QSize size {420, 760}; // the window's
};

const QSize kWide {1280, 800}; // a maximised desktop window: the list and the entry side by side
const QSize kFull {1920, 1080}; // a full-HD desktop, where the list takes more of the room
const QSize kSmallest {320, 480}; // the smallest window the app is laid out for

// "Forgot Password?" answered: the login screen then offers the code from the mail.
#define RESET_MAIL_SENT                                                                                      \
    "click:forgotPasswordButton;text:resetField=ada@example.com;click:resetConfirmButton;pause"

// The protection dialog up to the recovery code (two keys derived).
#define PROTECT_UP_TO_THE_CODE                                                                               \
    "click:drawerButton;click:protectButton;text:newPassphraseField=a long passphrase;"                      \
    "text:repeatPassphraseField=a long passphrase;click:vaultConfirmButton;pause;pause;pause;pause"

const Shot kShots[] = {
    {"gate", "replace(null, Qt.resolvedUrl('qrc:/Quillbox/shell/WaitingPage.qml'))", ""},
    {"login", "replaceNamed('/login')", ""},
    {"login-errors", "replaceNamed('/login')", "click:loginButton"},
    {"login-busy", "replaceNamed('/login')", "busy:loginButton"},
    // Refused: no message, the password selected for retyping.
    {"login-refused", "replaceNamed('/login')",
        "text:emailField=ada@example.com;text:passwordField=wrong horse;click:loginButton;pause;pause"},
    {"small-login", "replaceNamed('/login')", "", kSmallest},
    {"reset-dialog", "replaceNamed('/login')", "click:forgotPasswordButton;click:resetConfirmButton"},
    // A reset mail asked for, then its code entered: each shot spends its code when it is taken.
    {"login-reset-sent", "replaceNamed('/login')", RESET_MAIL_SENT},
    {"reset-code-dialog", "replaceNamed('/login')",
        RESET_MAIL_SENT ";click:enterResetCodeButton;text:codeField=k7pm q2xw;text:newPasswordField=Ada1815!;"
                        "text:repeatPasswordField=Ada1815!"},
    {"reset-code-rules", "replaceNamed('/login')",
        RESET_MAIL_SENT ";click:enterResetCodeButton;click:resetCodeConfirmButton"},
    {"reset-code-wrong", "replaceNamed('/login')",
        RESET_MAIL_SENT ";click:enterResetCodeButton;text:codeField=k7pm q2xw;text:newPasswordField=Ada1815!;"
                        "text:repeatPasswordField=Ada1815!;click:resetCodeConfirmButton;pause;pause"},
    {"signup", "replaceNamed('/signup')", ""},
    {"signup-errors", "replaceNamed('/signup')", "click:signUpButton"},
    {"signup-busy", "replaceNamed('/signup')", "busy:signUpButton"},
    // Nobody is signed in: the route itself, past the unlock screen that would send them away.
    {"home-loading", "replace(null, routes['/home'])", ""},
    {"home-empty", "replaceNamed('/home')", ""},
    {"home-load-failed", "replaceNamed('/home')", ""},
    {"home", "replaceNamed('/home')", ""},
    {"home-no-match", "replaceNamed('/home')", "text:searchField=zzz"},
    {"home-search-count", "replaceNamed('/home')", "text:searchField=ada"},
    {"home-selected-hovered", "replaceNamed('/home')", "key:searchField=Down;hover:2"},
    {"entry-menu", "replaceNamed('/home')", "open:entryMenu"},
    {"delete-confirmation", "replaceNamed('/home')", "open:deleteDialog"},
    {"saving-overlay", "replaceNamed('/home')", "open:savingOverlay"},
    {"form-add", "replaceNamed('/home')", "click:addButton"},
    {"form-add-errors", "replaceNamed('/home')", "click:addButton;click:formEndButton"},
    {"form-view", "replaceNamed('/home')", "entry:0"},
    {"form-edit", "replaceNamed('/home')", "entry:0;click:formEndButton"},
    {"form-view-shown", "replaceNamed('/home')", "entry:0;reveal"},
    {"small-form-view", "replaceNamed('/home')", "entry:0", kSmallest},
    {"small-form-view-shown", "replaceNamed('/home')", "entry:1;reveal", kSmallest},
    {"small-form-edit-shown", "replaceNamed('/home')", "entry:0;click:formEndButton;reveal", kSmallest},
    {"drawer", "replaceNamed('/home')", "click:drawerButton"},
    {"health", "replaceNamed('/home')", "click:drawerButton;click:healthButton;pause"},
    {"wide-health", "replaceNamed('/home')", "click:drawerButton;click:healthButton;pause", kWide},
    {"signup-strength", "replaceNamed('/signup')",
        "text:usernameField=ada;text:emailField=ada@example.com;text:passwordField=Ada1815!"},
    {"drawer-editing", "replaceNamed('/home')", "click:drawerButton;click:lengthButton"},
    {"drawer-length-refused", "replaceNamed('/home')",
        "click:drawerButton;click:lengthButton;text:lengthField=7;click:lengthButton", kSmallest},
    {"wide-home", "replaceNamed('/home')", "", kWide},
    {"home-copied", "replaceNamed('/home')", "copy:1", kSmallest},
    {"wide-entry-copied", "replaceNamed('/home')", "select:1;copy:1", kWide},
    {"small-form-copied", "replaceNamed('/home')", "entry:0;click:formEndButton;copy:0", kSmallest},
    {"wide-entry", "replaceNamed('/home')", "select:1", kWide},
    {"wide-selected-hovered", "replaceNamed('/home')", "key:searchField=Down;hover:2", kWide},
    {"wide-no-match", "replaceNamed('/home')", "select:1;text:searchField=zzz", kWide},
    {"wide-entry-edit", "replaceNamed('/home')", "select:1;click:paneEndButton", kWide},
    {"wide-entry-shown", "replaceNamed('/home')", "select:1;reveal", kWide},
    {"wide-add-errors", "replaceNamed('/home')", "click:addButton;click:paneEndButton", kWide},
    {"wide-drawer", "replaceNamed('/home')", "click:drawerButton", kWide},
    {"shortcuts", "replaceNamed('/home')", "click:drawerButton;click:shortcutsButton", kSmallest},
    {"wide-shortcuts", "replaceNamed('/home')", "click:drawerButton;click:shortcutsButton", kWide},
    {"protect-dialog", "replaceNamed('/home')", "click:drawerButton;click:protectButton"},
    {"protect-dialog-errors", "replaceNamed('/home')",
        "click:drawerButton;click:protectButton;click:vaultConfirmButton"},
    // The app's own file dialog (the platform has none here), on a folder of the shots' own.
    {"import-file-dialog", "replaceNamed('/home')", "click:drawerButton;click:importButton;files"},
    {"small-import-file-dialog", "replaceNamed('/home')", "click:drawerButton;click:importButton;files",
        kSmallest},
    {"wide-import-file-dialog", "replaceNamed('/home')", "click:drawerButton;click:importButton;files",
        kWide},
    {"export-file-dialog", "replaceNamed('/home')",
        "click:drawerButton;click:exportButton;click:transferConfirmButton;files"},
    {"small-export-file-dialog", "replaceNamed('/home')",
        "click:drawerButton;click:exportButton;click:transferConfirmButton;files", kSmallest},
    {"wide-export-file-dialog", "replaceNamed('/home')",
        "click:drawerButton;click:exportButton;click:transferConfirmButton;files", kWide},
    {"export-file-dialog-new-folder", "replaceNamed('/home')",
        "click:drawerButton;click:exportButton;click:transferConfirmButton;files;click:fileChooserNewFolder"},
    {"import-preview", "replaceNamed('/home')", "click:drawerButton;click:importButton;import"},
    {"export-dialog", "replaceNamed('/home')", "click:drawerButton;click:exportButton"},
    {"export-backup-errors", "replaceNamed('/home')",
        "click:drawerButton;click:exportButton;click:exportBackupOption;click:transferConfirmButton"},
    {"wide-import-preview", "replaceNamed('/home')", "click:drawerButton;click:importButton;import", kWide},
    // An account of 10,000 entries: the scroll bar, the end of the list, a search's count.
    {"big-home", "replaceNamed('/home')", "loaded", kSmallest},
    {"big-end", "replaceNamed('/home')", "loaded;key:searchField=Down,End", kSmallest},
    {"big-search", "replaceNamed('/home')", "loaded;text:searchField=user01", kSmallest},
    {"wide-big-home", "replaceNamed('/home')", "loaded;key:searchField=Down,PgDown", kWide},
    {"wide-big-search", "replaceNamed('/home')", "loaded;text:searchField=user012", kWide},
    {"full-big-home", "replaceNamed('/home')", "loaded;key:searchField=Down;hover:4", kFull},
    {"full-big-search", "replaceNamed('/home')", "loaded;text:searchField=user0123", kFull},
    // The account with a protected vault.
    {"unlock", "replaceNamed('/home')", "pause"},
    {"unlock-wrong", "replaceNamed('/home')",
        "text:passphraseField=not the passphrase;click:unlockButton;pause"},
    {"unlock-recovery", "replaceNamed('/home')", "click:recoveryButton"},
    // A vault of its own being protected (a theme's pass each): the recovery code, before and
    // after the box under it is ticked.
    {"protect-code", "replaceNamed('/home')", PROTECT_UP_TO_THE_CODE},
    {"protect-code-saved", "replaceNamed('/home')", PROTECT_UP_TO_THE_CODE ";toggle:codeSavedCheck"},
};

// Acts on the page's objects as the shot asks; answers what went wrong, if anything.
QString prepare(QObject *page, const char *steps)
{
    for (const QString &step : QString::fromLatin1(steps).split(u';', Qt::SkipEmptyParts)) {
        const QString action = step.section(u':', 0, 0);
        if (action == QLatin1StringView("pause")) { // an answer of the store, a key derived
            QTest::qWait(800);
            continue;
        }
        if (action == QLatin1StringView("select")) {
            // A row tapped: in the wide window, its entry in the pane.
            QMetaObject::invokeMethod(page, "openEntry", Q_ARG(QVariant, step.section(u':', 1).toInt()));
            QTest::qWait(400);
            continue;
        }
        if (action == QLatin1StringView("copy")) {
            // A row's password copied from the list (Ctrl+C): the notice with its countdown.
            auto *home = page->findChild<HomeState *>();
            if (!home)
                return QStringLiteral("no home screen");
            home->copyPasswordAt(step.section(u':', 1).toInt());
            QTest::qWait(400);
            continue;
        }
        if (action == QLatin1StringView("import")) {
            // A file chosen in the import's file dialog (which the drawer's Import made and
            // opened): a browser's export of a few entries, one of which the vault has, and one
            // without a password.
            static QTemporaryDir folder;
            const QString path = folder.filePath(QStringLiteral("Chrome Passwords.csv"));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return QStringLiteral("cannot write the import's file");
            file.write("name,url,username,password,note\r\n"
                       "bank.example,https://bank.example/,ada,another password,\r\n"
                       "Work mail,https://mail.example.com/,ada.lovelace,mail password,\r\n"
                       "github.com,https://github.com/login,ada,gh password,\r\n"
                       "Old forum,https://forum.example/,ada,,closed\r\n"
                       "Recipes,https://recipes.example/,ada,pie,\r\n"
                       "Router,http://192.168.1.1/,admin,router password,\r\n"
                       "Video,https://video.example/,ada,vid,\r\n"
                       "Maps,https://maps.example/,ada,maps,\r\n");
            file.close();
            QObject *dialog = page->findChild<QObject *>(QStringLiteral("transferDialog"));
            QObject *state = page->findChild<QObject *>(QStringLiteral("transferState"));
            if (!dialog || !state)
                return QStringLiteral("no import dialog");
            // The file dialog shows on a later turn: closed once it has.
            if (QObject *files = dialog->findChild<QObject *>(QStringLiteral("fileChooser"))) {
                if (!QTest::qWaitFor([files] { return files->property("visible").toBool(); }, 3000))
                    return QStringLiteral("the import's file dialog did not show");
                QMetaObject::invokeMethod(files, "close");
                if (!QTest::qWaitFor([files] { return !files->property("visible").toBool(); }, 3000))
                    return QStringLiteral("the import's file dialog did not close");
            }
            QMetaObject::invokeMethod(state, "beginImport", Q_ARG(QUrl, QUrl::fromLocalFile(path)));
            QMetaObject::invokeMethod(dialog, "open");
            QTest::qWait(800);
            continue;
        }
        if (action == QLatin1StringView("files")) {
            // The open file dialog shows a folder of a few exports, folders first, and a file of
            // another kind that it leaves out.
            static QTemporaryDir folder;
            for (const char *sub : {"Downloads", "Exports from the old laptop, before it was wiped clean"})
                QDir(folder.path()).mkpath(QString::fromLatin1(sub));
            for (const char *name : {"Chrome Passwords.csv", "vault.backup", "keepass.xml", "notes.txt"}) {
                QFile file(folder.filePath(QString::fromLatin1(name)));
                if (!file.open(QIODevice::WriteOnly))
                    return QStringLiteral("cannot write the file dialog's files");
            }
            QObject *chooser = page->findChild<QObject *>(QStringLiteral("fileChooserState"));
            if (!chooser)
                return QStringLiteral("no file dialog");
            QMetaObject::invokeMethod(chooser, "openFolder", Q_ARG(QUrl, QUrl::fromLocalFile(folder.path())));
            QTest::qWait(400);
            continue;
        }
        if (action == QLatin1StringView("loaded")) { // a big vault read
            auto *home = page->findChild<HomeState *>();
            if (!home || !QTest::qWaitFor([home] { return !home->isLoading(); }, 30000))
                return QStringLiteral("the vault did not load");
            QTest::qWait(400);
            continue;
        }
        if (action == QLatin1StringView("hover")) {
            // The pointer over a row of the list.
            auto *list = page->findChild<QQuickItem *>(QStringLiteral("passwordList"));
            QQuickItem *row = nullptr;
            if (!list
                || !QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row),
                    Q_ARG(int, step.section(u':', 1).toInt()))
                || !row)
                return QStringLiteral("no row %1 in the list").arg(step.section(u':', 1));
            QTest::mouseMove(
                row->window(), row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
            QTest::qWait(400);
            continue;
        }
        if (action == QLatin1StringView("key")) {
            // Keys pressed (a comma-separated list, as QKeySequence names them) in an item.
            auto *item = page->findChild<QQuickItem *>(step.section(u':', 1).section(u'=', 0, 0));
            if (!item)
                return QStringLiteral("no %1 on the page").arg(step.section(u':', 1));
            item->forceActiveFocus();
            for (const QString &name : step.section(u'=', 1).split(u',')) {
                const QKeyCombination key = QKeySequence::fromString(name)[0];
                QTest::keyClick(item->window(), key.key(), key.keyboardModifiers());
            }
            QTest::qWait(400);
            continue;
        }
        if (action == QLatin1StringView("reveal")) {
            // The eye of the entry's password pressed (every form field has one, most unshown).
            auto *form = page->findChild<PasswordFormState *>();
            if (!form)
                return QStringLiteral("no entry form");
            form->toggleObscurePassword();
            QTest::qWait(200);
            continue;
        }
        if (action == QLatin1StringView("entry")) {
            // The entry at a row, opened in the form as a tap does.
            auto *home = page->findChild<HomeState *>();
            QObject *dialog = page->findChild<QObject *>(QStringLiteral("passwordForm"));
            if (!home || !dialog)
                return QStringLiteral("no home screen");
            home->openEntry(step.section(u':', 1).toInt(),
                qobject_cast<PasswordFormState *>(dialog->property("form").value<QObject *>()));
            QMetaObject::invokeMethod(dialog, "open");
            QTest::qWait(400);
            continue;
        }
        QObject *target = page->findChild<QObject *>(step.section(u':', 1).section(u'=', 0, 0));
        if (!target)
            return QStringLiteral("no %1 on the page").arg(step.section(u':', 1));
        if (action == QLatin1StringView("click")) {
            QMetaObject::invokeMethod(target, "clicked");
        } else if (action == QLatin1StringView("toggle")) { // a check box ticked
            QMetaObject::invokeMethod(target, "toggle");
        } else if (action == QLatin1StringView("open")) {
            // A menu opens where a row was pressed; a dialog places itself.
            if (!target->inherits("QQuickDialog")) {
                target->setProperty("x", 70);
                target->setProperty("y", 190);
            }
            QMetaObject::invokeMethod(target, "open");
        } else if (action == QLatin1StringView("text")) {
            // As typed: a form field also tells its screen's state.
            target->setProperty("text", step.section(u'=', 1));
            if (target->metaObject()->indexOfSignal("edited(QString)") >= 0)
                QMetaObject::invokeMethod(target, "edited", Q_ARG(QString, step.section(u'=', 1)));
            else if (target->metaObject()->indexOfSignal("textEdited()") >= 0)
                QMetaObject::invokeMethod(target, "textEdited"); // a plain field: as if typed
        } else {
            target->setProperty("busy", true);
        }
        QTest::qWait(400); // dialogs open with an animation
    }
    return QString();
}

QByteArray tile(const QColor &colour, QChar letter)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(34);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, QString(letter.toUpper()));
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

int fail(const QString &what)
{
    std::fprintf(stderr, "quillbox-screenshots: %s\n", qPrintable(what));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    AppShell::prepareToolkit();
    QStringList arguments = QGuiApplication::arguments().mid(1);
    QList<bool> themes {false, true}; // dark or not
    QString language = QStringLiteral("en"); // the pictures do not follow this machine's locale
    while (arguments.size() > 2) {
        const QString option = arguments.takeFirst();
        const QString value = arguments.takeFirst();
        if (option == QLatin1StringView("--theme")
            && (value == QLatin1StringView("light") || value == QLatin1StringView("dark")))
            themes = {value == QLatin1StringView("dark")};
        else if (option == QLatin1StringView("--locale"))
            language = value;
        else
            arguments.clear();
    }
    if (arguments.size() != 1)
        return fail(
            QStringLiteral("usage: quillbox-screenshots [--theme light|dark] [--locale LANGUAGE] DIR"));
    if (UiLanguage::install(language) != language.section(u'_', 0, 0).toLower())
        return fail(QStringLiteral("there is no translation into ") + language);
    const QDir out(arguments[0]);
    if (!QDir().mkpath(out.path()))
        return fail(QStringLiteral("cannot create ") + out.path());

    QTemporaryDir data;
    syncWait(DefaultApp::initialize(DeploymentSettings {}, data.path()));
    // A signed-in user with a few entries, so that the home screen has a vault to show.
    const QString uid
        = syncWait(DefaultApp::current()->auth().createUserWithEmailAndPassword(
                       QStringLiteral("ada@example.com"), QStringLiteral("correct horse battery")))
              .value()
              .uid;
    syncWait(DefaultApp::current()->db().saveUserData(
                 uid, QStringLiteral("ada"), QStringLiteral("ada@example.com")))
        .value();
    // Site icons served from this machine: coloured tiles with a letter.
    FixtureHttpServer icons;
    const std::pair<const char *, const char *> entries[] = {{"ada.lovelace", "mail.example.com"},
        {"ada", "bank.example"}, {"a.lovelace@analytical.engine", "shop.example.org"}, {"ada", "my%20notes"},
        {"lovelace", "code.example"}, {"ada@example.com", "travel.example"}, {"countess", "news.example"},
        {"ada.l", "photos.example"}, {"ada", "music.example.net"}, {"babbage.fan", "forum.example"},
        {"ada", "cloud.example.io"}, {"a.lovelace", "library.example.org"}};
    // Some strong and unique, some weak, some shared: the health view has something to say.
    const char *const passwords[]
        = {"Summer2024!", "x7#Kq9!vLm2&Rt", "Summer2024!", "hunter2", "Gq4@zW8!pN3%vB", "Tz9&mR2#kL7@wQ",
            "Summer2024!", "Pw5%nB8@xV2!cJ", "password1", "Hr6!tY3#uI9&oP", "Jk2@lM5#nB8*vC", "lovelace1815"};
    int n = 0;
    for (const auto &[user, site] : entries) {
        std::optional<QString> icon;
        if (n % 4 != 3) { // every fourth without an icon: the globe
            const QString path = QStringLiteral("/icon-%1.png").arg(n);
            icons.route(path,
                {200, "image/png", tile(QColor::fromHsv((n * 37) % 360, 170, 220), QLatin1Char(site[0])), {},
                    false});
            icon = icons.base() + path;
        }
        syncWait(DefaultApp::current()->db().savePassword({.id = SecureRandom::uuidV4(),
                     .uid = uid,
                     .site = QString::fromLatin1(site),
                     .username = QString::fromLatin1(user),
                     .password = QString::fromLatin1(passwords[n]),
                     .faviconUrl = icon,
                     // A note of several lines, as an import or the command line writes one.
                     .note = n < 2 ? QStringLiteral("Work account\nRecovery e-mail: ada@example.com\n\n"
                                                    "PIN hint: the year of the first program")
                                   : QString()}))
            .value();
        ++n;
    }

    // An account whose vault is protected, for the unlock screen.
    {
        const QString locked
            = syncWait(DefaultApp::current()->auth().createUserWithEmailAndPassword(
                           QStringLiteral("locked@example.com"), QStringLiteral("correct horse battery")))
                  .value()
                  .uid;
        syncWait(DefaultApp::current()->db().saveUserData(
                     locked, QStringLiteral("locked"), QStringLiteral("locked@example.com")))
            .value();
        VaultProtection protection(
            DefaultApp::current()->db(), DefaultApp::current()->knownVaults(), {1, 8192});
        syncWait(protection.protect(locked, QStringLiteral("the screenshots' passphrase")));
        syncWait(DefaultApp::current()->auth().signInWithEmailAndPassword(
                     QStringLiteral("ada@example.com"), QStringLiteral("correct horse battery")))
            .value();
    }

    // The account of 10,000 entries, made the first time a shot asks for it, signed in.
    const auto signInBig = [] {
        const QString email = QStringLiteral("big@example.com");
        const QString password = QStringLiteral("correct horse battery");
        if (syncWait(DefaultApp::current()->auth().signInWithEmailAndPassword(email, password)))
            return true;
        const Result<AuthUser> made
            = syncWait(DefaultApp::current()->auth().createUserWithEmailAndPassword(email, password));
        if (!made
            || !syncWait(DefaultApp::current()->db().saveUserData(made->uid, QStringLiteral("big"), email)))
            return false;
        QList<PasswordModel> batch;
        for (int i = 0; i < 10000; ++i) {
            const QString n = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
            batch.append({.id = SecureRandom::uuidV4(),
                .uid = made->uid,
                .site = QStringLiteral("site%1.example").arg(n),
                .username = QStringLiteral("user%1").arg(n),
                .password = QStringLiteral("pw %1").arg(n),
                .faviconUrl = std::nullopt,
                .note = QString()});
            if (batch.size() == DocumentStore::kMaxBatch || i == 9999) {
                if (!syncWait(DefaultApp::current()->db().savePasswords(batch)))
                    return false;
                batch.clear();
            }
        }
        return true;
    };

    QQmlApplicationEngine engine;
    Settings settings; // none of the person's own
    SecretClipboard clipboard(settings);
    DefaultApp &vault = *DefaultApp::current();
    IconLookupLimits iconLimits; // the pictures' icons come from a server on this machine
    iconLimits.testOriginsOffThePublicInternet = {icons.host()};
    AppShell::configureEngine(engine,
        {vault.authService(), vault.db(), vault.knownVaults(), vault.auth(), clipboard, settings, 0,
            vault.settings().google,
            std::make_shared<const IconCache>(IconCache::Options {
                QDir(vault.dataDir()).filePath(QStringLiteral("cache/icons")), iconLimits})});
    engine.load(AppShell::mainQml());
    auto *window = engine.rootObjects().isEmpty()
        ? nullptr
        : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return fail(QStringLiteral("the shell did not load"));
    auto *navigator = window->findChild<QQuickItem *>(QStringLiteral("navigator"));
    auto *theme = engine.singletonInstance<AppTheme *>(qmlTypeId("Quillbox.Theme", 1, 0, "AppTheme"));
    if (!navigator || !theme || !QTest::qWaitForWindowExposed(window))
        return fail(QStringLiteral("the shell has no navigator or theme"));

    // QUILLBOX_SHOTS: a pattern of the shots' names to render, for a quick look at a few.
    const QString only = qEnvironmentVariable("QUILLBOX_SHOTS");
    for (const bool dark : themes) {
        const auto scheme = dark ? SystemColorScheme::Scheme::Dark : SystemColorScheme::Scheme::Light;
        theme->systemScheme().setReader([scheme] { return scheme; });
        for (const Shot &shot : kShots) {
            if (!only.isEmpty() && !QString::fromLatin1(shot.name).contains(QRegularExpression(only)))
                continue;
            // Nobody signed in: the vault never finishes loading. A new account: an empty vault.
            const QByteArray name(shot.name);
            if (name == "home-loading")
                syncWait(DefaultApp::current()->auth().signOut()).value();
            if (name == "home-empty") {
                const QString email = QStringLiteral("new@example.com");
                const QString password = QStringLiteral("correct horse battery");
                if (!syncWait(DefaultApp::current()->auth().createUserWithEmailAndPassword(email, password)))
                    // made in the other theme's pass
                    syncWait(DefaultApp::current()->auth().signInWithEmailAndPassword(email, password))
                        .value();
            }
            if (name == "home-load-failed") {
                // An account whose one entry does not decrypt: the load fails.
                const QString email = QStringLiteral("broken@example.com");
                const QString password = QStringLiteral("correct horse battery");
                const Result<AuthUser> made
                    = syncWait(DefaultApp::current()->auth().createUserWithEmailAndPassword(email, password));
                if (made) {
                    const QString broken = made->uid;
                    const ValueMap entry {{QStringLiteral("id"), QStringLiteral("broken")},
                        {QStringLiteral("uid"), broken},
                        {QStringLiteral("password"), QStringLiteral("not base64!")}};
                    syncWait(DefaultApp::current()->store().set(
                        DBService::kPasswords, QStringLiteral("broken"), entry));
                } else {
                    syncWait(DefaultApp::current()->auth().signInWithEmailAndPassword(email, password))
                        .value();
                }
            }
            if (name.contains("big") && !signInBig())
                return fail(QStringLiteral("cannot make the account of 10,000 entries"));
            if (name == "home")
                syncWait(DefaultApp::current()->auth().signInWithEmailAndPassword(
                             QStringLiteral("ada@example.com"), QStringLiteral("correct horse battery")))
                    .value();
            if (name.startsWith("protect-code")) {
                const QString email = QStringLiteral("%1-%2@example.com")
                                          .arg(QLatin1StringView(shot.name),
                                              dark ? QLatin1StringView("dark") : QLatin1StringView("light"));
                const QString password = QStringLiteral("correct horse battery");
                const QString made
                    = syncWait(DefaultApp::current()->auth().createUserWithEmailAndPassword(email, password))
                          .value()
                          .uid;
                syncWait(DefaultApp::current()->db().saveUserData(made, QStringLiteral("ada"), email))
                    .value();
            }
            if (name == "unlock")
                syncWait(DefaultApp::current()->auth().signInWithEmailAndPassword(
                             QStringLiteral("locked@example.com"), QStringLiteral("correct horse battery")))
                    .value();
            if (window->size() != shot.size) {
                window->resize(shot.size);
                if (!QTest::qWaitFor([window, &shot] { return window->size() == shot.size; }, 2000))
                    return fail(QStringLiteral("the window did not take the size of %1")
                                    .arg(QLatin1StringView(shot.name)));
            }
            QQmlExpression show(engine.rootContext(), navigator, QString::fromLatin1(shot.show));
            show.evaluate();
            if (show.hasError())
                return fail(show.error().toString());
            // Let the page transition and the theme's colour change finish.
            // An unprotected vault passes the unlock screen on to "/home": a second transition.
            const bool unlocking = name.startsWith("unlock");
            const auto settled = [navigator, unlocking] {
                auto *page = navigator->property("currentItem").value<QObject *>();
                return !navigator->property("busy").toBool() && page
                    && (unlocking || page->objectName() != QLatin1StringView("unlockPage"));
            };
            if (!QTest::qWaitFor(settled, 5000))
                return fail(QStringLiteral("the %1 screen did not settle").arg(QLatin1StringView(shot.name)));
            if (const QString problem
                = prepare(navigator->property("currentItem").value<QObject *>(), shot.prepare);
                !problem.isEmpty())
                return fail(problem);
            QTest::qWait(AppTheme::kChangeDuration + 300);
            const QString file
                = out.filePath(QStringLiteral("%1-%2.png")
                                   .arg(QLatin1StringView(shot.name),
                                       dark ? QLatin1StringView("dark") : QLatin1StringView("light")));
            if (!window->grabWindow().save(file))
                return fail(QStringLiteral("cannot write ") + file);
            std::printf("%s\n", qPrintable(file));
            // The code is used up, so that the next login screen shows no code waiting.
            if (QByteArray(shot.prepare).startsWith(RESET_MAIL_SENT)) {
                const QString code
                    = ResetMail::code(ResetMail::latest(DefaultApp::current()->auth().outboxDir()));
                if (code.isEmpty())
                    return fail(QStringLiteral("no reset mail for %1").arg(QLatin1StringView(shot.name)));
                syncWait(DefaultApp::current()->authService().confirmPasswordReset(
                    code, QStringLiteral("correct horse battery")));
            }
        }
    }
    return 0;
}
