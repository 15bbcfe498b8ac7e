// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/test_main.h"
#include "theme/app_theme.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

// Checks the two themes' colours, and how the current theme is chosen from the system's appearance
// or an environment variable. The colour rows compare fixed values with properties of the light
// and dark ThemeData objects. The live test replaces the appearance reader with its own and sends
// the application the events that a platform would, so its result does not depend on the desktop
// it runs on.
class TestAppTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void colours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QRgb>("expected");

        // Names each row after its theme and setting, such as "dark primary". The expected colours
        // are 0xAARRGGBB, so 0xFF2196F3 is opaque with red 21, green 96 and blue F3.
        const auto row = [](bool dark, const char *setting, QRgb expected) {
            QTest::addRow("%s %s", dark ? "dark" : "light", setting)
                << dark << QString::fromLatin1(setting) << expected;
        };
        row(false, "primary", 0xFF2196F3);
        row(false, "pageBackground", 0xFFFFFFFF);
        row(false, "headingBarBackground", 0xFF2196F3);
        row(false, "titleMediumColor", 0xFF000000);
        row(false, "bottomNavSelectedItem", 0xFF212121);
        row(false, "bottomNavUnselectedItem", 0xFF757575);
        row(true, "primary", 0xFF673AB7);
        row(true, "pageBackground", 0xFF000000);
        row(true, "headingBarBackground", 0xFF673AB7);
        row(true, "titleMediumColor", 0xFFFFFFFF);
        row(true, "bottomNavSelectedItem", 0xFFEEEEEE);
        row(true, "bottomNavUnselectedItem", 0xFF757575);
    }

    void colours()
    {
        QFETCH(bool, dark);
        QFETCH(QString, setting);
        QFETCH(QRgb, expected);

        const ThemeData &theme = dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
        QCOMPARE(theme.isDark(), dark);
        // The setting is looked up by name at run time, so the text in a row has to match the
        // property's spelling exactly; the compiler does not check it.
        const QColor actual = theme.property(setting.toLatin1().constData()).value<QColor>();
        QCOMPARE(actual.rgba(), expected);
    }

    // Compares addresses, not colours. The pointer comparisons with current() below rely on each
    // call giving the same object.
    void themesAreBuiltOnce() { QCOMPARE(&AppTheme::lightTheme(), &AppTheme::lightTheme()); }

    // The system's appearance is re-read whenever the platform announces a theme or palette
    // change, and the current theme follows it.
    void followsTheSystemWhileRunning()
    {
        auto system = SystemColorScheme::Scheme::Light;
        AppTheme appTheme;
        // The reader captures the variable by reference, so assigning to it changes what the next
        // read returns, while the theme learns of it through an event.
        appTheme.systemScheme().setReader([&system] { return system; });
        QCOMPARE(appTheme.current(), &AppTheme::lightTheme());

        QSignalSpy changed(&appTheme, &AppTheme::currentChanged);
        system = SystemColorScheme::Scheme::Dark;
        QEvent themeChange(QEvent::ThemeChange);
        // sendEvent delivers before it returns, so the signal count can be checked at once without
        // waiting.
        QCoreApplication::sendEvent(qApp, &themeChange);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(appTheme.current(), &AppTheme::darkTheme());

        // Any other change of palette that leaves the setting alone changes nothing.
        QEvent paletteChange(QEvent::ApplicationPaletteChange);
        QCoreApplication::sendEvent(qApp, &paletteChange);
        QCOMPARE(changed.size(), 1);

        // The same palette event that left the count at 1 now raises it to 2, because this time
        // the reader's answer differs from the current scheme.
        system = SystemColorScheme::Scheme::Light;
        QCoreApplication::sendEvent(qApp, &paletteChange);
        QCOMPARE(changed.size(), 2);
        QVERIFY(!appTheme.isSystemDark());
    }

    void environmentForcesAScheme_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<SystemColorScheme::Scheme>("expected");
        QTest::newRow("dark") << QByteArray("dark") << SystemColorScheme::Scheme::Dark;
        // The spaces and the capital are deliberate: the value has to be recognised after trimming
        // and without regard to case.
        QTest::newRow("light, any case") << QByteArray(" Light ") << SystemColorScheme::Scheme::Light;
    }

    void environmentForcesAScheme()
    {
        QFETCH(QByteArray, value);
        QFETCH(SystemColorScheme::Scheme, expected);
        qputenv("QUILLBOX_COLOR_SCHEME", value);
        QCOMPARE(SystemColorScheme::readSystem(), expected);
        // The variable belongs to the whole process, so it is removed before another row or test
        // reads the scheme.
        qunsetenv("QUILLBOX_COLOR_SCHEME");
    }
};

QUILLBOX_TEST_MAIN(TestAppTheme)
#include "tst_app_theme.moc"
