// What assistive technology sees of every screen: the accessibility tree of the real scene,
// walked screen by screen (login, reset dialog, sign-up, vault, entry form, drawer). Every
// control shown must have a name, and the sign-in password fields must be announced as such.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "services/db_service.h"
#include "support/scene.h"
#include "support/test_main.h"
#include "view/shell/app_shell.h"

#include <QAccessible>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace Scene;

namespace {

// Loads the real main QML once, with one account and one stored entry, and drives that window from
// screen to screen, reading its accessibility tree at each stop. A walk from the window sorts the
// visible controls into named and unnamed ones, and the checks work on that result. The roles
// listed here are the ones that must have a name; other nodes may lack one but are still searched
// for controls below them. The steps build on each other: dialogs are closed before the next
// click, page changes settle before a walk, and the sign-in comes before the jump to the home
// page.
bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::MenuItem:
    case QAccessible::Link:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::ListItem:
        return true;
    default:
        return false;
    }
}

// Filled afresh for each screen. A control lands in just one of the two lists, but a password
// field is counted whether or not it has a name.
struct Walk {
    QStringList unnamed; // "role at objectName"
    QStringList names; // every control's name, in tree order
    int passwordFields = 0; // announced as password fields
};

// Goes depth first, a parent before its children. An invisible node ends its whole branch, so a
// hidden dialog adds nothing. The depth limit stops a tree that loops back on itself or nests
// without end.
void walk(QAccessibleInterface *node, Walk &into, int depth = 0)
{
    if (!node || depth > 60 || node->state().invisible)
        return;
    const QAccessible::Role role = node->role();
    if (isControl(role)) {
        // Trimmed, so a name made of blanks counts as no name.
        const QString name = node->text(QAccessible::Name).trimmed();
        if (name.isEmpty())
            into.unnamed << QStringLiteral("role %1 at %2 \"%3\" in \"%4\"")
                                .arg(int(role))
                                .arg(node->object()
                                        ? QString::fromLatin1(node->object()->metaObject()->className())
                                        : QString())
                                .arg(node->object() ? node->object()->objectName() : QString())
                                .arg(node->object() && node->object()->parent()
                                        ? node->object()->parent()->objectName()
                                        : QString());
        else
            into.names << name;
        if (role == QAccessible::EditableText && node->state().passwordEdit)
            ++into.passwordFields;
    }
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), into, depth + 1);
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Owns the whole scene. It is reset in cleanupTestCase while the app is still installed, since
    // the pages may use the app until they are gone.
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // Belongs to the engine as its first root object, so it is not valid once the engine is reset.
    QQuickWindow *m_window = nullptr;

    // Asked anew each time, because navigation changes the page; a pointer kept across a page
    // change may be to the wrong page or to one already deleted.
    QQuickItem *current() const
    {
        return find(m_window, "navigator")->property("currentItem").value<QQuickItem *>();
    }

    // Waits until the navigator is no longer busy, then lets the event loop run a little longer
    // for what follows the change. Reading sooner could mix two pages.
    void settle()
    {
        QTRY_VERIFY(!find(m_window, "navigator")->property("busy").toBool());
        QTest::qWait(50);
    }

    Walk screen()
    {
        Walk found;
        walk(QAccessible::queryAccessibleInterface(m_window), found);
        return found;
    }

    // The default of -1 leaves the number of password fields unchecked; 0 or more must match
    // exactly.
    void expectAllNamed(const char *where, int passwordFields = -1)
    {
        const Walk found = screen();
        QVERIFY2(found.unnamed.isEmpty(),
            qPrintable(QString::fromLatin1(where) + u": "_qs + found.unnamed.join(u", "_qs)));
        // An empty tree has no unnamed controls either. Asking for at least two names keeps a
        // scene that exposes nothing from passing.
        QVERIFY2(found.names.size() >= 2, qPrintable(QString::fromLatin1(where) + u": no controls seen"_qs));
        if (passwordFields >= 0)
            QCOMPARE(found.passwordFields, passwordFields);
    }

private Q_SLOTS:
    void initTestCase()
    {
        AppShell::prepareToolkit();
        // No assistive technology is connected during a test, so accessibility is switched on by
        // hand, before the scene is created.
        QAccessible::setActive(true);
        DefaultApp::install(syncWait(DefaultApp::create(DeploymentSettings {}, m_dir.path())));
        const QString uid = syncWait(DefaultApp::current()->auth().createUserWithEmailAndPassword(
                                         u"ada@example.com"_qs, u"long enough"_qs))
                                .uid;
        QVERIFY(syncWait(DefaultApp::current()->db().saveUserData(uid, u"ada"_qs, u"ada@example.com"_qs)));
        QVERIFY(syncWait(DefaultApp::current()->db().savePassword(
            {u"id-1"_qs, uid, u"bank.example"_qs, u"ada"_qs, u"pw"_qs, std::nullopt, QString()})));
        // Creating the account also signed it in. Signed out again, the app opens on the login
        // page that is awaited below.
        syncWait(DefaultApp::current()->auth().signOut());

        m_engine = std::make_unique<QQmlApplicationEngine>();
        Scene::configureEngine(*m_engine);
        m_engine->load(AppShell::mainQml());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        m_window->resize(420, 1400); // every control inside the window, none scrolled away
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_COMPARE(current()->objectName(), u"loginPage"_qs);
        settle();
    }

    void cleanupTestCase()
    {
        m_engine.reset();
        DefaultApp::install(nullptr);
    }

    void everyScreenNamesItsControls()
    {
        expectAllNamed("login", 1);

        click(m_window, findIn(current(), "forgotPasswordButton"));
        // A dialog is looked up as a plain QObject, because a Qt Quick popup is not itself an item
        // in the scene. The lookup can give null, hence the check before its property is read.
        QObject *reset = current()->findChild<QObject *>(u"resetDialog"_qs);
        QTRY_VERIFY(reset && reset->property("opened").toBool());
        // The walk starts at the window and so takes in the page behind the dialog: the one
        // password field is the login page's, as the dialog asks for an email address.
        expectAllNamed("reset dialog", 1);
        QMetaObject::invokeMethod(reset, "close");
        // Visible turns false only after the closing animation. Until then the dialog could still
        // take the click meant for the page.
        QTRY_VERIFY(!reset->property("visible").toBool());

        click(m_window, findIn(current(), "registerButton"));
        QTRY_COMPARE(current()->objectName(), u"signUpPage"_qs);
        settle();
        expectAllNamed("sign-up", 1);

        // Signs in through the service rather than the form, so the test has to send the navigator
        // to the home page itself.
        syncWait(DefaultApp::current()->auth().signInWithEmailAndPassword(
            u"ada@example.com"_qs, u"long enough"_qs));
        QMetaObject::invokeMethod(
            find(m_window, "navigator"), "pushNamedRemovingAll", Q_ARG(QVariant, QVariant(u"/home"_qs)));
        QTRY_COMPARE(current()->objectName(), u"homePage"_qs);
        settle();
        // The entries arrive after the page does. The count of 1 is the entry saved in
        // initTestCase, and the short wait after it gives its row time to appear in the tree.
        QTRY_COMPARE(findIn(current(), "passwordList")->property("count").toInt(), 1);
        QTest::qWait(100);
        const Walk home = screen();
        QVERIFY2(home.unnamed.isEmpty(), qPrintable(home.unnamed.join(u", "_qs)));
        // The last name is the row of the stored entry, read out as one text: username "ada", then
        // site "bank.example".
        QVERIFY2(home.names.contains(u"Menu"_qs) && home.names.contains(u"Add password"_qs)
                && home.names.contains(u"Search"_qs) && home.names.contains(u"ada, bank.example"_qs),
            qPrintable(home.names.join(u", "_qs)));

        click(m_window, findIn(current(), "addButton"));
        QObject *form = current()->findChild<QObject *>(u"passwordForm"_qs);
        QTRY_VERIFY(form->property("opened").toBool());
        expectAllNamed("entry form");
        QMetaObject::invokeMethod(form, "close");
        QTRY_VERIFY(!form->property("visible").toBool());

        click(m_window, findIn(current(), "drawerButton"));
        QObject *drawer = current()->findChild<QObject *>(u"drawer"_qs);
        QTRY_VERIFY(drawer->property("opened").toBool());
        // The drawer's own check is for "Logout"; the page's controls are not asked for again.
        const Walk side = screen();
        QVERIFY2(side.unnamed.isEmpty(), qPrintable(side.unnamed.join(u", "_qs)));
        QVERIFY2(side.names.contains(u"Logout"_qs), qPrintable(side.names.join(u", "_qs)));
    }
};

QUILLBOX_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
