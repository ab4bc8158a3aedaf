// The driver overlay model over a real telemetry page state: what the overlays read from the
// state's fields, the visor buttons, and the mascot's 2 s one-shot animation on an injected clock.

#include "app/globals.h"
#include "app/overlays/driver_overlay_model.h"
#include "app/telemetry/telemetry_page_state.h"
#include "tests/support/isolated_telemetry_config.h"
#include "tests/support/manual_clock.h"

#include <QSignalSpy>
#include <QtTest>

using namespace gridhawk;

// Each test gets a fresh page state, and a model pointed at it, from init(). The clock, assets
// folder and working folder are set once for the whole run in initTestCase(). Tests set state
// fields directly and read the model back, calling rebuild() where they check signals or rebuilt
// values.
class TestDriverOverlayModel : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // Installed as the app clock, so the mascot animation's two-second limit passes only when a
    // test calls advance().
    testing::ManualClock m_clock;
    std::unique_ptr<TelemetryPageState> m_state;
    std::unique_ptr<DriverOverlayModel> m_model;

    // Keeps just the file name of the frame URL, so the checks hold wherever the assets folder is.
    QString frameName() const { return m_model->mascotFrameSource().fileName(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before any state or model exists, so both read the manual clock; cleanupTestCase()
        // puts nullptr back.
        setAppClock(&m_clock);
        setAssetsDir(QStringLiteral(GRIDHAWK_BINARY_DIR "/data/app_assets"));
        QDir::setCurrent(m_dir.path());  // the page's log file goes here
    }
    void cleanupTestCase() { setAppClock(nullptr); }

    void init()
    {
        // A new state per test, so fields set by one test never reach the next.
        m_state = std::make_unique<TelemetryPageState>(testing::isolatedTelemetryConfig());
        m_model = std::make_unique<DriverOverlayModel>();
        m_model->setPageState(m_state.get());
    }
    void cleanup()
    {
        // The model is released before the state it was pointed at with setPageState(), so it is
        // never left holding a pointer to a destroyed state.
        m_model.reset();
        m_state.reset();
    }

    // The state's own licenseClass and position differ from Ada's standings entry, and the checks
    // show that the licence and iRating come from the entry. With a one-entry field the mood is
    // Frustrated over a grey bar, as in the rules table's P1 of 1 row.
    void profileReadsTheStandingsEntryNotTheRecord()
    {
        QVERIFY(!m_model->hasStandings());
        DriverStanding me;
        me.name = QStringLiteral("Ada");
        me.position = QStringLiteral("3");
        me.licenseClass = QStringLiteral("B");
        me.iRating = QStringLiteral("1875");
        m_state->standings = {me};
        m_state->driverName = QStringLiteral("Ada");
        m_state->licenseClass = QStringLiteral("Pro");  // the record's own field is not shown
        m_state->position = 1;
        m_state->rebuild();
        QVERIFY(m_model->hasStandings());
        QCOMPARE(m_model->licenseClass(), QStringLiteral("B"));
        QCOMPARE(m_model->licenseColour(), QStringLiteral("#4CAF50"));
        QCOMPARE(m_model->iRating(), QStringLiteral("1875"));
        QCOMPARE(m_model->moodWord(), QStringLiteral("😡 Frustrated"));
        QCOMPARE(m_model->positionBarColour(), QStringLiteral("#9E9E9E"));
        // With avatarUrl unset the default avatar is shown; setting it takes effect without a
        // rebuild().
        QVERIFY(m_model->avatarSource().fileName() == QStringLiteral("avatar1.png"));
        m_state->avatarUrl = QStringLiteral("file:///tmp/me.jpg");
        QCOMPARE(m_model->avatarSource(), QUrl(QStringLiteral("file:///tmp/me.jpg")));
    }

    void visorButtonsKeepTheListOpen()
    {
        // Before any choice, the line names the Clear visor.
        QCOMPARE(m_model->selectedVisorLine(), QStringLiteral("Selected Visor (no vr support): Clear"));
        m_model->toggleVisorSelector();
        QVERIFY(m_state->visorSelectorExpanded);
        m_model->selectVisor(QStringLiteral("thermal"));
        QCOMPARE(m_state->selectedVisor, QStringLiteral("thermal"));
        // Choosing a visor leaves the selector list expanded.
        QVERIFY(m_state->visorSelectorExpanded);
        // The effect map carries the tint's blend mode as text; clear and an unknown name both
        // give an empty map.
        QCOMPARE(m_model->visorEffect(QStringLiteral("thermal")).value("blendMode").toString(), QStringLiteral("hardLight"));
        QVERIFY(m_model->visorEffect(QStringLiteral("clear")).isEmpty());
        QVERIFY(m_model->visorEffect(QStringLiteral("sepia")).isEmpty());
    }

    void blackBoxFollowsTheState()
    {
        QVERIFY(m_model->blackBoxStateText().contains(QStringLiteral("DISABLED")));
        QSignalSpy changed(m_model.get(), &DriverOverlayModel::changed);
        m_state->blackBoxEnabled = true;
        m_state->rebuild();
        // One rebuild() after one field change emits changed exactly once.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(m_model->blackBoxStateText(),
                 QStringLiteral("Mouse passthrough is ENABLED. You can now use the iRacing Black Box."));
    }

    void onlyPropertiesWhoseValueMovedNotify()
    {
        // A rebuild that leaves a value as it was must not wake the bindings that show it.
        QSignalSpy blackBox(m_model.get(), &DriverOverlayModel::blackBoxStateTextChanged);
        QSignalSpy name(m_model.get(), &DriverOverlayModel::driverNameChanged);
        QSignalSpy gForce(m_model.get(), &DriverOverlayModel::latTextChanged);
        // Only the black-box text depends on this field, so the other two spies stay at zero.
        m_state->blackBoxEnabled = true;
        m_state->rebuild();
        QCOMPARE(blackBox.size(), 1);
        QCOMPARE(name.size(), 0);
        QCOMPARE(gForce.size(), 0);
        // Nothing changed since the last rebuild(), so no property notifies again.
        m_state->rebuild();
        QCOMPARE(blackBox.size(), 1);
        m_state->driverName = QStringLiteral("Sam Rivera");
        // Speed is raised past the 10 at which the G box shows "--", so the new lateral G changes
        // the text and latTextChanged fires.
        m_state->speed = 120;
        m_state->latG = 1.25;
        m_state->rebuild();
        QCOMPARE(blackBox.size(), 1);
        QCOMPARE(name.size(), 1);
        QCOMPARE(gForce.size(), 1);
        QCOMPARE(m_model->driverName(), QStringLiteral("Sam Rivera"));
    }

    void emptyPromoShowsDefaultsAndEmptyTextStaysEmpty()
    {
        QCOMPARE(m_model->promoTitleText(), QStringLiteral("Your Brand Title"));
        QCOMPARE(m_model->promoDescriptionText(), QStringLiteral("Describe yourself, your stream, or your brand."));
        QCOMPARE(m_model->promoAvatarSource().fileName(), QStringLiteral("default_avatar.png"));
        QVERIFY(m_model->promoBannerSource().isEmpty());
        QVERIFY(m_model->promoLinkText().isEmpty());
        QVERIFY(m_model->socialRows().isEmpty());
        // Five visibility switches exist even when no social address is set.
        QCOMPARE(m_model->socialVisibility().size(), 5);
        // An empty string set on purpose is shown as empty, unlike the unset fields above, which
        // fall back to the default title and description; neither case needs a rebuild().
        m_state->promoTitle = QStringLiteral("");
        m_state->promoDescription = QStringLiteral("");
        QCOMPARE(m_model->promoTitleText(), QString());
        QCOMPARE(m_model->promoDescriptionText(), QString());
    }

    void socialRowsNeedUrlAndSwitch()
    {
        m_state->promoYoutube = QStringLiteral("https://youtube.example/ada");
        m_state->promoTwitch = QStringLiteral("https://twitch.example/ada");
        m_state->showTwitch = false;
        m_state->showDiscord = true;  // on, but no address: nothing listed
        m_state->promoInstagram = QStringLiteral("https://insta.example/ada");
        // socialLinks lists every address given, switched on or not, in key order.
        QCOMPARE(m_model->socialLinks().keys(), (QStringList{"instagram", "twitch", "youtube"}));
        const QVariantList rows = m_model->socialRows();
        // A row needs both an address and its switch on. Twitch is switched off and discord has no
        // address, which leaves youtube then instagram, in the model's own order rather than
        // alphabetical.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].toMap().value("key").toString(), QStringLiteral("youtube"));
        QCOMPARE(rows[1].toMap().value("key").toString(), QStringLiteral("instagram"));
        QCOMPARE(rows[1].toMap().value("icon").toUrl().fileName(), QStringLiteral("instagram.png"));
    }

    void mascotFramesFollowTheMoodAndTheTick()
    {
        // Parked with no incidents the mascot is Bored, and spriteFrame picks the frame number.
        m_state->speed = 0;
        m_state->spriteFrame = 4;
        QCOMPARE(frameName(), QStringLiteral("simagotchi_bored_frame_4.png"));
        // Six incidents turn the mood Angry, and the frame follows without a rebuild().
        m_state->incidentCount = 6;
        QCOMPARE(m_model->mascotMood(), QStringLiteral("Angry"));
        QCOMPARE(frameName(), QStringLiteral("simagotchi_angry_frame_4.png"));
    }

    void buttonAnimationLastsTwoSecondsFromTheLastPress()
    {
        m_state->open();
        m_state->spriteFrame = 7;
        // simButton restarts the frame count at 0 and shows the action sprite in place of the mood
        // sprite.
        m_model->simButton(QStringLiteral("wave"));
        QCOMPARE(m_state->spriteFrame, 0);
        QCOMPARE(frameName(), QStringLiteral("simagotchi_wave_frame_0.png"));
        // The mood words keep following the race while the wave plays.
        QCOMPARE(m_model->mascotMood(), QStringLiteral("Bored"));
        // Timeline: wave at t=0; dance at t=1000 replaces it and restarts the limit; at t=2999 it
        // is still dancing; t=3000 is 2000 ms after the dance press, so the mood sprite returns.
        m_clock.advance(1000);
        QCOMPARE(m_state->mascotAnimation, QStringLiteral("assets/simagotchi_wave.png"));
        m_state->spriteFrame = 6;
        m_model->simButton(QStringLiteral("dance"));
        QCOMPARE(m_state->spriteFrame, 0);
        QCOMPARE(frameName(), QStringLiteral("simagotchi_dance_frame_0.png"));
        m_clock.advance(1999);
        QCOMPARE(m_state->mascotAnimation, QStringLiteral("assets/simagotchi_dance.png"));
        m_clock.advance(1);
        QVERIFY(m_state->mascotAnimation.isEmpty());
        QVERIFY(frameName().startsWith(QStringLiteral("simagotchi_bored_frame_")));
        m_state->close();
    }

    void closingCancelsTheAnimation()
    {
        m_state->open();
        m_model->simButton(QStringLiteral("sleep"));
        // The press creates the animation timer.
        QVERIFY(m_state->mascotAnimationTimer);
        m_state->close();
        // After close() the timer is either gone or stopped.
        QVERIFY(!m_state->mascotAnimationTimer || !m_state->mascotAnimationTimer->isActive());
        m_clock.advance(3000);
        // Time passing after close leaves the sleep sprite set, so close() stops the countdown
        // without ending the animation.
        QCOMPARE(m_state->mascotAnimation, QStringLiteral("assets/simagotchi_sleep.png"));
    }

    void framesExistForEverySprite()
    {
        // Nine sprites times ten frames makes 90 files, covering the frame numbers 0 to 9 that
        // spriteFrame takes above.
        for (const QString mood : {"angry", "hungry", "happy", "worried", "chill", "bored", "wave", "sleep", "dance"})
            for (int frame = 0; frame < 10; ++frame) {
                const QString file = QStringLiteral(GRIDHAWK_BINARY_DIR "/data/app_assets/simagotchi_%1_frame_%2.png").arg(mood).arg(frame);
                QVERIFY2(QFileInfo::exists(file), qPrintable(file));
            }
    }
};

QTEST_MAIN(TestDriverOverlayModel)
#include "tst_driver_overlay_model.moc"
