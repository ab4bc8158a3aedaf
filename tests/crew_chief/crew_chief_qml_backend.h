/*
 * Each reset tears down the previous cloud and fixture, builds new ones, and re-registers the
 * long-lived fake recorder, because the old fixture's destructor emptied the registry. The
 * remaining invokables let QML sign users in, switch the crew chief, hold or release recordings,
 * and read cloud documents back. They also push race fields into a state and trigger its screen
 * update. The setup object registers the app's QML types once the application exists, then exposes
 * the backend to each engine.
 */
#pragma once

// What the crew chief's Qt Quick Tests reach as the context property `backend`: a fresh local
// world per test (settings, AI fixture server, real local cloud, a microphone that can be held
// mid-recording) and the few state fields the screens show that QML cannot write.

#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/telemetry/telemetry_page_state.h"
#include "tests/crew_chief/crew_chief_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/cloud_fixture.h"
#include "tests/support/fake_audio_recorder.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include <memory>

namespace gridhawk::testing {

// m_fixture and m_cloud are null until reset() runs, so QML must call reset before signIn,
// userDocument or anything that touches them.
class CrewChiefQmlBackend : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void reset()
    {
        // The old fixture is destroyed before the new one is built. Assigning directly would
        // construct the new fixture first, and the old destructor would then null the hooks the
        // new one had just installed.
        m_cloud.reset();
        m_fixture.reset();
        m_fixture = std::make_unique<CrewChiefFixture>();
        // The fixture switches the crew chief on; QML tests start with it off and opt in through
        // setCrewChiefEnabled.
        Globals::instance().setCrewChiefEnabled(false);
        Globals::instance().setVoiceCommandActive(false);
        m_cloud = std::make_unique<CloudFixture>();
        // Two devices; the first is written as the selected microphone below.
        m_recorder.devices = {QStringLiteral("Yeti Stereo Microphone"), QStringLiteral("Headset Microphone (Arctis 7 Chat)")};
        m_recorder.recordedPaths.clear();
        m_recorder.recordedDevices.clear();
        m_recorder.holdRecordings = false;
        // Must be repeated on every reset, because the previous fixture's destructor cleared the
        // registry.
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kAudioRecording), &m_recorder);
        m_fixture->settings.setString(CrewChiefPageState::selectedMicKey(), m_recorder.devices.first());
        setAssetsDir(QStringLiteral(GRIDHAWK_BINARY_DIR "/data/app_assets"));
    }
    Q_INVOKABLE QString signIn(bool withDocument = true)
    {
        const QString uid = m_cloud->signUp(QStringLiteral("ada%1@example.com").arg(++m_users)).uid;
        // With withDocument false, the user exists in the cloud but has no users/<uid> document.
        if (withDocument)
            m_cloud->seed(QStringLiteral("users/") + uid, {{QStringLiteral("firstName"), QStringLiteral("Ada")},
                                                           {QStringLiteral("lastName"), QStringLiteral("Racer")}});
        return uid;
    }
    Q_INVOKABLE void setCrewChiefEnabled(bool on) { Globals::instance().setCrewChiefEnabled(on); }
    Q_INVOKABLE void holdRecordings(bool hold) { m_recorder.holdRecordings = hold; }
    Q_INVOKABLE void finishRecordings() { m_recorder.finishRecordings(); }
    Q_INVOKABLE int recordings() const { return int(m_recorder.recordedPaths.size()); }
    Q_INVOKABLE void useCrewChiefState(CrewChiefPageState* state) { setCrewChiefState(state); }
    // Only the keys present are written, then the screen is updated once. For example, {"volume":
    // 0.5} changes the volume and leaves every other field as it was.
    Q_INVOKABLE void setRace(CrewChiefPageState* state, const QVariantMap& values)
    {
        if (values.contains(QStringLiteral("sessionFlags")))
            state->sessionFlags = values.value(QStringLiteral("sessionFlags")).toLongLong();
        if (values.contains(QStringLiteral("volume")))
            state->volume = values.value(QStringLiteral("volume")).toDouble();
        if (values.contains(QStringLiteral("wheelBase")))
            state->wheelBase = values.value(QStringLiteral("wheelBase")).toString();
        if (values.contains(QStringLiteral("lastLapTime")))
            state->lastLapTime = values.value(QStringLiteral("lastLapTime")).toDouble();
        if (values.contains(QStringLiteral("lastMessage")))
            state->lastMessage = values.value(QStringLiteral("lastMessage")).toString();
        if (values.contains(QStringLiteral("lastReply")))
            state->lastReply = values.value(QStringLiteral("lastReply")).toString();
        if (values.contains(QStringLiteral("trackName")))
            state->trackName = values.value(QStringLiteral("trackName")).toString();
        if (values.contains(QStringLiteral("incidentCount")))
            state->incidentCount = values.value(QStringLiteral("incidentCount")).toInt();
        state->screenUpdate();
    }
    Q_INVOKABLE QVariantMap userDocument(const QString& uid)
    {
        // Blocks until the cloud read completes and returns only the document's data map.
        return awaitTask(m_cloud->documents().get(QStringLiteral("users/") + uid)).data;
    }
    // Where screenshots go: $GRIDHAWK_SCREENSHOT_DIR, or nowhere when it is not set.
    Q_INVOKABLE QString screenshotPath(const QString& name) const
    {
        const QString dir = qEnvironmentVariable("GRIDHAWK_SCREENSHOT_DIR");
        // An empty path tells the caller not to save a screenshot.
        return dir.isEmpty() ? QString() : QDir(dir).filePath(name);
    }

private:
    std::unique_ptr<CrewChiefFixture> m_fixture;
    std::unique_ptr<CloudFixture> m_cloud;
    // Held by value, so it outlives every reset; reset() therefore clears its lists and hold flag
    // by hand.
    FakeAudioRecorder m_recorder;
    int m_users = 0;
};

class CrewChiefQmlSetup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable() { registerAllQmlTypes(); }
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        // Every QML test file sees the same backend object under the name "backend".
        engine->rootContext()->setContextProperty(QStringLiteral("backend"), &m_backend);
    }

private:
    CrewChiefQmlBackend m_backend;
};

}  // namespace gridhawk::testing
