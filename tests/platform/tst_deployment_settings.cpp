// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/deployment_settings.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Feeds JSON to DeploymentSettings::parse and files to load(), and checks which settings or which
// DeploymentError come back. The parse tests pass bytes and a label in memory; the load test
// changes an environment variable and a file in the configuration folder, so it depends on
// initTestCase having switched the standard paths first. The full set of Firebase values below is
// shared: it serves as the valid input, as the text that table rows damage by replacement, and as
// the file contents that tell one source from another.
const QByteArray kComplete = R"({
    "apiKey": "key-1", "appId": "1:2:web:3", "messagingSenderId": "42",
    "projectId": "demo-quillbox", "authDomain": "demo-quillbox.example",
    "storageBucket": "demo-quillbox.bucket"
})";

// WriteOnly truncates, so an existing file is replaced, and the destructor closes the file before
// the caller reads it. A failed QVERIFY returns from this helper only: the test is marked as
// failed but its caller runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestDeploymentSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before the first test and moves the standard paths to test-only folders. Without it,
    // the load test would delete and overwrite the user's own deployment.json.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<QString>("complaint"); // part of the error message, when not ok

        QTest::newRow("none") << QByteArray("{}") << true << true << QString();
        QTest::newRow("complete") << kComplete << true << false << QString();
        // The embedded default hangs on the Firebase values alone: a file with only Google
        // settings is valid and still counts as using it.
        QTest::newRow("google only") << QByteArray(R"({"googleClientId": "abc.apps"})") << true << true
                                     << QString();
        // The Firebase values come all or none. Two of the six are given here, so the message has
        // to name the other four, in this order.
        QTest::newRow("partial") << QByteArray(R"({"apiKey": "k", "projectId": "p"})") << false << false
                                 << u"missing appId, messagingSenderId, authDomain, storageBucket"_qs;
        QTest::newRow("malformed") << QByteArray(R"({"apiKey": "k",)") << false << false
                                   << u"not valid JSON"_qs;
        // Zero bytes are refused, unlike "{}", which is a valid file that sets nothing.
        QTest::newRow("empty file") << QByteArray() << false << false << u"not valid JSON"_qs;
        QTest::newRow("not an object") << QByteArray("[1, 2]") << false << false << u"one JSON object"_qs;
        // Drops the quotes around 42, which leaves valid JSON with a number where a text is due.
        // The copy is needed because replace() edits in place.
        QTest::newRow("number value") << QByteArray(kComplete).replace(R"("42")", "42") << false << false
                                      << u"\"messagingSenderId\" must be a non-empty string"_qs;
        // Two spaces count as empty, so a value has to hold more than blanks.
        QTest::newRow("blank value") << QByteArray(kComplete).replace(R"("key-1")", R"("  ")") << false
                                     << false << u"\"apiKey\" must be a non-empty string"_qs;
        // (Plain strings with the slashes escaped for JSON: moc reads "//" inside a raw string as
        // a comment and drops the whole class.)
        QTest::newRow("sign-in host with a scheme")
            << QByteArray("{\"googleAuthHost\": \"https:\\/\\/accounts.google.com\"}") << false << false
            << u"\"googleAuthHost\" must be a host name"_qs;
        // Accepted with its scheme, where the row above is refused for one: the difference lies in
        // the plain http loopback address.
        QTest::newRow("loopback stand-in for the sign-in host")
            << QByteArray("{\"googleAuthHost\": \"http:\\/\\/127.0.0.1:8123\"}") << true << true << QString();
        // Differs from "apiKey" only in case. An ignored key would leave no Firebase values, and
        // the typing slip would pass as the embedded default.
        QTest::newRow("misspelt key")
            << QByteArray(R"({"apikey": "k"})") << false << false << u"unknown setting \"apikey\""_qs;
    }

    void parse()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(bool, embedded);
        QFETCH(QString, complaint);

        // The path is only a label here; the test never creates that file, and a failure has to
        // hand the same path back.
        const auto result = DeploymentSettings::parse(json, u"/etc/quillbox.json"_qs);
        if (!ok) {
            // get_if gives null when the result holds the other alternative, so a wrong outcome
            // fails the check below instead of throwing.
            const auto *error = std::get_if<DeploymentError>(&result);
            QVERIFY(error);
            QCOMPARE(error->file, u"/etc/quillbox.json"_qs);
            QVERIFY2(error->message.contains(complaint), qPrintable(error->message));
            QVERIFY(!error->toString().contains(u'\n'));
            return;
        }
        const auto *settings = std::get_if<DeploymentSettings>(&result);
        QVERIFY(settings);
        QCOMPARE(settings->usesEmbeddedDefault(), embedded);
    }

    void completeSettingsKeepEveryValue()
    {
        const auto result = DeploymentSettings::parse(kComplete, u"d.json"_qs);
        const auto &settings = std::get<DeploymentSettings>(result);
        // Filled by position, in the order of the keys in kComplete. All six are strings, so two
        // swapped values would still compile.
        const FirebaseOptions expected {u"key-1"_qs, u"1:2:web:3"_qs, u"42"_qs, u"demo-quillbox"_qs,
            u"demo-quillbox.example"_qs, u"demo-quillbox.bucket"_qs};
        QCOMPARE(settings.firebase, expected);
        QCOMPARE(settings.source, u"d.json"_qs);
    }

    void googleHostsDefaultToGooglesOwn()
    {
        const auto result = DeploymentSettings::parse(
            R"({"googleClientId": "id-1", "googleAuthHost": "127.0.0.1:9"})", u"d.json"_qs);
        const auto &google = std::get<DeploymentSettings>(result).google;
        QCOMPARE(google.clientId, u"id-1"_qs);
        QCOMPARE(google.authHost, u"127.0.0.1:9"_qs);
        // The one host left out of the JSON, so this is the default; authHost above keeps the
        // value it was given.
        QCOMPARE(google.apiHost, u"www.googleapis.com"_qs);
    }

    void loadPicksTheNamedFileThenTheConfigFolder()
    {
        QTemporaryDir dir;
        const QString configFile = QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
                                       .filePath(u"deployment.json"_qs);
        // Clears what an interrupted run may have left; if there is no file, remove() just returns
        // false.
        QFile::remove(configFile);

        // Nothing anywhere: the embedded default.
        qunsetenv("QUILLBOX_DEPLOYMENT");
        QVERIFY(std::get<DeploymentSettings>(DeploymentSettings::load()).usesEmbeddedDefault());

        // A file in the configuration folder is read when nothing is named.
        QVERIFY(QDir().mkpath(QFileInfo(configFile).path()));
        writeFile(configFile, kComplete);
        auto fromConfig = DeploymentSettings::load();
        QCOMPARE(std::get<DeploymentSettings>(fromConfig).source, configFile);

        // A named file wins, and must exist.
        const QString named = dir.filePath(u"named.json"_qs);
        // The complete file stays in the configuration folder from here on, so the checks below
        // show that the named file takes precedence.
        qputenv("QUILLBOX_DEPLOYMENT", named.toUtf8());
        const auto missing = DeploymentSettings::load();
        // A named file that is missing is an error, with no fallback to the configuration folder.
        QCOMPARE(std::get<DeploymentError>(missing).file, named);
        QCOMPARE(std::get<DeploymentError>(missing).message, u"no such file"_qs);
        writeFile(named, "{}");
        // Tells the two files apart: "{}" gives the embedded default, while the complete file
        // would have given false.
        QVERIFY(std::get<DeploymentSettings>(DeploymentSettings::load()).usesEmbeddedDefault());

        qunsetenv("QUILLBOX_DEPLOYMENT");
        QFile::remove(configFile);
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestDeploymentSettings)
#include "tst_deployment_settings.moc"
