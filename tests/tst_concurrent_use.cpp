// SPDX-License-Identifier: GPL-3.0-or-later
// Several processes on one data folder at once: the vault state of the app writing while
// quillbox-cli processes write beside it (no write lost, no "database is locked" reaching
// anyone), and two app instances (the second cannot have the sign-in port, and nothing else
// breaks).

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "providers/vault/password_provider.h"
#include "support/any_port_settings.h"
#include "support/test_main.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

QProcessEnvironment environmentFor(const QString &dataDir, const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    env.insert(u"QUILLBOX_DATA_DIR"_qs, dataDir);
    env.insert(u"XDG_CONFIG_HOME"_qs, home + u"/config"_qs);
    AnyPortSettings::write(home + u"/config"_qs);
    env.insert(u"XDG_RUNTIME_DIR"_qs, home);
    env.remove(u"QUILLBOX_DEPLOYMENT"_qs);
    env.insert(u"QT_LOGGING_RULES"_qs, u"quillbox.dev=true"_qs);
    return env;
}

} // namespace

class TestConcurrentUse : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    QString data() const { return m_home.filePath(u"data"_qs); }

private Q_SLOTS:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(u"quillbox.dev.info=false"_qs);
        DefaultApp::install(syncWait(DefaultApp::create(DeploymentSettings {}, data())));
        syncWait(DefaultApp::current()->auth().createUserWithEmailAndPassword(
                     u"ada@example.com"_qs, u"correct horse"_qs))
            .value();
    }

    void cleanupTestCase() { DefaultApp::install(nullptr); }

    // The app's vault state adds entries while four command-line processes at a time add theirs.
    void appAndCommandLineWriteTogether()
    {
        PasswordProvider vault(DefaultApp::current()->db(), DefaultApp::current()->auth());
        syncWait(vault.waitUntilLoaded());
        std::vector<std::unique_ptr<QProcess>> tools;
        QStringList toolErrors;
        int toolAdds = 0;
        const auto startTool = [&](int i) {
            auto tool = std::make_unique<QProcess>();
            tool->setProcessEnvironment(environmentFor(data(), m_home.path()));
            tool->start(QStringLiteral(QUILLBOX_CLI),
                {u"add"_qs, u"--site"_qs, u"localhost:1"_qs, u"--username"_qs, u"cli-%1"_qs.arg(i)});
            tool->write("from the command line\n");
            tool->closeWriteChannel();
            tools.push_back(std::move(tool));
        };
        int appAdds = 0;
        for (int round = 0; round < 10; ++round) {
            for (int i = 0; i < 4; ++i)
                startTool(round * 4 + i);
            for (int i = 0; i < 5; ++i) {
                QVERIFY(syncWait(vault.add_password({.site = u"localhost:1"_qs,
                    .username = u"app-%1-%2"_qs.arg(round).arg(i),
                    .password = u"pw"_qs})));
                ++appAdds;
            }
            for (auto &tool : tools) {
                if (tool->state() != QProcess::NotRunning) // it may have ended already
                    QVERIFY(tool->waitForFinished(60000));
                QCOMPARE(tool->exitStatus(), QProcess::NormalExit);
                if (tool->exitCode() == 0)
                    ++toolAdds;
                else
                    toolErrors << QString::fromUtf8(tool->readAllStandardError());
            }
            tools.clear();
        }
        QVERIFY2(toolErrors.isEmpty(), qPrintable(toolErrors.join(u'\n')));
        QCOMPARE(toolAdds, 40);

        PasswordProvider reloaded(DefaultApp::current()->db(), DefaultApp::current()->auth());
        syncWait(reloaded.waitUntilLoaded());
        QCOMPARE(reloaded.passwords().size(), appAdds + toolAdds);
        qInfo("%d entries from the app and %d from quillbox-cli, written at once, all stored", appAdds,
            toolAdds);
    }

    // A second instance cannot have the sign-in port: it says so in the developer log and runs
    // on; the first keeps answering on it.
    void twoAppInstances()
    {
        const auto start = [&](QProcess &app) {
            app.setProcessEnvironment(environmentFor(data(), m_home.path()));
            app.start(QStringLiteral(QUILLBOX_BIN), {});
            return app.waitForStarted();
        };
        // Signed out, so that both show the login screen and want the port.
        syncWait(DefaultApp::current()->auth().signOut()).value();
        QProcess first, second;
        QVERIFY(start(first));
        QByteArray firstOut;
        const QRegularExpression listening(u"Local server listening on http://127\\.0\\.0\\.1:(\\d+)"_qs);
        QRegularExpressionMatch match;
        QTRY_VERIFY_WITH_TIMEOUT(
            (match = listening.match(QString::fromUtf8(firstOut += first.readAllStandardOutput())))
                .hasMatch(),
            20000);
        // The second is set up for the port the first took.
        const auto port = quint16(match.captured(1).toUInt());
        second.setProcessEnvironment(environmentFor(data(), m_home.path()));
        QVERIFY(AnyPortSettings::write(m_home.filePath(u"config"_qs), port));
        second.start(QStringLiteral(QUILLBOX_BIN), {});
        QVERIFY(second.waitForStarted());
        QByteArray secondLog;
        QTRY_VERIFY2_WITH_TIMEOUT(
            (secondLog += second.readAllStandardError()).contains("quillbox.dev: error: "),
            secondLog.constData(), 20000);
        QVERIFY(!second.waitForFinished(1500)); // still running
        QCOMPARE(second.state(), QProcess::Running);
        QCOMPARE(first.state(), QProcess::Running);

        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(client.waitForConnected(2000));
        client.write("GET /quillbox/signin-result HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        QByteArray answer;
        QTRY_VERIFY_WITH_TIMEOUT((answer += client.readAll()).startsWith("HTTP/1.1 200"), 5000);
        for (QProcess *app : {&first, &second}) {
            app->terminate();
            if (!app->waitForFinished(5000)) {
                app->kill();
                app->waitForFinished();
            }
        }
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestConcurrentUse)
#include "tst_concurrent_use.moc"
