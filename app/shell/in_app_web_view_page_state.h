#pragma once

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlparserstatus.h>

#include <memory>

namespace gridhawk {

class WebConsoleLog;
class WindowManager;

// The state of `InAppWebViewPage`: one web address in the embedded browser, with the main window
// in full screen while the page is open and back to maximised or normal after it closes. Every
// step is logged.
class GRIDHAWK_APP_EXPORT InAppWebViewPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString tradingPaintsLink READ tradingPaintsLink WRITE setTradingPaintsLink NOTIFY tradingPaintsLinkChanged)
    Q_PROPERTY(double loadProgress READ loadProgress NOTIFY loadProgressChanged)
    Q_PROPERTY(bool wasMaximized READ wasMaximized NOTIFY wasMaximizedChanged)
public:
    explicit InAppWebViewPageState(QObject* parent = nullptr);
    ~InAppWebViewPageState() override;

    QString tradingPaintsLink() const { return m_link; }
    void setTradingPaintsLink(const QString& link);
    double loadProgress() const { return m_loadProgress; }
    bool wasMaximized() const;

    // The page's start and end. The full-screen changes they start are not awaited; the leave
    // always runs after the enter has finished, so a page closed early never leaves the window
    // in full screen.
    Q_INVOKABLE void pageStarted();
    Q_INVOKABLE void pageClosed();
    QCoro::Task<> enterFullscreen();
    QCoro::Task<> exitFullscreen();

    // Browser events, forwarded by the page.
    Q_INVOKABLE void webViewCreated();
    Q_INVOKABLE void progressChanged(int percent);
    Q_INVOKABLE void loadStarted(const QUrl& address);
    Q_INVOKABLE void loadFinished(const QUrl& address);
    Q_INVOKABLE void loadFailed(const QUrl& address, int code, const QString& message);
    Q_INVOKABLE void consoleMessage(const QString& message);
    Q_INVOKABLE void closedByUser();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void tradingPaintsLinkChanged();
    void loadProgressChanged();
    void wasMaximizedChanged();

private:
    struct FullscreenSession;
    void logRedraw();

    QString m_link;
    double m_loadProgress = 0.0;
    bool m_started = false;
    bool m_closed = false;
    // Outlives the page: the leave steps run after the page is gone.
    std::shared_ptr<FullscreenSession> m_session;
    // What the page writes to its console, where it goes (its addresses), and how its loads
    // progress: each bounded on its own, so a page that floods one still has the others logged.
    // One ordinary load makes two lines of progress for each step it reports (up to 101 steps),
    // so the progress log allows a whole load in a second, and the addresses' log is not spent
    // on them.
    static constexpr int kProgressLinesPerSecond = 250;
    WebConsoleLog* m_console;
    WebConsoleLog* m_navigation;
    WebConsoleLog* m_progress;
};

}  // namespace gridhawk
