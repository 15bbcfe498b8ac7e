// SPDX-License-Identifier: GPL-3.0-or-later
// The vault screen of the real window on a large vault: how long the event loop is held during
// the load and during saves, the frame times while the list is scrolled from end to end, and
// the memory with the list shown. Run on a display (xvfb-run is fine) on an embedded data folder
// that quillbox-bench-vault wrote:
//   quillbox-bench-scene DATA_DIR
// prints one line of "name value" pairs (milliseconds and MB):
//   entries 100000 shown_ms 812 rss_mb 250 peak_mb 300 load_stall_ms 60 reload_stall_ms 12 ...
// (stalls: the median of repeats, and their worst as *_max_ms).

#include "app/default_app.h"
#include "platform/clipboard.h"
#include "providers/icons/icon_cache.h"
#include "support/bench_vault.h"
#include "view/home/home_state.h"
#include "view/home/password_form_state.h"
#include "view/shell/app_shell.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

Q_IMPORT_QML_PLUGIN(QuillboxPlugin)
Q_IMPORT_QML_PLUGIN(Quillbox_ThemePlugin)

namespace {

double statusMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(qstrlen(field))).trimmed().split(' ').first().toDouble()
                / 1024;
    return -1;
}

// The longest time the event loop went without turning, between start() and stop(): a precise
// timer of 1 ms notes every turn.
class StallWatch : public QObject
{
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (now - m_last > m_longest) {
                m_longest = now - m_last;
                clock_gettime(CLOCK_MONOTONIC, &m_longestEnded);
            }
            m_last = now;
        });
        m_clock.start();
    }
    void start()
    {
        m_longest = 0;
        m_last = m_clock.nsecsElapsed();
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        m_longest = std::max(m_longest, m_clock.nsecsElapsed() - m_last);
        if (!qEnvironmentVariableIsEmpty("QUILLBOX_BENCH_MARKS"))
            std::fprintf(stderr, "mark longest-stall %.1f ms, ended %ld.%09ld\n",
                static_cast<double>(m_longest) / 1e6, static_cast<long>(m_longestEnded.tv_sec),
                m_longestEnded.tv_nsec);
        return static_cast<double>(m_longest) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    timespec m_longestEnded {};
};

// Runs the event loop until `done` holds (checked at every turn), or fails after a minute.
void waitFor(const std::function<bool()> &done, const char *what)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 120000)
            qFatal("the window never got there: %s", what);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void waitForFrame(QQuickWindow *window)
{
    bool swapped = false;
    const QMetaObject::Connection connection
        = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&swapped] { swapped = true; });
    window->update();
    waitFor([&swapped] { return swapped; }, "a frame");
    QObject::disconnect(connection);
}

// With QUILLBOX_BENCH_MARKS set, the monotonic time of each phase on standard error, to line
// a profile (perf record -k CLOCK_MONOTONIC) up with it.
void mark(const char *what)
{
    if (qEnvironmentVariableIsEmpty("QUILLBOX_BENCH_MARKS"))
        return;
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "mark %s %ld.%09ld\n", what, static_cast<long>(now.tv_sec), now.tv_nsec);
}

struct FrameTimes {
    double p50 = 0, p99 = 0, max = 0;
    int over = 0; // frames longer than one of 60 Hz
    int frames = 0;
};

// Moves the list by one step per frame (to the positions `at` gives), and measures each frame:
// from the move to the frame being on the display.
FrameTimes scroll(QQuickWindow *window, QQuickItem *list, int frames, const std::function<double(int)> &at)
{
    std::vector<double> times;
    QElapsedTimer clock;
    int frame = 0;
    const QMetaObject::Connection connection
        = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
              if (frame > 0)
                  times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
              if (frame == frames)
                  return;
              ++frame;
              clock.start();
              list->setProperty("contentY", at(frame));
              window->update();
          });
    window->update();
    waitFor([&] { return static_cast<int>(times.size()) >= frames; }, "the end of the list");
    QObject::disconnect(connection);
    std::sort(times.begin(), times.end());
    FrameTimes result;
    result.frames = static_cast<int>(times.size());
    result.p50 = times[times.size() / 2];
    result.p99 = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    result.max = times.back();
    result.over = static_cast<int>(
        std::count_if(times.begin(), times.end(), [](double t) { return t > 1000.0 / 60; }));
    return result;
}

// Saves the form as the user would (its Save button's call) and waits until the vault has it.
double timedSave(QQuickWindow *window, HomeState *home, PasswordFormState *form, StallWatch &watch)
{
    waitForFrame(window);
    watch.start();
    mark("save");
    QMetaObject::invokeMethod(form, "endButton");
    waitFor([home] { return !home->isSaving(); }, "the end of a save");
    waitForFrame(window);
    mark("saved");
    return watch.stop();
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    AppShell::prepareToolkit();
    if (argc < 2) {
        std::fprintf(stderr, "usage: quillbox-bench-scene DATA_DIR\n");
        return 2;
    }
    BenchVault::openEmbedded(QString::fromLocal8Bit(argv[1]));
    DefaultApp &vaultApp = *DefaultApp::current();

    QQmlApplicationEngine engine;
    SecretClipboard clipboard;
    AppShell::configureEngine(engine,
        {vaultApp.authService(), vaultApp.db(), vaultApp.knownVaults(), vaultApp.auth(), clipboard,
            vaultApp.settings().google,
            std::make_shared<const IconCache>(
                IconCache::Options {QDir(vaultApp.dataDir()).filePath(QStringLiteral("cache/icons"))})});
    StallWatch watch;
    QElapsedTimer sinceStart;
    sinceStart.start();
    engine.load(AppShell::mainQml());
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        qFatal("the window did not load");
    window->resize(1280, 800);

    // The load: the event loop's longest stall from the vault screen in place (its spinner) to
    // the list on the display. The first time, that includes the screen's first frame, which
    // the renderer draws (with a software OpenGL, for long) while the event loop waits for it.
    HomeState *home = nullptr;
    const auto load = [&](HomeState *previous) {
        waitFor(
            [&] {
                home = window->findChild<HomeState *>();
                return home != nullptr && home != previous;
            },
            "the vault screen");
        watch.start();
        mark("load");
        waitFor([&] { return !home->isLoading(); }, "the loaded list");
        waitForFrame(window);
        mark("loaded");
        return watch.stop();
    };
    // The list of the vault screen shown, once the one it replaced has gone.
    const auto shownList = [&] {
        QQuickItem *list = nullptr;
        waitFor(
            [&] {
                const QList<QQuickItem *> lists
                    = window->findChildren<QQuickItem *>(QStringLiteral("passwordList"));
                list = lists.size() == 1 ? lists.first() : nullptr;
                return list != nullptr;
            },
            "one list");
        return list;
    };
    const double loadStall = load(nullptr);
    const qint64 shown = sinceStart.elapsed();
    const int entries = shownList()->property("count").toInt();

    // Settled: what the list costs to keep, as the system sees it.
    QElapsedTimer settle;
    settle.start();
    waitFor([&settle] { return settle.elapsed() > 1500; }, "a settled window");
    const double rssMb = statusMb("VmRSS:");
    if (entries == 0) { // the empty vault: what the memory figures start from
        std::printf("entries 0 shown_ms %lld rss_mb %.1f peak_mb %.1f load_stall_ms %.1f\n",
            static_cast<long long>(shown), rssMb, statusMb("VmHWM:"), loadStall);
        return 0;
    }

    // The vault screen opened again (as after an unlock), three times: the same load, drawn
    // with what the renderer already has.
    auto *navigator = window->findChild<QQuickItem *>(QStringLiteral("navigator"));
    std::vector<double> reloadStalls;
    for (int i = 0; i < 3; ++i) {
        QMetaObject::invokeMethod(
            navigator, "go", Q_ARG(QVariant, QStringLiteral("/home")), Q_ARG(QVariant, 0));
        reloadStalls.push_back(load(home));
    }
    QQuickItem *list = shownList();
    settle.start();
    waitFor([&settle] { return settle.elapsed() > 500; }, "a settled window");

    // A fling's pace (about 10,000 px/s) for 300 frames, then from the top to the end of the
    // list in 600 jumps (a scroll bar dragged: every frame a new page of rows).
    const double height = list->property("height").toDouble();
    const double end = std::max(0.0, list->property("contentHeight").toDouble() - height);
    const FrameTimes fling = scroll(window, list, 300, [&](int f) { return std::min(end, f * 170.0); });
    const FrameTimes jump = scroll(window, list, 600, [&](int f) { return end * f / 600; });
    list->setProperty("contentY", 0);

    // Five new entries, then five edits of the first: the event loop's longest stall from the
    // call to the saved list on the display.
    auto *form = window->findChild<PasswordFormState *>();
    std::vector<double> addStalls, editStalls;
    for (int i = 0; i < 5; ++i) {
        form->openNew();
        form->setProperty("site", QStringLiteral("bench-save-%1.invalid").arg(i));
        form->setProperty("username", QStringLiteral("bench"));
        form->setProperty("password", QStringLiteral("bench save password"));
        addStalls.push_back(timedSave(window, home, form, watch));
    }
    for (int i = 0; i < 5; ++i) {
        if (!home->openEntry(0, form))
            qFatal("the first entry did not open");
        form->endButton(); // into edit mode
        form->setProperty("note", QStringLiteral("edited by the benchmark, %1").arg(i));
        editStalls.push_back(timedSave(window, home, form, watch));
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const auto worst
        = [](const std::vector<double> &values) { return *std::max_element(values.begin(), values.end()); };

    std::printf(
        "entries %d shown_ms %lld rss_mb %.1f peak_mb %.1f load_stall_ms %.1f reload_stall_ms %.1f "
        "reload_stall_max_ms %.1f add_stall_ms %.1f add_stall_max_ms %.1f edit_stall_ms %.1f "
        "edit_stall_max_ms %.1f fling_p50_ms %.2f fling_p99_ms %.2f fling_max_ms %.2f fling_over %d "
        "fling_frames %d jump_p50_ms %.2f jump_p99_ms %.2f jump_max_ms %.2f jump_over %d jump_frames %d\n",
        entries, static_cast<long long>(shown), rssMb, statusMb("VmHWM:"), loadStall, median(reloadStalls),
        worst(reloadStalls), median(addStalls), worst(addStalls), median(editStalls), worst(editStalls),
        fling.p50, fling.p99, fling.max, fling.over, fling.frames, jump.p50, jump.p99, jump.max, jump.over,
        jump.frames);
    return 0;
}
