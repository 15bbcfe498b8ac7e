// SPDX-License-Identifier: GPL-3.0-or-later
// A child process for the crash-safety test: writes entries and profile changes through the
// services as fast as it can, and reports each write on standard output only once the store has
// acknowledged it, so that the parent, which kills it at a random moment, knows what must have
// survived.
// Usage: crash_writer DATA_DIR setup         (signs the fixture user up)
//        crash_writer DATA_DIR RUN            (writes until killed)

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "records/password_model.h"
#include "services/db_service.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quillbox.*=false"));
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    DefaultApp::install(syncWait(DefaultApp::create(DeploymentSettings {}, args[1])));
    AuthClient &auth = DefaultApp::current()->auth();
    if (args[2] == QLatin1StringView("setup")) {
        const QString uid = syncWait(auth.createUserWithEmailAndPassword(QStringLiteral("crash@example.com"),
                                         QStringLiteral("crash test account")))
                                .value()
                                .uid;
        return syncWait(DefaultApp::current()->db().saveUserData(
                   uid, QStringLiteral("crash"), QStringLiteral("crash@example.com")))
            ? 0
            : 1;
    }
    const QString uid = auth.currentUser().value().uid;
    const QString run = args[2];
    for (int i = 0;; ++i) {
        if (i % 5 == 4) {
            const qint64 length = 8 + (i % 90);
            say(QStringLiteral("try len %1").arg(length));
            if (syncWait(DefaultApp::current()->db().updatePswLen(uid, length)))
                say(QStringLiteral("ack len %1").arg(length));
            continue;
        }
        const QString id = QStringLiteral("e-%1-%2").arg(run).arg(i);
        // Notes of up to a few pages, so that writes span pages of the file.
        const QString note = QString(i * 37 % 6000, QChar(u'a' + i % 26));
        const PasswordModel entry {.id = id,
            .uid = uid,
            .site = QStringLiteral("site-%1.example").arg(i),
            .username = QStringLiteral("user"),
            .password = QStringLiteral("secret-%1").arg(id),
            .note = note};
        if (syncWait(DefaultApp::current()->db().savePassword(entry)))
            say(QStringLiteral("ack entry %1").arg(id));
    }
}
