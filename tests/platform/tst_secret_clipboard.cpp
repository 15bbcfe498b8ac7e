// SPDX-License-Identifier: GPL-3.0-or-later
// A copied password leaves the clipboard after the delay and when the app quits, but only while
// the clipboard still holds it. The countdown is driven by hand: tick() is the test's clock.

#include "platform/clipboard.h"
#include "support/test_main.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

class TestSecretClipboard : public QObject
{
    Q_OBJECT

    SecretClipboard m_guard;
    SecretClipboard &guard() { return m_guard; }
    static QString clipboardText() { return QGuiApplication::clipboard()->text(); }

    void tick(int seconds)
    {
        for (int i = 0; i < seconds; ++i)
            guard().tick();
    }

private Q_SLOTS:
    void init()
    {
        guard().setClearAfter(SecretClipboard::kDefaultClearAfter);
        QGuiApplication::clipboard()->clear();
    }

    void clearedAfterTheDelay()
    {
        QSignalSpy counted(&guard(), &SecretClipboard::secondsLeftChanged);
        guard().copySecret(u"hunter2"_qs);
        QCOMPARE(clipboardText(), u"hunter2"_qs);
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(u"x-kde-passwordManagerHint"_qs));
        QCOMPARE(guard().secondsLeft(), 30);
        tick(29);
        QCOMPARE(clipboardText(), u"hunter2"_qs);
        QCOMPARE(guard().secondsLeft(), 1);
        tick(1);
        QCOMPARE(clipboardText(), QString());
        QCOMPARE(guard().secondsLeft(), 0);
        QCOMPARE(counted.size(), 31); // one per second, for the countdown on the screen
    }

    void somethingCopiedSinceStays()
    {
        guard().copySecret(u"hunter2"_qs);
        tick(10);
        QGuiApplication::clipboard()->setText(u"a username"_qs); // copied meanwhile, not secret
        QTRY_COMPARE(guard().secondsLeft(), 0); // the countdown ends: nothing of ours to clear
        tick(20);
        QCOMPARE(clipboardText(), u"a username"_qs);
        guard().clearIfStillOurs(); // quitting: still not ours
        QCOMPARE(clipboardText(), u"a username"_qs);
    }

    void clearedOnQuit_evenWithTheTimerOff()
    {
        guard().setClearAfter(0);
        guard().copySecret(u"hunter2"_qs);
        QCOMPARE(guard().secondsLeft(), 0);
        tick(100);
        QCOMPARE(clipboardText(), u"hunter2"_qs);
        guard().clearIfStillOurs(); // what quitting calls
        QCOMPARE(clipboardText(), QString());
    }

    void aNewCopyStartsAgain()
    {
        guard().copySecret(u"first"_qs);
        tick(25);
        guard().copySecret(u"second"_qs);
        tick(25);
        QCOMPARE(clipboardText(), u"second"_qs);
        tick(5);
        QCOMPARE(clipboardText(), QString());
    }
};

QUILLBOX_TEST_MAIN(TestSecretClipboard)
#include "tst_secret_clipboard.moc"
