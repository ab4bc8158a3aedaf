#pragma once

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlparserstatus.h>

namespace gridhawk {

class Clock;

// The page the splash hands over to.
inline constexpr char kDashboardPageUrl[] = "qrc:/qml/shell/DashboardPage.qml";

struct LoadStep {
    QString text;
    int durationMs = 0;
};

// The splash page's state: four loading steps of 800 ms, each showing its text with the bar at
// i / 4, then the splash replaces itself with the dashboard (3.2 s after it started). The steps
// only show their text; no work is done. The first step shows from the first frame and the
// steps' time runs from the moment that frame is on screen: the window is shown at its first
// frame, after the app has loaded, and time counted from the page's creation would have spent
// the first step behind a hidden window.
class GRIDHAWK_APP_EXPORT SplashPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString stepText READ stepText NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QVariantList steps READ stepList CONSTANT)
    // Where the splash goes when it is done; the dashboard unless a test says otherwise.
    Q_PROPERTY(QUrl nextPage READ nextPage WRITE setNextPage NOTIFY nextPageChanged)
    // The window the page is on (`Window.window`); the steps wait for its first visible frame.
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
public:
    explicit SplashPageState(QObject* parent = nullptr);

    static QList<LoadStep> loadSteps();

    QString stepText() const { return m_stepText; }
    double progress() const { return m_progress; }
    QVariantList stepList() const;
    QUrl nextPage() const { return m_nextPage; }
    void setNextPage(const QUrl& page);
    QQuickWindow* window() const { return m_window; }
    void setWindow(QQuickWindow* window);

    // Started (not awaited) once the window shows the page; the first step shows before that.
    QCoro::Task<> runStartupSequence();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void changed();
    void nextPageChanged();
    void windowChanged();

private:
    Clock& m_clock;
    QString m_stepText;
    double m_progress = 0.0;
    void showStep(int index);
    void startAtFirstVisibleFrame();
    void startSteps();

    QUrl m_nextPage;
    QPointer<QQuickWindow> m_window;
    bool m_complete = false;
    bool m_waiting = false;
    bool m_started = false;
};

}  // namespace gridhawk
