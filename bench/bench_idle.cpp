// What the app costs while nobody looks at it: the real pages on a navigator like the app's root,
// rendered with the software renderer in an 800 x 600 window, with no telemetry feed.
//
//   bench_idle --mode MODE SECONDS   one mode in this process: after a warm-up of 3 s, process CPU
//                                    (getrusage), frames drawn (frameSwapped) and the animations
//                                    and timers that run, over SECONDS
//   bench_idle --compare SECONDS     every mode, each in a child process of its own, as a table
//   bench_idle                       the same as --compare 20
//
// With GRIDHAWK_BENCH_GRAB_DIR set, a mode also saves the window at the end of the warm-up and
// 1.5 s later (<mode>_0.png, <mode>_1.png), to look at what it drew. With GRIDHAWK_BENCH_QML_DIR
// set, a page's QML file found under that folder (same path as under qrc:/qml/) is loaded from
// there instead: an older version of a page measured by the same build.
//
// Modes:
//   dashboard   the dashboard alone (a signed-in driver on the local cloud back end)
//   telemetry   the telemetry page alone, no feed (no script, a port the system chooses)
//   covered     the dashboard with the telemetry page pushed over it
//   minimised   the same, with the window minimised (hidden where the platform cannot minimise)

#include "app/globals.h"
#include "app/qml_registration.h"
#include "bench/bench_process.h"
#include "app/shell/navigator.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/core/app_config.h"
#include "platform/core/console.h"
#include "platform/settings/settings_store.h"
#include "tests/support/cloud_fixture.h"
#include "tests/support/isolated_telemetry_config.h"
#include "tests/support/navigator_root_qml.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>


#include <cstdio>
#include <memory>

using namespace gridhawk;
using gridhawk::bench::cpuSeconds;
using gridhawk::bench::residentMiB;

namespace {

constexpr int kWarmUpMs = 3000;
const QStringList kModes{QStringLiteral("dashboard"), QStringLiteral("telemetry"), QStringLiteral("covered"),
                         QStringLiteral("minimised")};

// Every object of the window's item tree, with the non-visual objects each item holds (animations,
// timers, popups and what those hold).
QList<QObject*> objectsOf(QQuickWindow& window)
{
    QList<QObject*> all;
    QList<QQuickItem*> pending{window.contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeFirst();
        all << item;
        for (QObject* child : item->children())
            if (!qobject_cast<QQuickItem*>(child)) {
                all << child;
                all << child->findChildren<QObject*>();
            }
        pending << item->childItems();
    }
    return all;
}

struct Running {
    int animations = 0;
    int timers = 0;
    int images = 0;
    QStringList names;  // what runs, by type and the nearest named object holding it
};

QString describe(QObject* o)
{
    QObject* holder = o;
    while (holder && holder->objectName().isEmpty())
        holder = holder->parent();
    return QStringLiteral("%1 in %2").arg(QString::fromLatin1(o->metaObject()->className()),
                                          holder ? holder->objectName() : QStringLiteral("?"));
}

// Top-level animations (a group counts once), QML timers and stepped clocks, playing animated
// images.
Running runningIn(QQuickWindow& window)
{
    Running r;
    for (QObject* o : objectsOf(window)) {
        if (o->inherits("QQuickAbstractAnimation")) {
            if ((!o->parent() || !o->parent()->inherits("QQuickAnimationGroup")) && o->property("running").toBool() &&
                !o->property("paused").toBool()) {
                ++r.animations;
                r.names << describe(o);
            }
        } else if ((o->inherits("QQmlTimer") || o->inherits("gridhawk::SteppedClock")) && o->property("running").toBool()) {
            ++r.timers;
            r.names << describe(o);
        } else if (o->inherits("QQuickAnimatedImage") && o->property("playing").toBool() &&
                   !o->property("paused").toBool() && o->property("frameCount").toInt() > 1) {
            ++r.images;
            r.names << describe(o);
        }
    }
    return r;
}

void silentConsole(const QString&) {}

class QmlFromFolder : public QQmlAbstractUrlInterceptor {
public:
    explicit QmlFromFolder(const QString& folder) : m_folder(folder) {}
    QUrl intercept(const QUrl& url, DataType type) override
    {
        if (type != QmlFile || url.scheme() != QStringLiteral("qrc") || !url.path().startsWith(QStringLiteral("/qml/")))
            return url;
        const QString file = m_folder + url.path().mid(4);
        return QFileInfo::exists(file) ? QUrl::fromLocalFile(file) : url;
    }

private:
    QString m_folder;
};

int runMode(const QString& mode, int seconds)
{
    setConsoleSink(&silentConsole);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    FileSettingsStore store(dir.filePath(QStringLiteral("settings.json")));
    setSettingsStore(&store);
    AppConfig config;
    config.set(QStringLiteral("dashboard.partnerLine"), QStringLiteral("Proud partners: Apex Rigs & Slipstream Sim"));
    config.set(QStringLiteral("dashboard.testimonial"),
               QStringLiteral("“The overlays are clean and my frame rate did not move.” — a league driver"));
    config.set(QStringLiteral("dashboard.footer"), QStringLiteral("Gridhawk is an independent companion app."));
    setAppConfig(&config);
    registerAllQmlTypes();
    testing::CloudFixture cloud;
    cloud.signUp(QStringLiteral("idle.driver@example.com"));

    std::unique_ptr<QmlFromFolder> qmlFromFolder;
    QQmlEngine engine;
    if (qEnvironmentVariableIsSet("GRIDHAWK_BENCH_QML_DIR")) {
        qmlFromFolder = std::make_unique<QmlFromFolder>(qEnvironmentVariable("GRIDHAWK_BENCH_QML_DIR"));
        engine.addUrlInterceptor(qmlFromFolder.get());
    }
    QQuickWindow window;
    window.resize(800, 600);
    QQmlComponent rootComponent(&engine);
    rootComponent.setData(testing::kNavigatorRootQml, QUrl(QStringLiteral("qrc:/bench/IdleRoot.qml")));
    std::unique_ptr<QObject> rootObject(rootComponent.create());
    auto* root = qobject_cast<QQuickItem*>(rootObject.get());
    if (!root) {
        std::fprintf(stderr, "root failed: %s\n", qPrintable(rootComponent.errorString()));
        return 1;
    }
    root->setParentItem(window.contentItem());
    root->setSize(QSizeF(800, 600));
    window.show();

    auto* telemetryState = new TelemetryPageState(testing::isolatedTelemetryConfig(), &window);
    const QVariantMap telemetryProperties{{QStringLiteral("pageState"), QVariant::fromValue<QObject*>(telemetryState)}};
    if (mode != QStringLiteral("telemetry"))
        Navigator::instance().push(QUrl(QStringLiteral("qrc:/qml/shell/DashboardPage.qml")));
    if (mode != QStringLiteral("dashboard")) {
        // Pushed once the dashboard has settled, as a user's tap would.
        QTimer::singleShot(mode == QStringLiteral("telemetry") ? 0 : 1000, &window, [&] {
            Navigator::instance().push(QUrl(QStringLiteral("qrc:/qml/telemetry/TelemetryPage.qml")), telemetryProperties);
        });
    }
    if (mode == QStringLiteral("minimised")) {
        QTimer::singleShot(2000, &window, [&] {
            window.showMinimized();
            if (window.visibility() != QWindow::Minimized)
                window.hide();
        });
    }

    int frames = 0;
    QObject::connect(&window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    double cpuStart = 0;
    int framesStart = 0;
    const QString grabDir = qEnvironmentVariable("GRIDHAWK_BENCH_GRAB_DIR");
    QTimer::singleShot(kWarmUpMs, &window, [&] {
        if (!grabDir.isEmpty()) {
            window.grabWindow().save(QDir(grabDir).filePath(mode + QStringLiteral("_0.png")));
            QTimer::singleShot(1500, &window, [&] {
                window.grabWindow().save(QDir(grabDir).filePath(mode + QStringLiteral("_1.png")));
            });
        }
        cpuStart = cpuSeconds();
        framesStart = frames;
    });
    double cpu = 0;
    int drawn = 0;
    Running running;
    const char* visibility = "";
    QTimer::singleShot(kWarmUpMs + seconds * 1000, &window, [&] {
        cpu = cpuSeconds() - cpuStart;
        drawn = frames - framesStart;
        running = runningIn(window);
        visibility = window.visibility() == QWindow::Minimized ? "minimised" : window.isVisible() ? "shown" : "hidden";
        QCoreApplication::quit();
    });
    QCoreApplication::exec();

    std::printf("%s: %d s, cpu %.2f s (%.2f %% of a core), %d frames (%.2f/s), running: %d animations, %d timers, "
                "%d animated images; navigator depth %d, window %s\n",
                qPrintable(mode), seconds, cpu, 100 * cpu / seconds, drawn, drawn / double(seconds), running.animations,
                running.timers, running.images, Navigator::instance().depth(), visibility);
    for (const QString& name : std::as_const(running.names))
        std::printf("  running: %s\n", qPrintable(name));
    std::printf("summary: %s %.2f %.2f %d %d %d\n", qPrintable(mode), 100 * cpu / seconds, drawn / double(seconds),
                running.animations, running.timers, running.images);
    std::fflush(stdout);

    rootObject.reset();
    Navigator::instance().attach(nullptr);
    setAppConfig(nullptr);
    setSettingsStore(nullptr);
    return 0;
}

int compare(int seconds)
{
    std::printf("mode         cpu%%  frames/s  animations  timers  animated-images   (%d s each, software renderer, "
                "800 x 600)\n",
                seconds);
    std::fflush(stdout);
    for (const QString& mode : kModes) {
        int exitCode = 0;
        const QList<QByteArray> f =
            bench::childSummary({QStringLiteral("--mode"), mode, QString::number(seconds)}, &exitCode);
        if (f.size() < 6) {
            std::printf("%-10s no summary (exit %d)\n", qPrintable(mode), exitCode);
            continue;
        }
        std::printf("%-10s %6s %9s %11s %7s %16s\n", f[0].constData(), f[1].constData(), f[2].constData(),
                    f[3].constData(), f[4].constData(), f[5].constData());
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::useSoftwareRendererOffscreen();
    QGuiApplication app(argc, argv);
    if (argc >= 4 && QByteArray(argv[1]) == "--mode" && kModes.contains(QString::fromLatin1(argv[2])))
        return runMode(QString::fromLatin1(argv[2]), std::atoi(argv[3]));
    if (argc >= 3 && QByteArray(argv[1]) == "--compare")
        return compare(std::atoi(argv[2]));
    if (argc == 1)
        return compare(20);
    std::fprintf(stderr, "usage: %s [--compare SECONDS | --mode dashboard|telemetry|covered|minimised SECONDS]\n", argv[0]);
    return 2;
}
