#pragma once

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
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
// only show their text; no work is done.
class GRIDHAWK_APP_EXPORT SplashPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString stepText READ stepText NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QVariantList steps READ stepList CONSTANT)
    // Where the splash goes when it is done; the dashboard unless a test says otherwise.
    Q_PROPERTY(QUrl nextPage READ nextPage WRITE setNextPage NOTIFY nextPageChanged)
public:
    explicit SplashPageState(QObject* parent = nullptr);

    static QList<LoadStep> loadSteps();

    QString stepText() const { return m_stepText; }
    double progress() const { return m_progress; }
    QVariantList stepList() const;
    QUrl nextPage() const { return m_nextPage; }
    void setNextPage(const QUrl& page);

    // Started (not awaited) when the page starts; the first step shows before the first frame.
    QCoro::Task<> runStartupSequence();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void changed();
    void nextPageChanged();

private:
    Clock& m_clock;
    QString m_stepText;
    double m_progress = 0.0;
    QUrl m_nextPage;
    bool m_started = false;
};

}  // namespace gridhawk
