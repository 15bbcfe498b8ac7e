// SPDX-License-Identifier: GPL-3.0-or-later
// Every screen, dialog, menu and drawer of the real window, at the smallest window and at a
// maximised desktop one, in both themes, in English and in German (whose texts run longer), as a
// user sees them:
// - geometry: no control or text lies outside its container (the window, its popup, or the
//   scrollable content it belongs to), and no text is cut off without an ellipsis;
// - contrast: the colours of the rendered pixels of every text meet WCAG 2.1 AA against what
//   is drawn behind it (4.5:1, or 3:1 for large text and for text on the themes' fixed primary
//   colour, white on #2196f3 being 3.1:1).

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/crypto/secure_random.h"
#include "platform/ui_language.h"
#include "services/db_service.h"
#include "services/vault_protection.h"
#include "support/scene.h"
#include "support/test_main.h"
#include "view/home/home_state.h"
#include "view/shell/app_shell.h"

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtQuick/private/qquickitem_p.h>

#include <cmath>
#include <functional>
#include <map>

using namespace Scene;

namespace {

double luminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// How often each colour occurs in an area of the picture (every `step`th pixel each way).
std::map<QRgb, int> colourCounts(const QImage &image, QRect area, int step = 1)
{
    std::map<QRgb, int> counts;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); y += step)
        for (int x = area.left(); x <= area.right(); x += step)
            ++counts[image.pixel(x, y) | 0xFF000000];
    return counts;
}

// The colour that occurs most often; `otherwise` when there is none.
QRgb commonest(const std::map<QRgb, int> &counts, QRgb otherwise = 0)
{
    const auto most
        = std::max_element(counts.begin(), counts.end(), [](auto a, auto b) { return a.second < b.second; });
    return most == counts.end() ? otherwise : most->first;
}

// A rectangle of the scene in the picture's pixels, inside the picture.
QRect inPixels(const QImage &image, const QRectF &scene)
{
    const qreal scale = image.devicePixelRatio();
    return QRectF(scene.topLeft() * scale, scene.size() * scale).toAlignedRect().intersected(image.rect());
}

QString describe(const QQuickItem *item)
{
    QString path;
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        if (!at->objectName().isEmpty()) {
            path = at->objectName() + (path.isEmpty() ? QString() : u"/"_qs + path);
            if (path.count(u'/') >= 2)
                break;
        }
    }
    const QVariant text = item->property("text");
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(item->metaObject()->className()), path, text.toString().left(40));
}

// Whether a text shows what this test made: the vault's long names, addresses and sites, and the
// files and folders (in the test's temporary folder) that the file dialog lists.
bool isUserData(const QString &text)
{
    for (const char *part :
        {"lovelace", "Augusta", "example", "analytical", "a.very.long", "old laptop", "quillbox-tests"})
        if (text.contains(QLatin1StringView(part)))
            return true;
    return false;
}

bool isText(const QQuickItem *item)
{
    return item->inherits("QQuickText");
}
bool isPopupItem(const QQuickItem *item)
{
    return item->inherits("QQuickPopupItem");
}
bool isFlickableContent(const QQuickItem *item)
{
    return item->parentItem() && item->parentItem()->inherits("QQuickFlickable")
        && item->parentItem()->property("contentItem").value<QQuickItem *>() == item;
}

// Whether the item and every item above it are shown (a delegate kept for reuse is not, nor
// one that a list has let go of and no longer draws).
bool shown(const QQuickItem *item)
{
    for (const QQuickItem *at = item; at; at = at->parentItem())
        if (!at->isVisible() || at->opacity() <= 0.01 || QQuickItemPrivate::get(at)->culled)
            return false;
    return true;
}

} // namespace

class TestScreenLayout : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_uid;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    QQuickItem *m_navigator = nullptr;
    QStringList m_faults; // the screens of this row that showed a fault
    bool m_german = false; // whether this row shows the screens in German

    QQuickItem *page() const { return m_navigator->property("currentItem").value<QQuickItem *>(); }

    QObject *object(const char *name) const
    {
        return page() ? page()->findChild<QObject *>(QString::fromLatin1(name)) : nullptr;
    }

    void settle()
    {
        // The pointer rests away from what it pressed: a hovered control's tint is a passing
        // state, and its text is measured on its resting background.
        QTest::mouseMove(m_window, QPoint(1, m_window->height() - 2));
        QTRY_VERIFY_WITH_TIMEOUT(!m_navigator->property("busy").toBool(), 10000);
        QTest::qWait(350); // popups open and close, and tints fade, with a short animation
    }

    void go(const char *route)
    {
        QMetaObject::invokeMethod(m_navigator, "replaceNamed", Q_ARG(QVariant, QString::fromLatin1(route)));
        QTRY_VERIFY(page() && page()->objectName() != u"checkUserPage"_qs);
        settle();
    }

    // Scrolls the views an item is in so that the item shows, as a user would before tapping it.
    static void scrollTo(QQuickItem *item)
    {
        for (QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
            if (!isFlickableContent(at))
                continue;
            QQuickItem *view = at->parentItem();
            const qreal top = item->mapToItem(at, QPointF(0, 0)).y();
            const qreal most = std::max(0.0, view->property("contentHeight").toReal() - view->height());
            view->setProperty("contentY", std::clamp(top - (view->height() - item->height()) / 2, 0.0, most));
        }
    }

    void click(const char *name)
    {
        auto *item = qobject_cast<QQuickItem *>(object(name));
        QVERIFY2(item, name);
        scrollTo(item);
        QTest::qWait(50);
        Scene::click(m_window, item);
        settle();
    }

    void open(const char *name)
    {
        QObject *popup = object(name);
        QVERIFY2(popup, name);
        QMetaObject::invokeMethod(popup, "open");
        QTRY_VERIFY(popup->property("opened").toBool());
        settle();
    }

    // The open file dialog shows a folder of long names: two folders, then the files it lists.
    void showFiles()
    {
        const QString folder = m_dir.filePath(u"files"_qs);
        for (const char *name :
            {"Exports from the old laptop, before it was wiped clean and sold", "Downloads"})
            QVERIFY(QDir(folder).mkpath(QString::fromLatin1(name)));
        for (const char *name : {"Chrome Passwords exported on the last day of the old laptop.csv",
                 "vault.backup", "notes.txt"}) {
            QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QMetaObject::invokeMethod(
            object("fileChooserState"), "openFolder", Q_ARG(QUrl, QUrl::fromLocalFile(folder)));
        settle();
    }

    void openEntry(int row)
    {
        auto *home = page()->findChild<HomeState *>();
        QVERIFY(home);
        QTRY_VERIFY(home->property("isLoading").toBool() == false);
        QMetaObject::invokeMethod(page(), "openEntry", Q_ARG(QVariant, row));
        settle();
    }

    // The open popups' items, topmost last; none when no popup is open.
    QList<QQuickItem *> openPopups() const
    {
        QList<QQuickItem *> popups;
        const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            // Tooltips come and go with the pointer: not part of a screen.
            if (isPopupItem(item) && shown(item)
                && !(item->parent() && item->parent()->inherits("QQuickToolTip")))
                popups << item;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(m_window->contentItem());
        return popups;
    }

    // The items to check: texts and controls, shown and with a size.
    QList<QQuickItem *> checkedItems(QQuickItem *root) const
    {
        QList<QQuickItem *> items;
        const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (!item->isVisible() || item->opacity() <= 0.01)
                return;
            if (item != root && item->width() > 0 && item->height() > 0
                && (isText(item) || item->inherits("QQuickControl")))
                items << item;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(root);
        return items;
    }

    // Where an item must stay, in its own coordinates' parent chain: the content of the
    // scrollable view it is in, its popup, or the window.
    std::pair<QQuickItem *, QRectF> container(const QQuickItem *item) const
    {
        for (QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
            if (isFlickableContent(at)) {
                // The content starts at the view's origin: a list's header lies above 0.
                QQuickItem *view = at->parentItem();
                return {at,
                    QRectF(view->property("originX").toReal(), view->property("originY").toReal(),
                        std::max(view->property("contentWidth").toReal(), view->width()),
                        std::max(view->property("contentHeight").toReal(), view->height()))};
            }
            if (isPopupItem(at))
                return {at, QRectF(0, 0, at->width(), at->height())};
        }
        return {m_window->contentItem(), QRectF(0, 0, m_window->width(), m_window->height())};
    }

    QStringList geometryFaults() const
    {
        QStringList faults;
        // A popup between pixels draws its layered background (the style's shadow) half a pixel
        // off its header and footer, which leaves slivers along its edges.
        for (QQuickItem *popup : openPopups()) {
            const QRectF rect = popup->mapRectToScene(QRectF(0, 0, popup->width(), popup->height()));
            const auto whole = [](qreal v) { return std::abs(v - std::round(v)) < 0.01; };
            if (!whole(rect.x()) || !whole(rect.y()) || !whole(rect.width()) || !whole(rect.height()))
                faults << QStringLiteral("%1 at %2,%3 %4x%5 is not on whole pixels")
                              .arg(describe(popup))
                              .arg(rect.x())
                              .arg(rect.y())
                              .arg(rect.width())
                              .arg(rect.height());
        }
        for (QQuickItem *item : checkedItems(m_window->contentItem())) {
            if (!shown(item))
                continue;
            const auto [box, bounds] = container(item);
            // A popup itself must stay in the window.
            const QRectF rect = item->mapRectToItem(box, QRectF(0, 0, item->width(), item->height()));
            if (!bounds.adjusted(-1, -1, 1, 1).contains(rect))
                faults << QStringLiteral("%1 at %2,%3 %4x%5 is outside its container (%6x%7)")
                              .arg(describe(item))
                              .arg(rect.x())
                              .arg(rect.y())
                              .arg(rect.width())
                              .arg(rect.height())
                              .arg(bounds.width())
                              .arg(bounds.height());
            if (isText(item) && !item->property("text").toString().isEmpty()
                && item->property("elide").toInt() == 0 && !item->inherits("QQuickPlaceholderText")) {
                const bool cutWide = item->property("contentWidth").toReal() > item->width() + 1;
                const bool cutHigh = item->property("contentHeight").toReal() > item->height() + 1
                    && item->property("wrapMode").toInt() != 0;
                if (cutWide || cutHigh)
                    faults << QStringLiteral("%1 is cut off (%2 of %3 wide) without an ellipsis")
                                  .arg(describe(item))
                                  .arg(item->property("contentWidth").toReal())
                                  .arg(item->width());
            }
            // An ellipsis is for what the user typed, which can be of any length; the app's own
            // words in German, which run about a third longer than the English the screens were
            // laid out for, show whole (wrapped, shortened, or given room).
            if (m_german && isText(item) && item->property("truncated").toBool()
                && !isUserData(item->property("text").toString()))
                faults << QStringLiteral("%1 is the app's own text, and is elided").arg(describe(item));
        }
        return faults;
    }

    // The part of an item that can be seen: inside every clipping item above it and the window.
    QRectF visibleRect(const QQuickItem *item) const
    {
        QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        for (const QQuickItem *at = item->parentItem(); at; at = at->parentItem())
            if (at->clip())
                rect &= at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
        return rect & QRectF(0, 0, m_window->width(), m_window->height());
    }

    QStringList contrastFaults(const QImage &image) const
    {
        QStringList faults;
        // With a popup open, only its texts are meant to be read (a modal one dims the rest).
        const QList<QQuickItem *> popups = openPopups();
        QList<QQuickItem *> texts;
        for (QQuickItem *item : checkedItems(popups.isEmpty() ? m_window->contentItem() : popups.last()))
            if (isText(item) && shown(item) && !item->property("text").toString().trimmed().isEmpty())
                texts << item;
        for (QQuickItem *text : std::as_const(texts)) {
            const QRectF visible = visibleRect(text);
            const QRect area = inPixels(image, visible);
            if (area.width() < 4 || area.height() < 4)
                continue;
            // A text mostly scrolled out of its view shows a sliver of its strokes, whose pixels
            // say nothing of its colours: it is measured where it is scrolled into view.
            if (visible.height() < text->height() / 2)
                continue;
            // The background is the commonest colour of the text's box; the text is the pixel
            // that differs most from it (the core of a stroke, where anti-aliasing has not
            // blended the two).
            const std::map<QRgb, int> counts = colourCounts(image, area);
            const QRgb background = commonest(counts);
            double ratio = 1;
            for (const auto &[colour, count] : counts)
                ratio = std::max(ratio, contrast(colour, background));
            const QFont font = text->property("font").value<QFont>();
            const qreal px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
            const bool large = px >= 24 || (px >= 18.66 && font.weight() >= QFont::Bold);
            const QString name = QColor(background).name();
            // The themes' primary colours are fixed; white on them is held to 3:1.
            const bool onPrimary = name == u"#2196f3"_qs || name == u"#673ab7"_qs;
            const double needed = large || onPrimary ? 3.0 : 4.5;
            if (ratio < needed)
                faults << QStringLiteral("%1: %2:1 on %3, needs %4:1")
                              .arg(describe(text))
                              .arg(ratio, 0, 'f', 2)
                              .arg(name)
                              .arg(needed);
        }
        return faults;
    }

    // An open popup must stand out from what lies behind it: by its surface's colour, or by the
    // shadow at its edge. (A menu with the page's own black surface lets its items float over
    // the rows.)
    QStringList surfaceFaults(const QImage &image) const
    {
        QStringList faults;
        const QList<QQuickItem *> popups = openPopups();
        const auto sceneRect = [](QQuickItem *popup) {
            return popup->mapRectToScene(QRectF(0, 0, popup->width(), popup->height()));
        };
        for (qsizetype i = 0; i < popups.size(); ++i) {
            QQuickItem *popup = popups[i];
            // A popup that one opened above it covers whole is not seen (a file dialog over the
            // dialog that asked for it).
            if (std::any_of(popups.begin() + i + 1, popups.end(),
                    [&](QQuickItem *above) { return sceneRect(above).contains(sceneRect(popup)); }))
                continue;
            const QRect inside = inPixels(image, sceneRect(popup));
            if (inside.width() < 8 || inside.height() < 8)
                continue;
            const QRgb surface = commonest(colourCounts(image, inside, 2));
            // What lies just outside its bottom and its right edge: a shadow, a scrim or the page.
            const QRgb below = commonest(
                colourCounts(image, QRect(inside.left(), inside.bottom() + 2, inside.width(), 3)), surface);
            const QRgb right = commonest(
                colourCounts(image, QRect(inside.right() + 2, inside.top(), 3, inside.height())), surface);
            const double strongest = std::max(contrast(surface, below), contrast(surface, right));
            if (strongest < 1.2)
                faults << QStringLiteral("%1: its surface %2 does not stand out (%3:1 at most at its edge)")
                              .arg(describe(popup), QColor(surface).name())
                              .arg(strongest, 0, 'f', 2);
        }
        return faults;
    }

    void check(const QString &what)
    {
        const QStringList geometry = geometryFaults();
        // A ripple or a tint that fades is a passing state: the screen is measured once two
        // frames a moment apart agree (on a loaded machine the fade outlasts any fixed wait).
        QImage image = m_window->grabWindow();
        for (int tries = 0; tries < 40; ++tries) {
            QTest::qWait(60);
            QImage next = m_window->grabWindow();
            if (next == image)
                break;
            image = std::move(next);
        }
        if (qEnvironmentVariableIsSet("QUILLBOX_LAYOUT_SHOTS"))
            image.save(QStringLiteral("%1/%2 %3.png")
                           .arg(qEnvironmentVariable("QUILLBOX_LAYOUT_SHOTS"), what,
                               QString::fromLatin1(QTest::currentDataTag())));
        // Every screen is looked at, whatever an earlier one showed; the row fails at its end.
        for (const QString &fault : geometry + contrastFaults(image) + surfaceFaults(image)) {
            qWarning("%s: %s", qPrintable(what), qPrintable(fault));
            m_faults << what;
        }
    }

    // The window of a new engine, nobody signed in: the login screen, settled.
    void startSignedOut(QSize size, bool dark)
    {
        syncWait(DefaultApp::current()->authService().logout());
        m_engine = std::make_unique<QQmlApplicationEngine>();
        Scene::configureEngine(*m_engine);
        qputenv("QUILLBOX_COLOR_SCHEME", dark ? "dark" : "light");
        m_engine->load(AppShell::mainQml());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->resize(size);
        m_navigator = find(m_window, "navigator");
        QTRY_COMPARE(page()->objectName(), u"loginPage"_qs);
        settle();
    }

private Q_SLOTS:
    void initTestCase()
    {
        AppShell::prepareToolkit();
        // The settings of this run alone: the health view asks its breach question.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(u"config"_qs).toUtf8());
        DefaultApp::install(syncWait(DefaultApp::create(DeploymentSettings {}, m_dir.path())));
        DefaultApp &app = *DefaultApp::current();
        m_uid
            = syncWait(app.auth().createUserWithEmailAndPassword(
                           u"ada.augusta.king.lovelace@analytical-engine.example.org"_qs, u"long enough"_qs))
                  .value()
                  .uid;
        // Long texts wherever the user can make them long.
        QVERIFY(syncWait(app.db().saveUserData(m_uid, u"Augusta Ada King, Countess of Lovelace"_qs,
            u"ada.augusta.king.lovelace@analytical-engine.example.org"_qs)));
        const std::pair<const char *, const char *> entries[] = {
            {"ada", "bank.example"},
            {"a.very.long.username.that.runs.on@some-mail-provider.example.com",
                "a-rather-long-subdomain.of-a-site-with-a-long-name.example.co.uk"},
            {"lovelace", "code.example"},
        };
        for (const auto &[user, site] : entries)
            QVERIFY(syncWait(app.db().savePassword({.id = SecureRandom::uuidV4(),
                .uid = m_uid,
                .site = QString::fromLatin1(site),
                .username = QString::fromLatin1(user),
                .password = u"pw"_qs,
                .note
                = u"a note\nof several lines, one of them long enough to wrap in the narrowest window\n\nend"_qs})));
        // An account whose vault is protected, for the unlock screen.
        const QString locked
            = syncWait(app.auth().createUserWithEmailAndPassword(u"locked@example.com"_qs, u"long enough"_qs))
                  .value()
                  .uid;
        QVERIFY(syncWait(app.db().saveUserData(locked, u"locked"_qs, u"locked@example.com"_qs)));
        VaultProtection protection(app.db(), app.knownVaults(), {1, 8192});
        syncWait(protection.protect(locked, u"a long passphrase"_qs));
    }

    void cleanupTestCase() { DefaultApp::install(nullptr); }

    // The login screen as it opens, at every size a window takes, from the smallest to a
    // desktop's: Login shows without scrolling, and nothing lies outside its place.
    void loginAboveTheFold_data()
    {
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(320, 480), QSize(420, 760), QSize(1280, 800), QSize(1920, 1080)})
            QTest::addRow("%dx%d", size.width(), size.height()) << size;
    }
    void loginAboveTheFold()
    {
        QFETCH(QSize, size);
        startSignedOut(size, false);
        QTRY_COMPARE(m_window->size(), size);
        auto *login = qobject_cast<QQuickItem *>(object("loginButton"));
        QCOMPARE(
            object("scroller")->property("contentItem").value<QObject *>()->property("contentY").toReal(),
            0.0);
        const QRectF shown = login->mapRectToScene(QRectF(0, 0, login->width(), login->height()));
        QVERIFY2(shown.top() >= 0 && shown.bottom() <= size.height(),
            qPrintable(u"Login at %1 to %2"_qs.arg(shown.top()).arg(shown.bottom())));
        const QStringList faults = geometryFaults();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; ")));
        m_engine.reset();
    }

    void everyScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("language");
        // $QUILLBOX_LAYOUT_LANGUAGE ("en" or "de") keeps the rows of one language, so that ctest
        // runs the two side by side.
        const QString only = qEnvironmentVariable("QUILLBOX_LAYOUT_LANGUAGE");
        for (const char *language : {"en", "de"}) {
            if (!only.isEmpty() && only != QLatin1StringView(language))
                continue;
            const bool english = qstrcmp(language, "en") == 0;
            for (const QSize size : {QSize(320, 480), QSize(1280, 800)})
                for (const bool dark : {false, true})
                    QTest::addRow("%dx%d %s%s", size.width(), size.height(), dark ? "dark" : "light",
                        english ? "" : " de")
                        << size << dark << QString::fromLatin1(language);
        }
    }

    void everyScreen()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        QFETCH(QString, language);
        m_faults.clear();
        QCOMPARE(UiLanguage::install(language), language);
        m_german = language == u"de"_qs;
        const auto english = qScopeGuard([] { UiLanguage::install(u"en"_qs); });
        // Signed out first: the login and sign-up screens.
        startSignedOut(size, dark);
        QTRY_COMPARE(m_window->width(), size.width());

        check(u"login"_qs);
        click("loginButton");
        check(u"login-errors"_qs);
        click("forgotPasswordButton");
        click("resetConfirmButton");
        check(u"reset-dialog"_qs);
        // A reset mail left in the data folder: the login screen says where, and takes its code.
        QMetaObject::invokeMethod(object("resetField"), "edited",
            Q_ARG(QString, u"ada.augusta.king.lovelace@analytical-engine.example.org"_qs));
        click("resetConfirmButton");
        QTRY_VERIFY(!object("resetDialog")->property("visible").toBool());
        settle();
        check(u"login-reset-sent"_qs);
        click("enterResetCodeButton");
        click("resetCodeConfirmButton");
        // The pointer leaves the text button it pressed, whose hover and press tint would be
        // measured as its background.
        QTest::mouseMove(m_window, QPoint(1, 1));
        settle();
        check(u"reset-code-errors"_qs);
        QMetaObject::invokeMethod(object("resetCodeDialog"), "close");
        settle();
        go("/signup");
        click("signUpButton");
        check(u"signup-errors"_qs);
        QMetaObject::invokeMethod(object("passwordField"), "edited", Q_ARG(QString, u"Ada1815!"_qs));
        QTRY_VERIFY(qobject_cast<QQuickItem *>(object("passwordStrength"))->isVisible());
        check(u"signup-strength"_qs);

        QCOMPARE(syncWait(DefaultApp::current()->authService().loginWithEmail(
                     u"ada.augusta.king.lovelace@analytical-engine.example.org"_qs, u"long enough"_qs)),
            AuthOutcome::LoginSuccessful);
        go("/home");
        auto *list = qobject_cast<QQuickItem *>(object("passwordList"));
        QTRY_COMPARE(list->property("count").toInt(), 3);
        settle();
        check(u"home"_qs);
        // A password copied from the list: the notice of it, counting down.
        page()->findChild<HomeState *>()->copyPasswordAt(0);
        settle();
        check(u"home-copied"_qs);
        Scene::clipboard(*m_engine).clearIfStillOurs();
        settle();
        // A search's count of matches, one that finds nothing, and a selected row beside one
        // under the pointer.
        object("searchField")->setProperty("text", u"a"_qs);
        settle();
        check(u"home-search-count"_qs);
        object("searchField")->setProperty("text", u"nothing like it"_qs);
        settle();
        check(u"home-no-matches"_qs);
        object("searchField")->setProperty("text", QString());
        list->setProperty("currentIndex", 0);
        settle();
        if (QQuickItem *hovered = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, hovered), Q_ARG(int, 2))
            && hovered) {
            QTest::mouseMove(m_window, hovered->mapToScene(QPointF(hovered->width() / 2, 8)).toPoint());
            QTest::qWait(350);
        }
        check(u"home-selected-hovered"_qs);
        list->setProperty("currentIndex", -1);
        QMetaObject::invokeMethod(page(), "closeEntry");
        settle();

        // A long press on a row: the entry menu.
        QQuickItem *row = nullptr;
        for (QQuickItem *child : list->property("contentItem").value<QQuickItem *>()->childItems())
            if (child->isVisible() && child->property("index").toInt() == 1)
                row = child;
        QVERIFY(row);
        QMetaObject::invokeMethod(page(), "showEntryMenu", Q_ARG(QVariant, QVariant::fromValue(row)),
            Q_ARG(QVariant, 40), Q_ARG(QVariant, 20));
        QTRY_VERIFY(object("entryMenu")->property("opened").toBool());
        settle();
        check(u"entry-menu"_qs);
        QMetaObject::invokeMethod(object("entryMenu"), "close");
        open("deleteDialog");
        check(u"delete-confirmation"_qs);
        QMetaObject::invokeMethod(object("deleteDialog"), "close");
        settle();

        openEntry(1); // the long one, in the dialog or in the pane
        QVERIFY(size.width() >= 900 ? object("entryPane")->property("showing").toBool()
                                    : object("passwordForm")->property("visible").toBool());
        check(u"entry-view"_qs);
        // The password shown, in the dialog or in the pane (both hold one: the one in view).
        QObject *eye = object(size.width() >= 900 ? "entryPane" : "passwordForm")
                           ->findChild<QObject *>(u"passwordField"_qs)
                           ->findChild<QObject *>(u"revealButton"_qs);
        QMetaObject::invokeMethod(eye, "clicked");
        settle();
        QCOMPARE(eye->property("text").toString(), QCoreApplication::translate("FormField", "Hide password"));
        check(u"entry-view-shown"_qs);
        click(size.width() >= 900 ? "paneEndButton" : "formEndButton"); // Edit
        check(u"entry-edit"_qs);
        QMetaObject::invokeMethod(page(), "closeEntry");
        settle();
        click("addButton");
        click(size.width() >= 900 ? "paneEndButton" : "formEndButton"); // Save, empty: the messages
        check(u"entry-add-errors"_qs);
        QMetaObject::invokeMethod(page(), "closeEntry");
        settle();

        click("drawerButton");
        QTRY_VERIFY(object("drawer")->property("opened").toBool());
        settle();
        check(u"drawer"_qs);
        click("lengthButton");
        check(u"drawer-editing"_qs);
        object("lengthField")->setProperty("text", u"7"_qs);
        QMetaObject::invokeMethod(object("lengthField"), "textEdited");
        click("lengthButton"); // refused: the range, under the field
        check(u"drawer-length-refused"_qs);

        // The protection dialog, and the unlock screen of an account whose vault is protected.
        click("protectButton");
        QTRY_VERIFY(object("vaultDialog")->property("opened").toBool());
        settle();
        click("vaultConfirmButton"); // nothing typed: the messages
        check(u"protect-dialog-errors"_qs);
        QMetaObject::invokeMethod(object("vaultDialog"), "close");
        settle();

        // The export's choices (with the backup's messages) and an import's preview.
        click("drawerButton");
        QTRY_VERIFY(object("drawer")->property("opened").toBool());
        settle();
        click("exportButton");
        QTRY_VERIFY(object("transferDialog")->property("opened").toBool());
        settle();
        check(u"export-dialog"_qs);
        click("exportBackupOption");
        click("transferConfirmButton"); // nothing typed: the messages
        check(u"export-backup-errors"_qs);
        // The file dialogs (the app's own: no platform dialog here), on a folder of long names.
        for (const char *field : {"exportPassphraseField", "exportRepeatField"})
            QMetaObject::invokeMethod(object(field), "edited", Q_ARG(QString, u"a long passphrase"_qs));
        click("transferConfirmButton"); // Export…
        QTRY_VERIFY(object("fileChooser")->property("opened").toBool());
        showFiles();
        check(u"export-file-dialog"_qs);
        click("fileChooserNewFolder");
        check(u"export-file-dialog-new-folder"_qs);
        QMetaObject::invokeMethod(object("fileChooser"), "close");
        QMetaObject::invokeMethod(object("transferDialog"), "close");
        settle();
        click("drawerButton");
        QTRY_VERIFY(object("drawer")->property("opened").toBool());
        settle();
        click("importButton");
        QTRY_VERIFY(object("fileChooser")->property("opened").toBool());
        showFiles();
        object("fileChooserList")->setProperty("currentIndex", 2); // the first file, to be opened
        settle();
        check(u"import-file-dialog"_qs);
        QMetaObject::invokeMethod(object("fileChooser"), "close");
        settle();
        QMetaObject::invokeMethod(object("transferState"), "beginImport",
            Q_ARG(QUrl, QUrl::fromLocalFile(QStringLiteral(QUILLBOX_TEST_DATA "/import/keepass.xml"))));
        QMetaObject::invokeMethod(object("transferDialog"), "open");
        QTRY_VERIFY(!object("transferSummary")->property("text").toString().isEmpty());
        settle();
        check(u"import-preview"_qs);
        QMetaObject::invokeMethod(object("transferDialog"), "close");
        settle();

        // Password health: the breach question and the list.
        click("drawerButton");
        QTRY_VERIFY(object("drawer")->property("opened").toBool());
        settle();
        click("healthButton");
        QTRY_VERIFY(object("healthDialog")->property("opened").toBool());
        QTRY_VERIFY(object("healthState")->property("hasReport").toBool());
        settle();
        check(u"health"_qs);
        QMetaObject::invokeMethod(object("healthDialog"), "close");
        settle();

        // The list of the keyboard's shortcuts, from the drawer.
        click("drawerButton");
        QTRY_VERIFY(object("drawer")->property("opened").toBool());
        settle();
        click("shortcutsButton");
        QTRY_VERIFY(object("shortcutsDialog")->property("opened").toBool());
        settle();
        check(u"shortcuts"_qs);
        QMetaObject::invokeMethod(object("shortcutsDialog"), "close");
        settle();
        QCOMPARE(syncWait(DefaultApp::current()->authService().loginWithEmail(
                     u"locked@example.com"_qs, u"long enough"_qs)),
            AuthOutcome::LoginSuccessful);
        go("/home");
        QTRY_COMPARE(page()->objectName(), u"unlockPage"_qs);
        QTRY_VERIFY(qobject_cast<QQuickItem *>(object("passphraseField"))->isVisible());
        settle();
        check(u"unlock"_qs);
        click("recoveryButton");
        check(u"unlock-recovery"_qs);

        // A vault of its own protected: its recovery code, Continue disabled until the box under
        // it is ticked, then enabled.
        const QString email = u"protect-%1@example.com"_qs.arg(
            QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        const QString uid
            = syncWait(DefaultApp::current()->auth().createUserWithEmailAndPassword(email, u"long enough"_qs))
                  .value()
                  .uid;
        QVERIFY(syncWait(DefaultApp::current()->db().saveUserData(uid, u"ada"_qs, email)));
        go("/home");
        QTRY_COMPARE(page()->objectName(), u"homePage"_qs);
        click("drawerButton");
        QTRY_VERIFY(object("drawer")->property("opened").toBool());
        settle();
        click("protectButton");
        QTRY_VERIFY(object("vaultDialog")->property("opened").toBool());
        for (const char *field : {"newPassphraseField", "repeatPassphraseField"})
            QMetaObject::invokeMethod(object(field), "edited", Q_ARG(QString, u"a long passphrase"_qs));
        click("vaultConfirmButton");
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QQuickItem *>(object("recoveryCodeText"))->isVisible(), 20000);
        settle();
        QVERIFY(!qobject_cast<QQuickItem *>(object("vaultConfirmButton"))->isEnabled());
        check(u"protect-code"_qs);
        QMetaObject::invokeMethod(object("codeSavedCheck"), "toggle");
        settle();
        QVERIFY(qobject_cast<QQuickItem *>(object("vaultConfirmButton"))->isEnabled());
        check(u"protect-code-saved"_qs);

        m_engine.reset();
        m_faults.removeDuplicates();
        QVERIFY2(m_faults.isEmpty(), qPrintable(m_faults.join(u", ")));
    }
};

QUILLBOX_TEST_MAIN(TestScreenLayout)
#include "tst_screen_layout.moc"
