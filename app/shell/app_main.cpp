/*
 * Sets the locale and theme, then starts the start-up sequence as a coroutine that reports its
 * failures to the console and the log. The window and engine are captured as QPointers, so the
 * closures handed to the sequence check that both still exist. Two shared flags let the coroutine
 * tell whether runApp has returned: a failure before that makes runApp return false, and one after
 * it hides the window and queues exit code 1.
 */
#include "app/shell/app_main.h"

#include "app/shell/app_theme.h"
#include "app/shell/double_click_guard.h"
#include "app/shell/gridhawk_logger.h"
#include "app/shell/startup_sequence.h"
#include "platform/core/console.h"
#include "platform/window/next_frame.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace gridhawk {

namespace {

void reportStartupFailure(const QString& message)
{
    printLine(message);
    GridhawkLogger::log(message);
}

// Start-up ended after runApp returned: the window must not stay open without the app in it.
void endWithoutWindow(QPointer<QQuickWindow> window)
{
    if (window)
        window->hide();
    // Queued, so the exit runs later from the event loop and not inside the failing coroutine's
    // frame.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

}  // namespace

QQuickItem* startScreenTree(QQmlEngine& engine, QQuickWindow& window)
{
    QQmlComponent component(&engine, QUrl(QString::fromLatin1(kRootScreenUrl)));
    QObject* root = component.create();
    auto* item = qobject_cast<QQuickItem*>(root);
    if (!item) {
        // A created object that is not a QQuickItem is deleted here, since nothing else owns it.
        delete root;
        throw StartupError(QStringLiteral("❌ Cannot build the app's root screen: %1").arg(component.errorString()));
    }
    // The window becomes the QObject parent, so the tree is deleted with the window; setParentItem
    // places it in the window's content item so that it is shown.
    item->setParent(&window);
    item->setParentItem(window.contentItem());
    DoubleClickGuard::install(window);
    return item;
}

bool runApp(EngineContext& context)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The style and its fonts are chosen before any control exists.
    applyAppTheme(*context.engine);

    QPointer<QQmlEngine> engine = context.engine;
    QPointer<QQuickWindow> window = context.window;
    StartupDependencies deps = StartupDependencies::fromRegistry();
    deps.owner = context.window;
    deps.startScreenTree = [engine, window] {
        if (!engine || !window)
            throw StartupError(QStringLiteral("❌ The engine or the main window is gone"));
        startScreenTree(*engine, *window);
    };
    deps.afterFirstFrame = [window](std::function<void()> action) {
        if (window)
            runAfterNextFrame(*window, std::move(action));
    };

    // The sequence runs on the event loop; `returned` tells a failure before runApp returns
    // (the host then ends on its own) from one after it.
    auto returned = std::make_shared<bool>(false);
    auto failedEarly = std::make_shared<bool>(false);
    // The coroutine starts at once and runs until its first suspension, so a failure thrown before
    // that point is caught inside and sets failedEarly in time for the return below.
    [](StartupDependencies d, std::shared_ptr<bool> returned, std::shared_ptr<bool> failedEarly,
       QPointer<QQuickWindow> window) -> QCoro::Task<> {
        try {
            co_await runStartupSequence(std::move(d));
        } catch (const StartupError& error) {
            reportStartupFailure(error.text());
            if (*returned)
                endWithoutWindow(window);
            else
                *failedEarly = true;
        } catch (const std::exception& error) {
            reportStartupFailure(QStringLiteral("❌ Start-up failed: %1").arg(QString::fromUtf8(error.what())));
            if (*returned)
                endWithoutWindow(window);
            else
                *failedEarly = true;
        }
    }(std::move(deps), returned, failedEarly, window);
    *returned = true;
    return !*failedEarly;
}

}  // namespace gridhawk
