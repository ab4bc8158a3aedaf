// The chat request's pieces without a network: the race context's keys, order and kinds, the
// neighbours, the flag text, the persona prompt and the reply readers.

#include "app/crew_chief/crew_chief_page_state.h"
#include "app/crew_chief/voice_command_request.h"
#include "tests/support/memory_settings_store.h"
#include "app/globals.h"

#include <QtTest>

using namespace gridhawk;
using json = nlohmann::ordered_json;

// Each test calls the gridhawk request helpers directly, with no network. One in-memory settings
// store serves the whole run.
class TestVoiceCommandRequest : public QObject {
    Q_OBJECT
private:
    // Installed globally in initTestCase, so any settings read during the run go to this in-memory
    // store.
    testing::MemorySettingsStore m_settings;

private Q_SLOTS:
    void initTestCase() { setSettingsStore(&m_settings); }
    // The store is a member and dies with the test object, so the global is reset to nullptr
    // before then.
    void cleanupTestCase() { setSettingsStore(nullptr); }

    // The context is an ordered_json, so iterating it yields keys in insertion order. Pinning all
    // 48 keys of a default state means adding, dropping or moving a key in raceContext fails here.
    void contextKeysInOrder()
    {
        CrewChiefPageState race;
        const json context = raceContext(race, QStringLiteral("Ada"), QStringLiteral("gap?"), SimGear{});
        QStringList keys;
        for (auto it = context.begin(); it != context.end(); ++it)
            keys << QString::fromStdString(it.key());
        const QStringList expected = {
            "driverName", "trackName", "position", "lastLapTime", "bestLapTime", "incidentCount", "inGarage",
            "onPitRoad", "pitstopActive", "paceMode", "isOnTrack", "sessionLapsRemain", "sessionLapsTotal",
            "trackFlags", "speedMPH", "gear", "fuelLevel", "carName", "sessionType", "sessionState", "engineWarnings",
            "lapDeltaToBest", "lapDeltaToLast", "steeringTorquePct", "throttle", "brake", "vertAccel", "fuelUsePerHour",
            "fuelPct", "tireSetsUsed", "tireSetsAvailable", "pitRepairLeft", "optRepairLeft", "trackTemp",
            "trackWetness", "airTemp", "windVel", "incidentCountTotal", "towTime", "sessionTimeRemaining",
            "weatherWet", "userPrompt", "simGear", "driversList", "gapAhead", "gapBehind", "driverAhead", "driverBehind"};
        // Checking the count first gives a plainer failure than comparing two long lists.
        QCOMPARE(keys.size(), 48);
        QCOMPARE(keys, expected);
    }

    // Reads the dumped text, because type shows only there: a double dumps with a fraction (100.0,
    // -1.0) and an integer without. 83.456 seconds is shown as "1:23.456", and an unset best lap
    // as "N/A".
    void contextValuesKeepTheirKinds()
    {
        CrewChiefPageState race;
        race.position = 3;
        race.lastLapTime = 83.456;
        race.myIncidentCount = 4;
        race.engineWarnings = {QStringLiteral("Water Temp")};
        // One listed driver, at position 1, while the player is at 3. Its capitalised keys
        // reappear as name, position, lapTime, license and iRating, and the gap fields do not
        // appear in the list entry.
        race.driversList = {{{"Name", "Max"}, {"Position", 1}, {"LastLapTime", 82.5}, {"License", "A 4.2"}, {"IRating", 5100},
                             {"GapToAhead", -1.0}, {"GapToBehind", 1.2}}};
        // SimGear's two strings come out as wheelBase and pedals, in that order.
        const QString text = QString::fromStdString(
            raceContext(race, QStringLiteral("Ada"), QStringLiteral("gap?"), SimGear{QStringLiteral("DD2"), QStringLiteral("V3")}).dump());
        // Doubles stay doubles (100.0, -1.0); integers stay integers.
        for (const char* piece : {R"("position":3,)", R"("lastLapTime":"1:23.456")", R"("bestLapTime":"N/A")",
                                  R"("fuelLevel":100.0,)", R"("lapDeltaToBest":-1.0,)", R"("sessionLapsRemain":-1,)",
                                  R"("gear":0,)", R"("incidentCountTotal":4,)", R"("engineWarnings":["Water Temp"])",
                                  R"("simGear":{"wheelBase":"DD2","pedals":"V3"})", R"("gapAhead":-1.0,)",
                                  R"("driverAhead":null,"driverBehind":null})"})
            QVERIFY2(text.contains(QString::fromUtf8(piece)), piece);
        // The lapTime value is left unchecked: the match stops at its opening quote and resumes
        // after its closing quote.
        QVERIFY2(text.contains(QStringLiteral(R"("driversList":[{"name":"Max","position":1,"lapTime":")")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral(R"(","license":"A 4.2","iRating":5100}])")));
    }

    // The expected text is hexadecimal with 0x and at least four zero-padded digits, so 8 gives
    // "0x0008". Wider values keep every digit: 0x10000 has five.
    void trackFlags_data()
    {
        QTest::addColumn<qint64>("flags");
        QTest::addColumn<QString>("text");
        QTest::newRow("yellow") << qint64(0x8) << "0x0008";
        QTest::newRow("five digits") << qint64(0x10000) << "0x10000";
        QTest::newRow("none") << qint64(0) << "0x0000";
        // Held as qint64, the top bit of a 32-bit flag word stays a positive value instead of a
        // negative int.
        QTest::newRow("start go") << qint64(0x80000000LL) << "0x80000000";
    }
    void trackFlags()
    {
        QFETCH(qint64, flags);
        QFETCH(QString, text);
        QCOMPARE(trackFlagsText(flags), text);
    }

    // gapToMe is taken from the side facing the player: a car ahead gives its GapToBehind (0.8), a
    // car behind its GapToAhead (1.5). Key order here differs from the driversList entries.
    void neighbours_data()
    {
        QTest::addColumn<QVariantMap>("entry");
        QTest::addColumn<bool>("ahead");
        QTest::addColumn<QString>("json");
        QTest::newRow("ahead: gap is its GapToBehind")
            << QVariantMap{{"Name", "Max"}, {"Position", 2}, {"LastLapTime", 90.0}, {"License", "A"}, {"IRating", 4000},
                           {"GapToAhead", 3.0}, {"GapToBehind", 0.8}}
            << true << R"({"name":"Max","position":2,"gapToMe":0.8,"lapTime":"1:30.000","iRating":4000,"license":"A"})";
        QTest::newRow("behind: gap is its GapToAhead")
            << QVariantMap{{"Name", "Lan"}, {"Position", 4}, {"LastLapTime", 91.0}, {"License", "B"}, {"IRating", 3000},
                           {"GapToAhead", 1.5}, {"GapToBehind", 2.5}}
            << false << R"({"name":"Lan","position":4,"gapToMe":1.5,"lapTime":"1:31.000","iRating":3000,"license":"B"})";
        // Each absent field falls back to its own default: "Unknown", -1, -1.0, "N/A", 0 and
        // "N/A".
        QTest::newRow("missing fields") << QVariantMap{} << true
                                        << R"({"name":"Unknown","position":-1,"gapToMe":-1.0,"lapTime":"N/A","iRating":0,"license":"N/A"})";
    }
    void neighbours()
    {
        QFETCH(QVariantMap, entry);
        QFETCH(bool, ahead);
        QFETCH(QString, json);
        QCOMPARE(QString::fromStdString(neighbourEntry(entry, ahead).dump()), json);
        // No entry gives JSON null whichever side is asked for, the form driverAhead and
        // driverBehind take in the context.
        QVERIFY(neighbourEntry(std::nullopt, ahead).is_null());
    }

    // A null previous answer yields the system and user messages only. A non-empty one adds an
    // assistant message at index 1.
    void chatBody()
    {
        const json context = {{"userPrompt", "fuel?"}};
        const QByteArray first = chatRequestBody(QString(), context);
        const QByteArray later = chatRequestBody(QStringLiteral("Box now."), context);
        const json a = json::parse(first.toStdString());
        const json b = json::parse(later.toStdString());
        QCOMPARE(a["messages"].size(), size_t(2));
        QCOMPARE(b["messages"].size(), size_t(3));
        QCOMPARE(QString::fromStdString(b["messages"][1].dump()), QStringLiteral(R"({"role":"assistant","content":"Box now."})"));
        // The user message carries the context as a compact JSON string, not as a nested object.
        QCOMPARE(QString::fromStdString(a["messages"][1]["content"].get<std::string>()), QStringLiteral(R"({"userPrompt":"fuel?"})"));
        // Matching raw bytes pins the key order and the number forms, e.g. temperature written as
        // 0.9.
        QVERIFY(first.startsWith(R"({"model":"gpt-4","temperature":0.9,"max_tokens":150,"messages":[{"role":"system","content":)"));
    }

    // The prompt is split on blank lines into five paragraphs, and only a few anchors in them are
    // checked. The second paragraph ends with a trailing space, and the curly quotes around
    // Unknown are part of the expected text.
    void personaPrompt()
    {
        const QString prompt = corvinPersonaPrompt();
        const QStringList paragraphs = prompt.split(QStringLiteral("\n\n"));
        QCOMPARE(paragraphs.size(), 5);
        QVERIFY(prompt.endsWith(QStringLiteral("look like a genius.\n")));
        QVERIFY(paragraphs[1].endsWith(QStringLiteral("unless it's critical. ")));
        QVERIFY(paragraphs[3].contains(QStringLiteral("missing or ‘Unknown’, assume they're")));
        QVERIFY(paragraphs[0].startsWith(QStringLiteral("You are Corvin — a foul-mouthed")));
    }

    // A missing or null "text" reads as an empty transcript. A body that is not a JSON object, or
    // not JSON at all, throws std::runtime_error.
    void replies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("throws");
        QTest::newRow("text") << QByteArray(R"({"text":"box box"})") << "box box" << false;
        QTest::newRow("missing") << QByteArray(R"({})") << "" << false;
        QTest::newRow("null") << QByteArray(R"({"text":null})") << "" << false;
        QTest::newRow("not an object") << QByteArray(R"(["text"])") << "" << true;
        QTest::newRow("not JSON") << QByteArray("oops") << "" << true;
    }
    void replies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QFETCH(bool, throws);
        bool thrown = false;
        QString got;
        // got keeps its empty value when the call throws, so the empty expected text also holds
        // for the throwing rows.
        try {
            got = transcriptFromReply(body);
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        QCOMPARE(thrown, throws);
        QCOMPARE(got, text);
    }

    // Content comes from choices[0].message.content. Token counts read as 0 when "usage" is
    // absent, and a missing content throws.
    void chatAnswer()
    {
        const ChatAnswer full = chatAnswerFromReply(
            R"({"choices":[{"message":{"content":"Push."}}],"usage":{"prompt_tokens":10,"completion_tokens":2,"total_tokens":12}})");
        QCOMPARE(full.content, QStringLiteral("Push."));
        QCOMPARE(full.totalTokens, 12);
        QCOMPARE(full.promptTokens, 10);
        const ChatAnswer bare = chatAnswerFromReply(R"({"choices":[{"message":{"content":"Push."}}]})");
        QCOMPARE(bare.promptTokens + bare.completionTokens + bare.totalTokens, 0);
        QVERIFY(!full.cutAtTokenLimit);
        // Of the cases shown, only finish_reason "length" marks the answer as cut; "stop" and an
        // absent reason do not.
        QVERIFY(chatAnswerFromReply(R"({"choices":[{"message":{"content":"Push and"},"finish_reason":"length"}]})").cutAtTokenLimit);
        QVERIFY(!chatAnswerFromReply(R"({"choices":[{"message":{"content":"Push."},"finish_reason":"stop"}]})").cutAtTokenLimit);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, chatAnswerFromReply(R"({"choices":[{"message":{}}]})"));
        // Curly quotes become straight ones and the outer spaces are trimmed.
        QCOMPARE(straightenQuotes(QStringLiteral(" “Box” ‘now’ ")), QStringLiteral(R"("Box" 'now')"));
        // Each occurrence of the key in the text is replaced by <redacted>.
        QCOMPARE(redactKey(QStringLiteral("bad key sk-1 sent"), QStringLiteral("sk-1")), QStringLiteral("bad key <redacted> sent"));
    }

    // What is spoken of a long answer: whole sentences up to the limit.
    void cutAtSentenceEnd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("fits whole") << "Box now. Tyres are gone." << 24 << "Box now. Tyres are gone.";
        // At limit 23 the whole 24-character text is one over, so "Tyres are gone." is dropped and
        // the 8-character "Box now." remains.
        QTest::newRow("one over: the last sentence goes") << "Box now. Tyres are gone." << 23 << "Box now.";
        // "Box now! Push hard." is exactly 19 characters, so a sentence ending at the limit is
        // kept.
        QTest::newRow("sentence end exactly at the limit") << "Box now! Push hard. Go." << 19 << "Box now! Push hard.";
        // "Why? He said "push."" is 20 characters: the closing quote stays with its sentence.
        QTest::newRow("question and closing quote") << "Why? He said \"push.\" Then more text." << 22 << "Why? He said \"push.\"";
        // The point in 1.5 ends no sentence, so the cut falls at a word. "Gap is 1.5 seconds" is
        // 18 characters, plus the ellipsis makes 19, within 20.
        QTest::newRow("a decimal point is no sentence end") << "Gap is 1.5 seconds and closing. Next." << 20 << "Gap is 1.5 seconds…";
        QTest::newRow("ellipsis ends a sentence") << QStringLiteral("Wait for it… Now go go go.") << 14 << QStringLiteral("Wait for it…");
        // "Push push…" is 10 characters; one more word would make 15, over 12.
        QTest::newRow("first sentence too long: cut at a word") << "Push push push push push." << 12 << "Push push…";
        // A single word is cut hard: 7 letters plus the ellipsis fill the limit of 8.
        QTest::newRow("one long word") << "Aaaaaaaaaaaaaaaaaaaa" << 8 << "Aaaaaaa…";
        QTest::newRow("spaces around are dropped") << "  Box now.  " << 8 << "Box now.";
    }
    void cutAtSentenceEnd()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, spoken);
        const QString cut = gridhawk::cutAtSentenceEnd(text, limit);
        QCOMPARE(cut, spoken);
        // Every result fits the limit, with the appended ellipsis counted as one character.
        QVERIFY(cut.size() <= limit);
    }

    // Text after the last sentence end is dropped; text with no sentence end is kept whole.
    void anUnfinishedSentenceIsDropped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::newRow("cut mid-sentence") << "Box now. Tyres are gone. The rear left is" << "Box now. Tyres are gone.";
        QTest::newRow("already whole") << "Box now." << "Box now.";
        QTest::newRow("no sentence finished") << "The rear left is" << "The rear left is";
    }
    void anUnfinishedSentenceIsDropped()
    {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QCOMPARE(withoutUnfinishedSentence(text), kept);
    }
};

QTEST_MAIN(TestVoiceCommandRequest)
#include "tst_voice_command_request.moc"
