// The point-of-view video lookup against a local fixture of the video service: invalid tracks,
// the 48-hour cache, each kind of reply, the key kept out of every printed line, and no request
// storm when a feed asks for the same track hundreds of times a second.

#include "app/globals.h"
#include "app/telemetry/pov_video_lookup.h"
#include "app/telemetry/pov_video_state.h"
#include "app/telemetry/telemetry_page_hooks.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/await_task.h"
#include "tests/support/console_capture.h"
#include "tests/support/isolated_telemetry_config.h"
#include "tests/support/manual_clock.h"
#include "tests/support/memory_settings_store.h"
#include "tests/support/overlay_record_builder.h"
#include "tests/support/video_fixture_server.h"

#include <QtTest>

using namespace gridhawk;
using namespace gridhawk::testing;

namespace {

// Tests PovVideoLookup against a VideoFixtureServer on a local port, using a ManualClock and an
// in-memory settings store. init installs all three globally, and cleanup removes them in reverse
// order and also resets the page hooks. fetchPOVVideoId returns a task awaited to an optional id.
// A found id is stored under "pov_<track>", with the clock time in milliseconds under
// "pov_ts_<track>". The tests check cache expiry at 48 hours, each kind of fixture reply, how the
// search query is encoded, and that no printed line holds the API key. The last two tests drive
// TelemetryPageState with overlay records, so the hooks from PovVideoState::installHooks start
// lookups and create, replace and release player controllers.
constexpr qint64 kHourMs = 3600 * 1000;

// Builds an overlay datagram with the track name in field 4, the form the page's datagram handler
// takes in the last two tests.
QByteArray recordOf(const QString& track)
{
    return OverlayRecordBuilder().set(4, track).build();
}

}  // namespace

class TestPovVideoLookup : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<MemorySettingsStore> m_store;
    std::unique_ptr<VideoFixtureServer> m_server;
    // The lookup is built from the server's addresses, so it is created after listen and is reset
    // before the server in cleanup.
    std::unique_ptr<PovVideoLookup> m_lookup;

    PovVideoServiceConfig serviceConfig() const
    {
        return {m_server->baseUrl(), m_server->apiKey(), m_server->embedBaseUrl()};
    }
    // Each captured line is checked separately, and the offending line is printed on failure.
    void noLineHoldsTheKey(const ConsoleCapture& console)
    {
        for (const QString& line : console.lines())
            QVERIFY2(!line.contains(m_server->apiKey()), qPrintable(line));
    }

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<ManualClock>();
        setAppClock(m_clock.get());
        m_store = std::make_unique<MemorySettingsStore>();
        setSettingsStore(m_store.get());
        m_server = std::make_unique<VideoFixtureServer>();
        // listen gives the bound port, zero on failure, and it must succeed before serviceConfig
        // reads the server's addresses.
        QVERIFY(m_server->listen() != 0);
        m_lookup = std::make_unique<PovVideoLookup>(serviceConfig());
        setPovVideoLookup(m_lookup.get());
    }
    void cleanup()
    {
        setPovVideoLookup(nullptr);
        m_lookup.reset();
        m_server.reset();
        setSettingsStore(nullptr);
        setAppClock(nullptr);
        // Clears the hooks that installHooks added, so the next test starts without them.
        telemetryPageHooks() = TelemetryPageHooks{};
    }

    void invalidTrackSendsNothing_data()
    {
        QTest::addColumn<QString>("track");
        // Both the name "Unknown" and an empty name are refused before any request, so searchCount
        // stays 0.
        QTest::newRow("Unknown") << QStringLiteral("Unknown");
        QTest::newRow("empty") << QString();
    }
    void invalidTrackSendsNothing()
    {
        QFETCH(QString, track);
        ConsoleCapture console;
        QCOMPARE(awaitTask(m_lookup->fetchPOVVideoId(track)), std::optional<QString>());
        QVERIFY(console.contains(QStringLiteral("⚠️ Skipping YouTube fetch — invalid track name.")));
        QCOMPARE(m_server->searchCount(), 0);
    }

    void cacheAge_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("request");
        QTest::newRow("47 h") << 47 * kHourMs << false;
        // The boundary rows: 48 * 3600000 - 1 = 172799999 ms still uses the cache, and exactly
        // 172800000 ms already sends a request.
        QTest::newRow("1 ms short of 48 h") << 48 * kHourMs - 1 << false;
        QTest::newRow("48 h") << 48 * kHourMs << true;
        QTest::newRow("72 h") << 72 * kHourMs << true;
    }
    void cacheAge()
    {
        QFETCH(qint64, ageMs);
        QFETCH(bool, request);
        const qint64 now = m_clock->nowMs();
        m_store->setString(QStringLiteral("pov_Road Atlanta"), QStringLiteral("cachedVid"));
        // The timestamp is stored as a double of clock milliseconds, placed ageMs before now.
        m_store->setDouble(QStringLiteral("pov_ts_Road Atlanta"), double(now - ageMs));
        ConsoleCapture console;
        const std::optional<QString> id = awaitTask(m_lookup->fetchPOVVideoId(QStringLiteral("Road Atlanta")));
        QCOMPARE(m_server->searchCount(), request ? 1 : 0);
        if (!request) {
            QCOMPARE(id, std::optional<QString>(QStringLiteral("cachedVid")));
            QVERIFY(console.contains(QStringLiteral("📦 Using cached YouTube video ID for Road Atlanta")));
            return;
        }
        QVERIFY(console.contains(QStringLiteral("⏰ Cache expired for Road Atlanta, refreshing...")));
        QCOMPARE(id, std::optional<QString>(QStringLiteral("fixtureVid01")));
        // After a refresh both entries are replaced, with the new id and the current clock time.
        QCOMPARE(m_store->getString(QStringLiteral("pov_Road Atlanta")), std::optional<QString>(QStringLiteral("fixtureVid01")));
        QCOMPARE(m_store->getDouble(QStringLiteral("pov_ts_Road Atlanta")), std::optional<double>(double(now)));
    }

    void replies_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("videoId");
        QTest::addColumn<bool>("echoKey");
        QTest::addColumn<QString>("line");  // "%1": the fixture's 403 body as sent for the right key
        QTest::newRow("items") << int(VideoFixtureServer::Answer::Items) << QStringLiteral("fixtureVid01") << false << QStringLiteral("🎬 Video ID fetched: fixtureVid01");
        QTest::newRow("empty list") << int(VideoFixtureServer::Answer::EmptyList) << QString() << false
                                    << QStringLiteral("❌ No video items returned for track: Road Atlanta");
        QTest::newRow("403") << int(VideoFixtureServer::Answer::Forbidden) << QString() << false << QStringLiteral("❌ YouTube API failed: 403 %1");
        // In this row the fixture echoes the key in its 403 body, and the expected line must show
        // it replaced.
        QTest::newRow("403 quoting the key") << int(VideoFixtureServer::Answer::Forbidden) << QString() << true
                                             << QStringLiteral("❌ YouTube API failed: 403 %1");
        QTest::newRow("malformed JSON") << int(VideoFixtureServer::Answer::MalformedJson) << QString() << false
                                        << QStringLiteral("❌ YouTube API error: the reply is not JSON: ");
        QTest::newRow("id that is markup") << int(VideoFixtureServer::Answer::Items) << QStringLiteral("x\"><script>") << false
                                           << QStringLiteral("❌ YouTube API error: the first item's video id holds characters no video id has");
    }
    void replies()
    {
        QFETCH(int, answer);
        QFETCH(QString, videoId);
        QFETCH(bool, echoKey);
        QFETCH(QString, line);
        m_server->setAnswer(VideoFixtureServer::Answer(answer));
        if (!videoId.isEmpty())
            m_server->setVideoId(videoId);
        m_server->setEchoKeyInErrors(echoKey);
        ConsoleCapture console;
        const std::optional<QString> id = awaitTask(m_lookup->fetchPOVVideoId(QStringLiteral("Road Atlanta")));
        QCOMPARE(m_server->searchCount(), 1);
        // Only a reply with the usable fixtureVid01 counts as found; the empty list, the errors
        // and the markup id leave both store entries absent.
        const bool found = videoId == QLatin1String("fixtureVid01");
        QCOMPARE(id.has_value(), found);
        QCOMPARE(m_store->contains(QStringLiteral("pov_Road Atlanta")), found);
        QCOMPARE(m_store->contains(QStringLiteral("pov_ts_Road Atlanta")), found);
        if (line.contains(QLatin1String("%1"))) {
            // The expected body is the fixture's 403 body with the key swapped for <redacted>;
            // when the key is not echoed, the replace finds nothing to change.
            const QString body = QString::fromUtf8(m_server->forbiddenBody(m_server->apiKey()))
                                     .replace(m_server->apiKey(), QStringLiteral("<redacted>"));
            QVERIFY2(console.contains(line.arg(body)), qPrintable(console.lines().join(QLatin1Char('\n'))));
        } else {
            QVERIFY2(console.contains(line), qPrintable(console.lines().join(QLatin1Char('\n'))));
        }
        // The request carried the key and the query; the printed address carries only the query.
        const QUrlQuery sent = m_server->searches().first();
        QCOMPARE(sent.queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded), m_server->apiKey());
        QCOMPARE(sent.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("Road Atlanta POV"));
        // The printed address keeps the fixed query items and q with spaces as +, but drops the
        // key item.
        QVERIFY(console.contains(QStringLiteral("📡 YouTube API called: %1/youtube/v3/search?part=snippet&type=video&maxResults=1&q=Road+Atlanta+POV")
                                     .arg(m_server->baseUrl())));
        noLineHoldsTheKey(console);
    }

    void trackNameCannotBreakTheQuery()
    {
        ConsoleCapture console;
        // The &, +, # and key=x in the name must all be encoded inside q, so the server decodes q
        // back to the exact name plus " POV" and still sees a single key item.
        awaitTask(m_lookup->fetchPOVVideoId(QStringLiteral("Spa & Co+ #1 key=x")));
        QCOMPARE(m_server->searchCount(), 1);
        const QUrlQuery sent = m_server->searches().first();
        QCOMPARE(sent.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("Spa & Co+ #1 key=x POV"));
        QCOMPARE(sent.queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded), m_server->apiKey());
        QCOMPARE(sent.allQueryItemValues(QStringLiteral("key")).size(), 1);
    }

    void connectionFailure()
    {
        // Nothing listens there any more.
        const quint16 port = m_server->port();
        // The server is destroyed so its port refuses connections, and a separate lookup with a
        // literal key checks that this key is never printed either.
        m_server.reset();
        PovVideoLookup lookup({QStringLiteral("http://127.0.0.1:%1").arg(port), QStringLiteral("test-secret-video-key"), {}});
        ConsoleCapture console;
        QCOMPARE(awaitTask(lookup.fetchPOVVideoId(QStringLiteral("Road Atlanta"))), std::optional<QString>());
        QVERIFY2(console.contains(QStringLiteral("❌ YouTube API error: Connection refused")),
                 qPrintable(console.lines().join(QLatin1Char('\n'))));
        // A failed connection stores nothing.
        QVERIFY(m_store->keys().isEmpty());
        // After the failure mayLookUp refuses the track, so a failure holds back an immediate
        // repeat.
        QVERIFY(!lookup.mayLookUp(QStringLiteral("Road Atlanta")));
        for (const QString& line : console.lines())
            QVERIFY2(!line.contains(QLatin1String("test-secret-video-key")), qPrintable(line));
    }

    void oneRequestForAThousandRecords()
    {
        PovVideoState::installHooks();
        m_server->setAnswer(VideoFixtureServer::Answer::EmptyList);
        // The 200 ms delay keeps the first search in flight while all 1000 records arrive, so they
        // share that one request.
        m_server->setDelayMs(200);
        TelemetryPageState page(testing::isolatedTelemetryConfig());
        page.open();
        ConsoleCapture console;
        for (int i = 0; i < 1000; ++i)
            page.handleOverlayDatagram(recordOf(QStringLiteral("Road Atlanta")));
        QTRY_VERIFY(console.contains(QStringLiteral("⚠️ No valid YouTube video found for: Road Atlanta")));
        QCOMPARE(m_server->searchCount(), 1);

        // Nothing found: the same track is not asked again within the retry time...
        for (int i = 0; i < 1000; ++i)
            page.handleOverlayDatagram(recordOf(QStringLiteral("Road Atlanta")));
        QCoreApplication::processEvents();
        // The clock has not moved since the failed search, so one millisecond short of
        // kRetryAfterMs no search starts; inFlight is checked before the event loop runs.
        m_clock->advance(PovVideoLookup::kRetryAfterMs - 1);
        page.handleOverlayDatagram(recordOf(QStringLiteral("Road Atlanta")));
        QVERIFY(!m_lookup->inFlight(QStringLiteral("Road Atlanta")));  // no search was started
        QCoreApplication::processEvents();
        QCOMPARE(m_server->searchCount(), 1);
        // ...and is after it.
        m_clock->advance(1);
        // One more millisecond reaches kRetryAfterMs, and the next record sends a second search.
        page.handleOverlayDatagram(recordOf(QStringLiteral("Road Atlanta")));
        QTRY_COMPARE(m_server->searchCount(), 2);

        // Another track is its own lookup, and a found video stops the asking.
        m_server->setAnswer(VideoFixtureServer::Answer::Items);
        for (int i = 0; i < 100; ++i)
            page.handleOverlayDatagram(recordOf(QStringLiteral("Lime Rock Park")));
        // Once the video is found the page holds its id, and later records for that track send
        // nothing, so the total stays at 3.
        QTRY_COMPARE(page.povVideoId, QStringLiteral("fixtureVid01"));
        for (int i = 0; i < 100; ++i)
            page.handleOverlayDatagram(recordOf(QStringLiteral("Lime Rock Park")));
        QCoreApplication::processEvents();
        QCOMPARE(m_server->searchCount(), 3);
        QVERIFY(PovVideoState::of(page).povController());
        noLineHoldsTheKey(console);
        page.close();
    }

    void replacedAndReleasedPlayersAreDeleted()
    {
        PovVideoState::installHooks();
        TelemetryPageState page(testing::isolatedTelemetryConfig());
        page.open();
        PovVideoState& pov = PovVideoState::of(page);
        // A QPointer turns null when its controller is deleted, which is how deletion is observed
        // here.
        QList<QPointer<PovPlayerController>> made;
        const QStringList tracks{QStringLiteral("Road Atlanta"), QStringLiteral("Lime Rock Park"), QStringLiteral("Sebring")};
        for (const QString& track : tracks) {
            page.handleOverlayDatagram(recordOf(track));
            // Waits for each track's record to yield a controller not seen before.
            QTRY_VERIFY(pov.povController() && !made.contains(pov.povController()));
            made << pov.povController();
        }
        // QTRY_VERIFY runs the event loop while waiting, so a deletion that happens after the
        // replacement is still seen.
        QTRY_VERIFY(!made.at(0) && !made.at(1));  // replaced: deleted
        QVERIFY(made.at(2));

        ConsoleCapture console;
        // Releasing prints the disposal line, clears the controller and the page's video id, and
        // the last controller is then deleted too.
        telemetryPageHooks().releasePovController(page);
        QVERIFY(console.contains(QStringLiteral("🧹 YouTube controller disposed on enterRaceMode")));
        QVERIFY(!pov.povController());
        QVERIFY(page.povVideoId.isEmpty());
        QTRY_VERIFY(!made.at(2));
        page.close();
    }
};

QTEST_MAIN(TestPovVideoLookup)
#include "tst_pov_video_lookup.moc"
