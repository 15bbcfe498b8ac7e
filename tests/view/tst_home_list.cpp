// SPDX-License-Identifier: GPL-3.0-or-later
// The home screen's list with a vault of hundreds of entries, on the real QML scene (offscreen)
// over the embedded store: the scroll bar, the keys that move through a long list, what a search
// shows of it, the selection against the pane beside the list, and the rows' looks.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "services/db_service.h"
#include "support/scene.h"
#include "support/test_main.h"
#include "view/shell/app_shell.h"

#include <QAccessible>
#include <QColor>
#include <QQmlContext>
#include <QQmlExpression>
#include <QTemporaryDir>

using namespace Scene;

class TestHomeList : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    QString m_uid;

    QQuickItem *home() const
    {
        return find(m_window, "navigator")->property("currentItem").value<QQuickItem *>();
    }
    QQuickItem *list() const { return findIn(home(), "passwordList"); }
    QQuickItem *search() const { return findIn(home(), "searchField"); }
    QObject *pane() const { return home()->findChild<QObject *>(u"entryPane"_qs); }
    QObject *form() const
    {
        return home()->findChild<QObject *>(u"passwordForm"_qs)->property("form").value<QObject *>();
    }
    int current() const { return list()->property("currentIndex").toInt(); }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::keyClick(m_window, k, modifiers);
    }
    // Typed into whatever holds the focus.
    void typeHere(const QString &text) const
    {
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }

    // The delegate showing `row`, once the list has made it.
    QQuickItem *row(int at) const
    {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(list(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, at));
        return item;
    }
    // Whether the whole of `row` lies inside the list's view.
    bool rowInView(int at) const
    {
        const QQuickItem *item = row(at);
        if (!item || !item->isVisible())
            return false;
        const QRectF box = item->mapRectToItem(list(), QRectF(0, 0, item->width(), item->height()));
        return box.top() >= -0.5 && box.bottom() <= list()->height() + 0.5;
    }

    // Whether the add button leaves every text of `row` free, as far as a long text may reach.
    bool clearOfTheAddButton(int at) const
    {
        QQuickItem *add = findIn(home(), "addButton");
        const QRectF button = add->mapRectToScene(QRectF(0, 0, add->width(), add->height()));
        for (QQuickItem *text : row(at)->findChildren<QQuickItem *>()) {
            if (text->inherits("QQuickText") && !text->property("text").toString().isEmpty()
                && text->mapRectToScene(QRectF(0, 0, text->width(), text->height())).intersects(button)) {
                qWarning() << text->property("text").toString() << "lies under the add button";
                return false;
            }
        }
        return true;
    }

    // `users` entries "user0000", "user0001"... on "site0000.example"..., stored in one go.
    bool storeEntries(int users)
    {
        QList<PasswordModel> entries;
        for (int i = 0; i < users; ++i) {
            const QString n = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
            entries.append({.id = u"id-"_qs + n,
                .uid = m_uid,
                .site = u"site"_qs + n + u".example"_qs,
                .username = u"user"_qs + n,
                .password = u"pw"_qs,
                .note = QString()});
        }
        return syncWait(DefaultApp::current()->db().savePasswords(entries)).ok();
    }

    void openHome(int count, QSize size = {420, 760})
    {
        m_engine = std::make_unique<QQmlApplicationEngine>();
        Scene::configureEngine(*m_engine);
        m_engine->load(AppShell::mainQml());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        m_window->resize(size);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QTRY_COMPARE(home()->objectName(), u"homePage"_qs);
        QTRY_VERIFY(!find(m_window, "navigator")->property("busy").toBool()); // the page has slid in
        QTRY_COMPARE(list()->property("count").toInt(), count);
        QTRY_VERIFY(list()->isVisible());
        QTRY_COMPARE(home()->width(), qreal(size.width()));
    }

    void searchFor(const QString &text)
    {
        search()->forceActiveFocus();
        search()->setProperty("text", QString());
        type(m_window, search(), text);
    }

    // A row is highlighted exactly when the pane shows that row's entry.
    void selectionIsThePanes() const
    {
        const bool showing = pane()->property("showing").toBool() && !form()->property("isNew").toBool();
        QCOMPARE(findIn(home(), "entryPaneHint")->isVisible(), !pane()->property("showing").toBool());
        if (!showing) {
            QCOMPARE(current(), -1);
            return;
        }
        QVERIFY(current() >= 0);
        QCOMPARE(row(current())->property("entryId").toString(), form()->property("entryId").toString());
    }

private Q_SLOTS:
    void initTestCase() { AppShell::prepareToolkit(); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_uid = installSignedIn(m_dir->path());
    }

    void cleanup()
    {
        m_engine.reset();
        qunsetenv("QUILLBOX_COLOR_SCHEME");
        DefaultApp::install(nullptr);
    }

    // A long list has a scroll bar that stays while the list is longer than its view, is wide
    // enough to take the pointer, is named for screen readers and scrolls the list when dragged.
    void scrollBarToDrag()
    {
        QVERIFY(storeEntries(300));
        openHome(300);
        QQuickItem *bar = nullptr;
        for (QQuickItem *child : list()->childItems())
            if (child->inherits("QQuickScrollBar"))
                bar = child;
        QVERIFY(bar);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->property("policy").toInt(), 2); // ScrollBar.AlwaysOn, not a fading indicator
        QVERIFY(bar->property("interactive").toBool());
        QVERIFY(bar->width() >= 10);
        auto *handle = bar->property("contentItem").value<QQuickItem *>();
        QTRY_COMPARE(handle->opacity(), 1.0);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(bar);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::ScrollBar);
        QCOMPARE(accessible->text(QAccessible::Name), u"Scroll through the passwords"_qs);

        const QPoint from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        const QPoint to = bar->mapToScene(QPointF(bar->width() / 2, bar->height() * 0.75)).toPoint();
        QTest::mousePress(m_window, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(m_window, from + (to - from) * step / 10);
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, to);
        QTRY_VERIFY(bar->property("position").toReal() > 0.5);
        QVERIFY(!rowInView(0));
        QVERIFY(list()->property("contentY").toReal() > list()->height() * 5);
    }

    // Home, End, Page Up and Page Down move the selection through the list, and the view with
    // it; in the search field Home and End stay the text's, and the pages are the list's.
    void keysOfALongList()
    {
        QVERIFY(storeEntries(300));
        openHome(300);
        searchFor(u"user"_qs); // every entry
        QCOMPARE(search()->property("cursorPosition").toInt(), 4);
        key(Qt::Key_Home);
        QCOMPARE(search()->property("cursorPosition").toInt(), 0);
        key(Qt::Key_End);
        QCOMPARE(search()->property("cursorPosition").toInt(), 4);
        QVERIFY(search()->hasActiveFocus());
        QCOMPARE(current(), -1);

        key(Qt::Key_Down);
        QTRY_VERIFY(list()->hasActiveFocus());
        QCOMPARE(current(), 0);
        const int page = int(list()->height() / row(0)->height());
        QVERIFY(page > 3);
        key(Qt::Key_End);
        QCOMPARE(current(), 299);
        QTRY_VERIFY(rowInView(299));
        key(Qt::Key_Home);
        QCOMPARE(current(), 0);
        QTRY_VERIFY(rowInView(0));
        key(Qt::Key_PageDown);
        QCOMPARE(current(), page);
        QTRY_VERIFY(rowInView(page));
        key(Qt::Key_PageDown);
        QCOMPARE(current(), 2 * page);
        QTRY_VERIFY(rowInView(2 * page));
        QVERIFY(clearOfTheAddButton(2 * page));
        key(Qt::Key_PageUp);
        QCOMPARE(current(), page);
        QTRY_VERIFY(rowInView(page));
        key(Qt::Key_End);
        key(Qt::Key_PageDown); // at the end it stays
        QCOMPARE(current(), 299);
        key(Qt::Key_Home);
        key(Qt::Key_PageUp);
        QCOMPARE(current(), 0);

        // From the search field the pages go into the list.
        search()->forceActiveFocus();
        key(Qt::Key_PageDown);
        QTRY_VERIFY(list()->hasActiveFocus());
        QCOMPARE(current(), page);
    }

    // A new search shows its first matches from the top, says how many there are, and says so
    // when there are none in the field itself: the list shows no message of its own.
    void searchShowsItsMatches()
    {
        QVERIFY(storeEntries(300));
        openHome(300);
        QQuickItem *count = findIn(home(), "matchCount");
        QVERIFY(count);
        QVERIFY(!count->isVisible());
        list()->forceActiveFocus();
        key(Qt::Key_Down);
        key(Qt::Key_End);
        QTRY_VERIFY(rowInView(299));

        searchFor(u"user01"_qs); // user0100 to user0199
        QTRY_COMPARE(list()->property("count").toInt(), 100);
        QTRY_VERIFY(rowInView(0));
        QCOMPARE(list()->property("contentY").toReal(), list()->property("originY").toReal());
        QVERIFY(count->isVisible());
        QCOMPARE(count->property("text").toString(), u"100 matches"_qs);
        type(m_window, search(), u"50"_qs);
        QTRY_COMPARE(list()->property("count").toInt(), 1);
        QCOMPARE(count->property("text").toString(), u"1 match"_qs);

        type(m_window, search(), u"zz"_qs);
        QTRY_COMPARE(list()->property("count").toInt(), 0);
        // The list shows no message of its own: the search field's count says it.
        QVERIFY(count->isVisible());
        QCOMPARE(count->property("text").toString(), u"No matches"_qs);
        QVERIFY(!findIn(home(), "emptyLabel")->isVisible());
        QVERIFY(search()->isVisible());

        search()->setProperty("text", QString());
        QTRY_COMPARE(list()->property("count").toInt(), 300);
        QVERIFY(!count->isVisible());
    }

    // In the wide window the pane and the list's selection are one: a row is highlighted exactly
    // while the pane shows its entry, through a search that hides it or moves it, the pane's
    // Cancel, and a window widened with a row selected. An entry being edited stays in the pane
    // whatever the search.
    void selectionIsWhatThePaneShows()
    {
        QVERIFY(storeEntries(3));
        openHome(3, {1280, 800});
        QTRY_VERIFY(home()->property("wide").toBool());
        selectionIsThePanes();

        click(m_window, row(0));
        QTRY_VERIFY(pane()->property("showing").toBool());
        QCOMPARE(form()->property("username").toString(), u"user0000"_qs);
        selectionIsThePanes();

        searchFor(u"user0002"_qs); // hides the entry shown: the pane lets it go
        QTRY_COMPARE(list()->property("count").toInt(), 1);
        QTRY_VERIFY(!pane()->property("showing").toBool());
        selectionIsThePanes();

        key(Qt::Key_Down);
        QTRY_VERIFY(pane()->property("showing").toBool());
        QCOMPARE(form()->property("username").toString(), u"user0002"_qs);
        selectionIsThePanes();
        search()->setProperty("text", QString()); // the entry moves to row 2: the selection with it
        QTRY_COMPARE(list()->property("count").toInt(), 3);
        QCOMPARE(current(), 2);
        selectionIsThePanes();

        click(m_window, findIn(home(), "paneCancelButton"));
        QTRY_VERIFY(!pane()->property("showing").toBool());
        selectionIsThePanes();

        // An edit outlives a search that hides its entry.
        click(m_window, row(1));
        QTRY_VERIFY(pane()->property("showing").toBool());
        QMetaObject::invokeMethod(form(), "endButton"); // Edit
        QVERIFY(form()->property("isEditing").toBool());
        searchFor(u"zzz"_qs);
        QTRY_COMPARE(list()->property("count").toInt(), 0);
        QVERIFY(pane()->property("showing").toBool());
        QVERIFY(form()->property("isEditing").toBool());
        QCOMPARE(current(), -1);
        QMetaObject::invokeMethod(home(), "closeEntry");
        search()->setProperty("text", QString());
        QTRY_COMPARE(list()->property("count").toInt(), 3);
        selectionIsThePanes();

        // Narrow, a row selected by the keys; widened, the pane shows it.
        m_window->resize(420, 760);
        QTRY_VERIFY(!home()->property("wide").toBool());
        list()->forceActiveFocus();
        key(Qt::Key_Down);
        QTRY_COMPARE(current(), 0);
        key(Qt::Key_Down);
        QCOMPARE(current(), 1);
        m_window->resize(1280, 800);
        QTRY_VERIFY(home()->property("wide").toBool());
        QTRY_VERIFY(pane()->property("showing").toBool());
        QCOMPARE(form()->property("username").toString(), u"user0001"_qs);
        selectionIsThePanes();
    }

    // An entry found by a search and shown stays in view, selected, when the search is cleared.
    void clearedSearchKeepsTheShownEntryInView()
    {
        QVERIFY(storeEntries(300));
        openHome(300, {1280, 800});
        searchFor(u"user0250"_qs);
        QTRY_COMPARE(list()->property("count").toInt(), 1);
        key(Qt::Key_Down);
        QTRY_VERIFY(pane()->property("showing").toBool());
        QCOMPARE(form()->property("username").toString(), u"user0250"_qs);
        key(Qt::Key_Escape); // clears the search
        QTRY_COMPARE(list()->property("count").toInt(), 300);
        QCOMPARE(current(), 250);
        QTRY_VERIFY(rowInView(250));
        selectionIsThePanes();
    }

    // The selected row is filled with the accent's tint and marked at its edge; a row under the
    // pointer only takes a light grey tint: the two never look alike, in either theme.
    void selectedAndHoveredRowsDiffer_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void selectedAndHoveredRowsDiffer()
    {
        QFETCH(bool, dark);
        qputenv("QUILLBOX_COLOR_SCHEME", dark ? "dark" : "light");
        QVERIFY(storeEntries(3));
        openHome(3);
        list()->forceActiveFocus();
        key(Qt::Key_Down);
        QCOMPARE(current(), 0);
        QTest::mouseMove(m_window, QPoint(1, 1));
        QTest::mouseMove(
            m_window, row(1)->mapToScene(QPointF(row(1)->width() / 2, row(1)->height() / 2)).toPoint());
        QTRY_VERIFY(row(1)->property("hovered").toBool());

        const auto fill
            = [this](int at) { return findIn(row(at), "rowBackground")->property("color").value<QColor>(); };
        const QColor selected = fill(0), hovered = fill(1), plain = fill(2);
        QCOMPARE(plain.alpha(), 0);
        QVERIFY(hovered.alpha() > 0);
        QVERIFY(hovered.hsvSaturation() < 30); // grey
        QVERIFY(selected.hsvSaturation() > 100); // the accent's hue
        QVERIFY(selected.alpha() > hovered.alpha());
        QVERIFY(findIn(row(0), "selectionMark")->isVisible());
        QVERIFY(!findIn(row(1), "selectionMark")->isVisible());
    }

    // The floating add button covers no row's text, at the end of a long list (reached by the
    // keyboard or by scrolling to it).
    void addButtonLeavesTheLastRowReadable_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("End key") << true;
        QTest::newRow("scrolled") << false;
    }

    void addButtonLeavesTheLastRowReadable()
    {
        QFETCH(bool, byKey);
        QVERIFY(storeEntries(40));
        openHome(40);
        if (byKey) {
            list()->forceActiveFocus();
            key(Qt::Key_Down);
            key(Qt::Key_End);
        } else {
            QMetaObject::invokeMethod(list(), "positionViewAtEnd");
        }
        QTRY_VERIFY(rowInView(39));
        QTest::qWait(50);
        QVERIFY(clearOfTheAddButton(39));
    }

    // The wide window gives the list more room past 1400 px while the pane keeps a readable
    // width, and its rows follow the style's density; the narrow window keeps its rows.
    void wideWindowUsesTheRoom_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("least"); // the list's width, at least
        QTest::addColumn<int>("most");
        QTest::newRow("narrow") << QSize(420, 760) << 420 << 420;
        QTest::newRow("1280") << QSize(1280, 800) << 400 << 400;
        QTest::newRow("1920") << QSize(1920, 1080) << 600 << 760;
    }

    void wideWindowUsesTheRoom()
    {
        QFETCH(QSize, size);
        QFETCH(int, least);
        QFETCH(int, most);
        QVERIFY(storeEntries(3));
        openHome(3, size);
        const qreal width = findIn(home(), "listArea")->width();
        QVERIFY2(width >= least && width <= most, qPrintable(QString::number(width)));
        const bool wide = size.width() >= 900;
        if (wide)
            QVERIFY(size.width() - width >= 560 + 48); // the pane's form at its full width
        // The style's row height for its density (48, or 40 in its dense variant), and some air.
        QQmlExpression density(qmlContext(row(0)), row(0), u"Material.delegateHeight"_qs);
        const qreal styleRow = density.evaluate().toReal();
        QVERIFY(styleRow > 0);
        QCOMPARE(row(0)->height(), wide ? styleRow + 8 : 64.0);
    }

    // Edit, in the wide window's pane as in the narrow window's dialog, puts the cursor in the
    // site: what is typed next goes there. Escape then drops the edit: the pane goes back to the
    // entry's view with its row selected, the dialog closes (as its Cancel does); Escape on a new
    // entry in the pane closes it.
    void editTakesTheKeysAndEscapeDropsIt_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QByteArray>("editButton");
        QTest::newRow("pane") << QSize(1280, 800) << QByteArray("paneEndButton");
        QTest::newRow("dialog") << QSize(420, 760) << QByteArray("formEndButton");
    }
    void editTakesTheKeysAndEscapeDropsIt()
    {
        QFETCH(QSize, size);
        QFETCH(QByteArray, editButton);
        QVERIFY(storeEntries(2));
        openHome(2, size);
        const bool wide = home()->property("wide").toBool();
        QMetaObject::invokeMethod(home(), "openEntry", Q_ARG(QVariant, 1));
        QObject *entry = form();
        QTRY_COMPARE(entry->property("username").toString(), u"user0001"_qs);
        QObject *dialog = home()->findChild<QObject *>(u"passwordForm"_qs);
        QTRY_VERIFY(wide ? pane()->property("showing").toBool() : dialog->property("opened").toBool());
        QVERIFY(!entry->property("isEditing").toBool());

        QQuickItem *edit = nullptr;
        for (QQuickItem *item : m_window->findChildren<QQuickItem *>(QString::fromLatin1(editButton)))
            if (item->isVisible())
                edit = item;
        QVERIFY(edit);
        click(m_window, edit);
        QTRY_VERIFY(entry->property("isEditing").toBool());
        typeHere(u"x"_qs);
        QTRY_VERIFY(entry->property("site").toString().contains(u'x'));
        QCOMPARE(entry->property("site").toString().size(), qsizetype(u"site0001.example"_qs.size() + 1));

        key(Qt::Key_Escape);
        if (wide) {
            QTRY_VERIFY(!entry->property("isEditing").toBool());
            QVERIFY(pane()->property("showing").toBool());
            QCOMPARE(entry->property("site").toString(), u"site0001.example"_qs);
            QCOMPARE(current(), 1);
            selectionIsThePanes();

            key(Qt::Key_N, Qt::ControlModifier);
            QTRY_VERIFY(entry->property("isNew").toBool());
            key(Qt::Key_Escape);
            QTRY_VERIFY(!pane()->property("showing").toBool());
            selectionIsThePanes();
        } else {
            QTRY_VERIFY(!dialog->property("visible").toBool());
        }
    }

    // Typing on a field's own button (the eye, a copy button), reached by Tab, changes nothing:
    // the keys went on to the field around the button, each at the start of its text.
    void typingOnAFieldsButtonLeavesTheField()
    {
        QVERIFY(storeEntries(1));
        openHome(1);
        key(Qt::Key_N, Qt::ControlModifier);
        QObject *entry = form();
        QTRY_VERIFY(entry->property("isNew").toBool());
        QTRY_VERIFY(input(findIn(home(), "siteField"))->hasActiveFocus());
        typeHere(u"site.example"_qs);
        key(Qt::Key_Tab);
        typeHere(u"joe"_qs);
        QCOMPARE(entry->property("username").toString(), u"joe"_qs);
        // Tab on until a button of a field holds the focus, typing on each.
        int buttons = 0;
        for (int i = 0; i < 8 && buttons < 2; ++i) {
            key(Qt::Key_Tab);
            QQuickItem *focused = m_window->activeFocusItem();
            QVERIFY(focused);
            if (!focused->inherits("QQuickAbstractButton") || focused->inherits("QQuickTextField"))
                continue;
            ++buttons;
            typeHere(u"pq"_qs);
            key(Qt::Key_Backspace);
            QCOMPARE(entry->property("site").toString(), u"site.example"_qs);
            QCOMPARE(entry->property("username").toString(), u"joe"_qs);
            QCOMPARE(entry->property("password").toString(), QString());
        }
        QCOMPARE(buttons, 2);
    }
};

QUILLBOX_TEST_MAIN(TestHomeList)
#include "tst_home_list.moc"
