// SPDX-License-Identifier: GPL-3.0-or-later
// The home screen's list model over a real vault state on the embedded store.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "providers/vault/password_provider.h"
#include "services/db_service.h"
#include "support/test_main.h"
#include "view/home/password_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// The role the list gives a field, by the name QML reads it under.
int roleOf(const PasswordListModel &model, const QByteArray &name)
{
    // The hash maps role numbers to names, so this looks up the key by its value. A name the model
    // does not offer gives -1, which is no role's number.
    return model.roleNames().key(name, -1);
}

} // namespace

// The first test uses the app and account that initTestCase installs. The two after it each
// replace that app with one on a folder of their own and leave none installed at their end. Qt
// Test runs the slots in the order they are declared, so a test that needs the shared app has to
// stand before those two.
class TestPasswordListModel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set once in initTestCase. Each seeded entry carries it as its owner.
    QString m_uid;

private Q_SLOTS:
    void initTestCase()
    {
        // Has to come first: every later step reaches the store and the accounts through
        // DefaultApp::current().
        DefaultApp::install(syncWait(DefaultApp::create(DeploymentSettings {}, m_dir.path())));
        // No separate login follows, yet the vault in the first test loads this user's entries, so
        // creating the account has to leave it signed in.
        m_uid = syncWait(DefaultApp::current()->auth().createUserWithEmailAndPassword(
                             u"ada@example.com"_qs, u"long enough"_qs))
                    .value()
                    .uid;
        // Saved in the order the rows are expected in: alice is row 0 and carol row 2. The first
        // pair spells out its type, and the two braced ones after it take theirs from it.
        for (const auto &[user, site] :
            {std::pair {"alice", "bank.example"}, {"bob", "mail.example"}, {"carol", "shop.example"}})
            QVERIFY(syncWait(
                DefaultApp::current()->db().savePassword({.id = QString::fromLatin1(user) + u"-id"_qs,
                    .uid = m_uid,
                    .site = QString::fromLatin1(site),
                    .username = QString::fromLatin1(user),
                    .password = u"pw"_qs,
                    .note = QString()})));
    }

    void cleanupTestCase() { DefaultApp::install(nullptr); }

    void followsTheVaultAndTheSearch()
    {
        // Declared before the model, so it is destroyed after it, and the model never outlives its
        // provider.
        PasswordProvider vault(DefaultApp::current()->db(), DefaultApp::current()->auth());
        PasswordListModel model;
        // Checks the model's signals and indexes against each other as they change and reports a
        // breach as a test failure. It is attached before the provider so that the first load is
        // checked too.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setProvider(&vault);
        QCOMPARE(model.count(), 0); // still loading
        // Runs the event loop until the load has delivered the three seeded entries, or fails at
        // the timeout.
        QTRY_COMPARE(model.count(), 3);
        const QModelIndex first = model.index(0, 0);
        QCOMPARE(model.data(first, roleOf(model, "username")).toString(), u"alice"_qs);
        QCOMPARE(model.data(first, roleOf(model, "site")).toString(), u"bank.example"_qs);
        QVERIFY(model.data(first, roleOf(model, "faviconUrl")).isNull()); // absent: the globe
        // QML can read only what has a role, so the password must not have one. C++ code still
        // reaches it through entryAt, as the end of this test shows.
        QVERIFY(!model.roleNames().values().contains("password"));

        // Made after the load, so the step from 0 to 3 rows is not in its count.
        QSignalSpy counted(&model, &PasswordListModel::countChanged);
        // Matches bob through his site, mail.example, and in the other case: the search ignores
        // case and looks beyond the username. The rows are right as soon as the call returns,
        // without the event loop.
        model.setSearchText(u"MAIL"_qs);
        QCOMPARE(model.count(), 1);
        QCOMPARE(model.entryAt(0)->username, std::optional<QString>(u"bob"_qs));
        QCOMPARE(counted.size(), 1);

        // A change of the vault reaches the list through the vault's notification.
        syncWait(vault.add_password({.site = u"localhost:1"_qs,
                     .username = u"dave"_qs,
                     .password = u"pw"_qs,
                     .note = u"mail filter"_qs}))
            .value();
        // The search for MAIL is still set. Of dave's fields only the note, "mail filter",
        // contains it, so going from 1 row to 2 shows that notes are searched as well.
        QCOMPARE(model.count(), 2);
        model.setSearchText(QString());
        QCOMPARE(model.count(), 4);
        QCOMPARE(model.entryAt(3)->password, std::optional<QString>(u"pw"_qs));
        // One past the last of four rows: a null pointer, not a failure.
        QCOMPARE(model.entryAt(4), nullptr);
    }

    // A keystroke removes and inserts just the rows that differ, so the rows that stay keep
    // their delegates; past many scattered changes one reset is cheaper. Either way the rows are
    // the vault's matches in the vault's order.
    void keystrokesMoveOnlyTheRowsThatDiffer()
    {
        // A folder of its own gives an empty store, so the 200 entries below are the whole vault.
        // Being declared first, it outlasts the provider and the model.
        QTemporaryDir dir;
        DefaultApp::install(syncWait(DefaultApp::create(DeploymentSettings {}, dir.path())));
        const QString uid = syncWait(DefaultApp::current()->auth().createUserWithEmailAndPassword(
                                         u"bo@example.com"_qs, u"long enough"_qs))
                                .value()
                                .uid;
        for (int i = 0; i < 200; ++i)
            QVERIFY(syncWait(DefaultApp::current()->db().savePassword({.id = u"id-%1"_qs.arg(i),
                .uid = uid,
                .site = i % 2 ? u"odd.example"_qs : u"even.example"_qs,
                .username = u"user-%1"_qs.arg(i),
                .password = u"pw"_qs,
                .note = QString()})));
        PasswordProvider vault(DefaultApp::current()->db(), DefaultApp::current()->auth());
        // With the vault loaded before the model gets it, the first fill happens inside
        // setProvider, ahead of the spies.
        syncWait(vault.waitUntilLoaded());
        PasswordListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setProvider(&vault);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

        // Each step starts from the rows the one before it left, so the order matters. Runs are
        // counted among the rows shown: from "user-1" to "user-12", the rows 1, 10, 11 go, then
        // 13-19 with 100-119 (neighbours, as 20-99 are already hidden), then 130-199, which makes
        // three. "zzz" takes all hundred odd rows as one run, and "user-5" brings 5 and 50-59 as
        // one.
        const struct {
            const char *query;
            int removals, insertions, resets;
        } steps[] = {
            {"user-1", 3, 0, 0}, // 1, 10-19, 100-199 stay: three runs go
            {"USER-1", 0, 0, 0}, // same rows: nothing moves
            {"user-12", 3, 0, 0}, // 12, 120-129 stay
            {"user-1", 0, 3, 0},
            {"", 0, 3, 0},
            {"odd", 0, 0, 1}, // every other row: a hundred runs, one reset
            {"zzz", 1, 0, 0},
            {"user-5", 0, 1, 0},
        };
        for (const auto &step : steps) {
            resets.clear();
            removed.clear();
            inserted.clear();
            model.setSearchText(QString::fromUtf8(step.query));
            QStringList shown, expected;
            for (int row = 0; row < model.rowCount(); ++row)
                shown << model.data(model.index(row, 0), roleOf(model, "entryId")).toString();
            // The vault's own filter is the measure. Comparing the lists of ids checks the order
            // as well as the set.
            for (const PasswordModel &entry : vault.filterPasswords(QString::fromUtf8(step.query)))
                expected << entry.id;
            QCOMPARE(shown, expected);
            QCOMPARE(model.count(), expected.size());
            // One signal stands for a whole run: the first step takes away 89 of the 200 rows in
            // three signals.
            QCOMPARE(removed.size(), step.removals);
            QCOMPARE(inserted.size(), step.insertions);
            QCOMPARE(resets.size(), step.resets);
        }
        // The model lets go of the vault before the app goes, as the vault was built on that app's
        // database and accounts.
        model.setProvider(nullptr);
        DefaultApp::install(nullptr);
    }

    // A save moves only its own row: the other rows keep their delegates and the list its place.
    // A removal gives later positions new entries, so it resets. The search index kept in step
    // with each change finds what one built afresh from the store finds.
    void savesMoveOnlyTheirRow()
    {
        QTemporaryDir dir;
        DefaultApp::install(syncWait(DefaultApp::create(DeploymentSettings {}, dir.path())));
        const QString uid = syncWait(DefaultApp::current()->auth().createUserWithEmailAndPassword(
                                         u"bo@example.com"_qs, u"long enough"_qs))
                                .value()
                                .uid;
        for (int i = 0; i < 20; ++i)
            QVERIFY(syncWait(DefaultApp::current()->db().savePassword({.id = u"id-%1"_qs.arg(i),
                .uid = uid,
                .site = u"site%1.example"_qs.arg(i),
                .username = u"user-%1"_qs.arg(i),
                .password = u"pw"_qs,
                .note = QString()})));
        PasswordProvider vault(DefaultApp::current()->db(), DefaultApp::current()->auth());
        syncWait(vault.waitUntilLoaded());
        PasswordListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setProvider(&vault);
        // Set before the spies, so narrowing 20 rows to 11 is not counted.
        model.setSearchText(u"user-1"_qs); // 1, 10-19
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy vaultChanges(&model, &PasswordListModel::vaultChanged);

        const auto shown = [&model] {
            QStringList ids;
            for (int row = 0; row < model.rowCount(); ++row)
                ids << model.data(model.index(row, 0), roleOf(model, "entryId")).toString();
            return ids;
        };
        const auto ids = [](const QList<PasswordModel> &entries) {
            QStringList out;
            for (const PasswordModel &entry : entries)
                out << entry.id;
            return out;
        };
        // The changes build on each other and run under the one search for "user-1". Each waits
        // for its change to finish, so the signals can be counted straight after it.
        const struct {
            const char *what;
            std::function<void()> change;
            int removals, insertions, resets;
        } steps[] = {
            {"an entry added that matches",
                [&] {
                    syncWait(
                        vault.add_password(
                            {.site = u"localhost:1"_qs, .username = u"user-1x"_qs, .password = u"pw"_qs}))
                        .value();
                },
                0, 1, 0},
            {"an entry added that does not",
                [&] {
                    // Neither field contains "user-1", so no row moves, though the vault still has
                    // to announce the change.
                    syncWait(vault.add_password(
                                 {.site = u"localhost:1"_qs, .username = u"other"_qs, .password = u"pw"_qs}))
                        .value();
                },
                0, 0, 0},
            {"a shown entry changed, still matching",
                [&] {
                    // The new name still contains "user-1", so the row stays in place. Its new
                    // text is checked after the loop.
                    syncWait(vault.update_password({.id = u"id-12"_qs,
                                 .site = u"localhost:1"_qs,
                                 .username = u"user-12b"_qs,
                                 .password = u"pw"_qs,
                                 .note = u"n"_qs}))
                        .value();
                },
                0, 0, 0},
            {"a shown entry changed, no longer matching",
                [&] {
                    syncWait(vault.update_password({.id = u"id-13"_qs,
                                 .site = u"localhost:1"_qs,
                                 .username = u"zed"_qs,
                                 .password = u"pw"_qs}))
                        .value();
                },
                1, 0, 0},
            {"an entry changed to match",
                [&] {
                    // Hidden until now as user-5; "user-15x" contains "user-1", so a row appears
                    // where the vault's filter places it.
                    syncWait(vault.update_password({.id = u"id-5"_qs,
                                 .site = u"localhost:1"_qs,
                                 .username = u"user-15x"_qs,
                                 .password = u"pw"_qs}))
                        .value();
                },
                0, 1, 0},
            {"an entry removed", [&] { syncWait(vault.delete_password(u"id-10"_qs)).value(); }, 0, 0, 1},
        };
        for (const auto &step : steps) {
            resets.clear();
            removed.clear();
            inserted.clear();
            vaultChanges.clear();
            step.change();
            // At least one, since a change may be announced more than once. It also shows that the
            // steps that move no row did reach the model.
            QVERIFY2(vaultChanges.size() >= 1, step.what);
            QVERIFY2(shown() == ids(vault.filterPasswords(u"user-1"_qs)), step.what);
            QVERIFY2(removed.size() == step.removals, step.what);
            QVERIFY2(inserted.size() == step.insertions, step.what);
            QVERIFY2(resets.size() == step.resets, step.what);
        }
        // Found by id, since rows have come and gone around it.
        QCOMPARE(
            model.data(model.index(shown().indexOf(u"id-12"_qs), 0), roleOf(model, "username")).toString(),
            u"user-12b"_qs);

        // Reads the same store after all six changes, so its index has never been updated step by
        // step.
        PasswordProvider fresh(DefaultApp::current()->db(), DefaultApp::current()->auth());
        syncWait(fresh.waitUntilLoaded());
        // The queries aim at what changed: "n" is found only in the note given to id-12, "zed" is
        // the new name of id-13 and "15x" that of id-5. "SITE" checks case, and the empty query
        // compares all 21 entries left.
        for (const QString &query :
            {u"user-1"_qs, u"1"_qs, u"SITE"_qs, u"n"_qs, u"zed"_qs, u"15x"_qs, QString()})
            QCOMPARE(ids(vault.filterPasswords(query)), ids(fresh.filterPasswords(query)));
        model.setProvider(nullptr);
        DefaultApp::install(nullptr);
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestPasswordListModel)
#include "tst_password_list_model.moc"
