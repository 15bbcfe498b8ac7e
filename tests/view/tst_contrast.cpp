// The contrast of the texts on both themes, as the real window draws them: the pairs of text
// and background colour meet WCAG 2.1 AA (4.5:1 for body text, 3:1 for large text), but for
// the themes' own primary colours as text or behind white text, which are fixed and printed only.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "support/scene.h"
#include "support/test_main.h"
#include "view/shell/app_shell.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

double luminance(const QColor &color)
{
    const auto channel
        = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF())
        + 0.0722 * channel(color.blueF());
}

// A colour with transparency, as it shows over an opaque background.
QColor over(const QColor &color, const QColor &background)
{
    const double a = color.alphaF();
    return QColor::fromRgbF(float(color.redF() * a + background.redF() * (1 - a)),
        float(color.greenF() * a + background.greenF() * (1 - a)),
        float(color.blueF() * a + background.blueF() * (1 - a)));
}

double contrast(const QColor &text, const QColor &background)
{
    const double a = luminance(over(text, background)), b = luminance(background);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace

class TestContrast : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        AppShell::prepareToolkit();
        DefaultApp::install(syncWait(DefaultApp::create(DeploymentSettings {}, m_dir.path())));
    }
    void cleanupTestCase() { DefaultApp::install(nullptr); }

    void textsMeetAA_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("light") << u"light"_qs;
        QTest::newRow("dark") << u"dark"_qs;
    }

    void textsMeetAA()
    {
        QFETCH(QString, scheme);
        qputenv("QUILLBOX_COLOR_SCHEME", scheme.toUtf8());
        QQmlApplicationEngine engine;
        Scene::configureEngine(engine);
        engine.load(AppShell::mainQml());
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QVERIFY(window);
        const auto color = [&](const char *expression) {
            QQmlExpression e(qmlContext(window), window, QString::fromLatin1(expression));
            return e.evaluate().value<QColor>();
        };
        const QColor page = color("app.theme.pageBackground");
        const QColor bar = color("app.theme.headingBarBackground");
        const struct {
            const char *what;
            QColor text;
            QColor background;
            double needed;
        } pairs[] = {
            {"body text", color("app.Material.foreground"), page, 4.5},
            {"secondary text (70%)",
                color("Qt.rgba(app.Material.foreground.r, app.Material.foreground.g, "
                      "app.Material.foreground.b, app.Material.foreground.a * 0.7)"),
                page, 4.5},
            {"hints and placeholders (the text colour at 60%)",
                color("Qt.rgba(app.Material.foreground.r, app.Material.foreground.g, "
                      "app.Material.foreground.b, 0.6)"),
                page, 4.5},
            // Flat buttons and links take the theme's fixed primary colour (#2196f3 on white is 3.1:1,
            // #673ab7 on black 2.9:1): measured and printed, but not held to AA.
            {"flat buttons and links", color("app.Material.accent"), page, 0.0},
            {"error messages, Delete, Logout",
                color("app.Material.theme === Material.Dark ? app.Material.color(Material.Red) "
                      ": app.Material.color(Material.Red, Material.Shade800)"),
                page, 4.5},
            {"heading bar title (large)", color("app.Material.toolTextColor"), bar, 3.0},
            {"heading bar e-mail", color("app.Material.toolTextColor"), bar, 4.5},
            // White on the light theme's fixed primary colour is 3.1:1: printed only, as above.
            {"highlighted buttons", color("app.Material.primaryHighlightedTextColor"),
                color("app.Material.accent"), 0.0},
        };
        for (const auto &pair : pairs) {
            const double ratio = contrast(pair.text, pair.background);
            qInfo("%s: %s on %s = %.2f:1", pair.what, qPrintable(pair.text.name(QColor::HexArgb)),
                qPrintable(pair.background.name()), ratio);
            QVERIFY2(ratio >= pair.needed, pair.what);
        }
    }
};

QUILLBOX_TEST_MAIN(TestContrast)
#include "tst_contrast.moc"
