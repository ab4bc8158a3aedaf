// The crew chief page's handlers on its state, over the real local cloud: flags and volume texts,
// the Talk and enable handlers' answers, the sim hardware in the user's document, and the
// settings the pickers, slider and switches write.

#include "tests/crew_chief/crew_chief_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/cloud_fixture.h"
#include "tests/support/fake_audio_recorder.h"

using namespace gridhawk;
using namespace gridhawk::testing;

class TestCrewChiefPageHandlers : public QObject {
    Q_OBJECT
private:
    // A fresh fixture and cloud are built for each test in init and dropped in cleanup.
    std::unique_ptr<CrewChiefFixture> f;
    std::unique_ptr<CloudFixture> cloud;
    // The fake recorder is a member, so it outlives every test; init refills its device list and
    // clears its recorded paths.
    FakeAudioRecorder recorder;
    CrewChiefPageState* state = nullptr;
    QString uid;

    // Creates an account and seeds its users/<uid> document with a first and last name. Tests that
    // need a signed-out start just skip this call.
    void signIn()
    {
        uid = cloud->signUp(QStringLiteral("ada@example.com")).uid;
        cloud->seed(QStringLiteral("users/") + uid, {{QStringLiteral("firstName"), QStringLiteral("Ada")},
                                                     {QStringLiteral("lastName"), QStringLiteral("Racer")}});
    }
    // Reads the signed-in user's document back from the cloud, so checks see what was stored
    // rather than what the page state holds.
    QVariantMap userDoc()
    {
        return awaitTask(cloud->documents().get(QStringLiteral("users/") + uid)).data;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<CrewChiefFixture>();
        // Globals is a process-wide singleton, so an enabled flag left by an earlier test is
        // turned off here.
        Globals::instance().setCrewChiefEnabled(false);
        cloud = std::make_unique<CloudFixture>();
        recorder.devices = {QStringLiteral("Yeti"), QStringLiteral("Headset")};
        recorder.recordedPaths.clear();
        // The fake is registered under the audio-recording service name before the page state is
        // created.
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kAudioRecording), &recorder);
        state = new CrewChiefPageState();
    }
    void cleanup()
    {
        // The state is deleted before the cloud and fixture it was built over.
        delete state;
        cloud.reset();
        f.reset();
    }

    void sessionFlags_data()
    {
        QTest::addColumn<qint64>("flags");
        QTest::addColumn<QString>("names");
        // The expected names follow the table's order, not the order the bits are written in. A
        // bit with no table entry, such as 0x400000, adds nothing, and no names at all give None.
        QTest::newRow("green and yellow") << qint64(0xC) << "Green, Yellow";
        QTest::newRow("none") << qint64(0) << "None";
        QTest::newRow("outside the table") << qint64(0x400000) << "None";
        QTest::newRow("table order") << qint64(0x80000001LL | 0x100) << "Checkered, Yellow Waving, Start Go";
        QTest::newRow("outside bits ignored") << qint64(0x10400000) << "Lights Hidden";
    }
    void sessionFlags()
    {
        QFETCH(qint64, flags);
        QFETCH(QString, names);
        QCOMPARE(CrewChiefPageState::formatSessionFlags(flags), names);
    }

    void volumeTexts_data()
    {
        QTest::addColumn<double>("volume");
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("warning");
        // The expected percents put 4.0 at 100 and 1.0 at 25. 3.3 and 0.1 come out as 82 and 2,
        // just below 82.5 and 2.5, and the warning turns on between 3.2 and 3.3.
        QTest::newRow("1.0") << 1.0 << 25 << false;
        QTest::newRow("3.2") << 3.2 << 80 << false;
        QTest::newRow("3.3") << 3.3 << 82 << true;
        QTest::newRow("0") << 0.0 << 0 << false;
        QTest::newRow("4") << 4.0 << 100 << true;
        QTest::newRow("0.1") << 0.1 << 2 << false;
    }
    void volumeTexts()
    {
        QFETCH(double, volume);
        QFETCH(int, percent);
        QFETCH(bool, warning);
        state->volume = volume;
        QCOMPARE(state->volumePercent(), percent);
        QCOMPARE(state->volumeWarning(), warning);
    }

    void talkAnswers_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("recordings");
        // The signed-out row has the crew chief enabled, so the login alert wins even then. Only
        // the last row reaches recording.
        QTest::newRow("signed out") << false << true << "Login Required 🔐"
                                    << "You must create an account or log in to talk to Corvin." << 0;
        QTest::newRow("crew chief off") << true << false << "Crew Chief Disabled ⚠️"
                                        << "You must enable Crew Chief before using Push-to-Talk." << 0;
        QTest::newRow("on: talks") << true << true << "" << "" << 1;
    }
    void talkAnswers()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, enabled);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(int, recordings);
        if (signedIn)
            signIn();
        // A microphone is saved first, so the row that gets past both checks has a device to
        // record from.
        f->settings.setString(CrewChiefPageState::selectedMicKey(), QStringLiteral("Yeti"));
        Globals::instance().setCrewChiefEnabled(enabled);
        QSignalSpy alerts(state, &CrewChiefPageState::alertRequested);
        state->talkPressed();
        if (title.isEmpty()) {
            QCOMPARE(alerts.count(), 0);
        } else {
            QCOMPARE(alerts.count(), 1);
            QCOMPARE(alerts.first().at(0).toString(), title);
            QCOMPARE(alerts.first().at(1).toString(), message);
        }
        // Recording and the voice command finish asynchronously, so QTRY_COMPARE polls with events
        // running. The last check waits until the command has stopped, so nothing spills into the
        // next test.
        QTRY_COMPARE(recorder.recordedDevices.size(), recordings);
        QTRY_VERIFY(!state->isVoiceCommandRunning());
    }

    void enableSwitchSignedOutAsksForAnAccount()
    {
        QSignalSpy register_(state, &CrewChiefPageState::registerRequired);
        // Signed out, turning the switch on asks for an account once and leaves both the global
        // flag and isEnabled off. After signing in, the same call enables both without asking
        // again.
        state->enableSwitchToggled(true);
        QCOMPARE(register_.count(), 1);
        QVERIFY(!Globals::instance().crewChiefEnabled());
        QVERIFY(!state->isEnabled);

        signIn();
        state->enableSwitchToggled(true);
        QCOMPARE(register_.count(), 1);
        QVERIFY(Globals::instance().crewChiefEnabled());
        QVERIFY(state->isEnabled);
    }

    void hardwareGoesToTheUserDocument()
    {
        // Signed out: nothing changes, in the cloud or on the state.
        state->updateHardwarePreference(QStringLiteral("wheelBase"), QStringLiteral("Moza R9"));
        // qWait(0) processes pending events, so anything the handler queued has run before the
        // check.
        QTest::qWait(0);
        QVERIFY(!state->wheelBase);

        signIn();
        QSignalSpy saved(state, &CrewChiefPageState::hardwareSaved);
        state->updateHardwarePreference(QStringLiteral("wheelBase"), QStringLiteral("Moza R9"));
        QTRY_COMPARE(saved.count(), 1);
        QCOMPARE(state->wheelBaseText(), QStringLiteral("Moza R9"));
        state->updateHardwarePreference(QStringLiteral("pedals"), QStringLiteral("Moza CRP"));
        QTRY_COMPARE(saved.count(), 2);
        QCOMPARE(state->pedalsText(), QStringLiteral("Moza CRP"));
        const QVariantMap doc = userDoc();
        QCOMPARE(doc.value(QStringLiteral("wheelBase")).toString(), QStringLiteral("Moza R9"));
        QCOMPARE(doc.value(QStringLiteral("pedals")).toString(), QStringLiteral("Moza CRP"));
        QCOMPARE(doc.value(QStringLiteral("firstName")).toString(), QStringLiteral("Ada"));

        // Any other field name is refused before it reaches the cloud.
        state->updateHardwarePreference(QStringLiteral("accountNumber"), QStringLiteral("1"));
        // The 50 ms wait gives a write time to land if one was sent. The check passes when the
        // field is absent or holds anything other than 1.
        QTest::qWait(50);
        QVERIFY(!userDoc().contains(QStringLiteral("accountNumber")) || userDoc().value(QStringLiteral("accountNumber")).toString() != QStringLiteral("1"));
    }

    void hardwareWithoutADocumentStaysUnchanged()
    {
        // Signing up without seeding leaves no users document. The update still ends in
        // screenUpdated, but pedals stays unset.
        uid = cloud->signUp(QStringLiteral("nodoc@example.com")).uid;
        QSignalSpy updates(state, &CrewChiefPageState::screenUpdated);
        state->updateHardwarePreference(QStringLiteral("pedals"), QStringLiteral("Moza CRP"));
        QTRY_VERIFY(updates.count() > 0);
        QVERIFY(!state->pedals);
    }

    void microphoneChoice()
    {
        state->selectMic(QStringLiteral("Headset"));
        QCOMPARE(state->micNameText(), QStringLiteral("Headset"));
        QCOMPARE(f->settings.getString(CrewChiefPageState::selectedMicKey()), std::optional<QString>(QStringLiteral("Headset")));
        QVERIFY(f->logged(QStringLiteral("🎤 Mic preference saved: Headset")));

        // failWrites makes the settings store refuse writes. The choice is still shown, but the
        // saved-preference log line is not written.
        f->settings.failWrites = true;
        state->selectMic(QStringLiteral("Yeti"));
        QCOMPARE(state->micNameText(), QStringLiteral("Yeti"));  // shown all the same
        QVERIFY(!f->logged(QStringLiteral("🎤 Mic preference saved: Yeti")));
    }

    void savedMicrophoneOnOpening_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("shown");
        QTest::newRow("in the list") << "Headset" << "Headset";
        // A saved microphone that is missing from the recorder's list shows as empty, and the
        // stored name is left as it was.
        QTest::newRow("gone") << "Old USB Mic" << "";
    }
    void savedMicrophoneOnOpening()
    {
        QFETCH(QString, saved);
        QFETCH(QString, shown);
        f->settings.setString(CrewChiefPageState::selectedMicKey(), saved);
        state->openPage();
        // The device list arrives asynchronously, so the test waits until it matches the fake's
        // devices before reading the shown name.
        QTRY_COMPARE(state->availableMics, recorder.devices);
        QCOMPARE(state->micNameText(), shown);
        QCOMPARE(f->settings.getString(CrewChiefPageState::selectedMicKey()), std::optional<QString>(saved));
        // Each row ends with closePage, pairing the openPage above.
        state->closePage();
    }

    void voiceToneAndVolumeAreStored()
    {
        state->selectVoice(QStringLiteral("onyx"));
        state->selectTone(QStringLiteral("rally"));
        state->changeVolume(3.3);
        // The test waits on the volume entry, then checks voice and tone directly. The player must
        // have received exactly one setVolume call.
        QTRY_COMPARE(f->settings.getDouble(CrewChiefPageState::volumeKey()), std::optional<double>(3.3));
        QCOMPARE(f->settings.getString(CrewChiefPageState::selectedVoiceKey()), std::optional<QString>(QStringLiteral("onyx")));
        QCOMPARE(f->settings.getString(CrewChiefPageState::selectedToneKey()), std::optional<QString>(QStringLiteral("rally")));
        QCOMPARE(f->audio->calls, QStringList{QStringLiteral("setVolume 3.3")});
    }

    void profanitySwitchMovesOnceStored()
    {
        // The switch value follows the store: a successful write of false makes it read false, and
        // a refused write of true leaves it false.
        state->saveProfanitySetting(false);
        QTRY_VERIFY(!state->allowProfanity);
        QCOMPARE(f->settings.getBool(CrewChiefPageState::profanityKey()), std::optional<bool>(false));
        f->settings.failWrites = true;
        state->saveProfanitySetting(true);
        QTest::qWait(0);
        QVERIFY(!state->allowProfanity);
    }

    void sessionCardName_data()
    {
        QTest::addColumn<bool>("withDocument");
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QString>("name");
        // Names are trimmed and joined with a space. A document without names gives an empty
        // string, and a missing document gives Unknown.
        QTest::newRow("both names") << true << QVariantMap{{"firstName", " Ada"}, {"lastName", "Racer "}} << "Ada Racer";
        QTest::newRow("no names") << true << QVariantMap{{"email", "x@example.com"}} << "";
        QTest::newRow("first only") << true << QVariantMap{{"firstName", "Ada"}} << "Ada";
        QTest::newRow("no document") << false << QVariantMap{} << "Unknown";
    }
    void sessionCardName()
    {
        QFETCH(bool, withDocument);
        QFETCH(QVariantMap, data);
        QFETCH(QString, name);
        uid = cloud->signUp(QStringLiteral("card@example.com")).uid;
        if (withDocument)
            cloud->seed(QStringLiteral("users/") + uid, data);
        state->openPage();
        // The name is read only after openPage's userDocFuture exists and has finished.
        QTRY_VERIFY(state->userDocFuture && state->userDocFuture->finished);
        QCOMPARE(state->sessionUserName(), name);
        // The enable switch appears once the watched document exists.
        QTRY_COMPARE(state->userDocumentShown(), withDocument);
        state->closePage();
    }
};

QTEST_MAIN(TestCrewChiefPageHandlers)
#include "tst_crew_chief_page_handlers.moc"
