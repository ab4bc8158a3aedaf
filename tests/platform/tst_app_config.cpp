/*
 * Checks how AppConfig loads a JSON settings file and answers typed lookups by dotted key, such as
 * "feeds.overlayPort", falling back to a given default. A missing file counts as a successful
 * load. A broken file makes loadFile return false and report the path, the parser's complaint and
 * the line, column and byte of the mistake; nothing from it stays loaded, not even values set
 * beforehand. A later good load clears the error. Secrets read an environment variable named after
 * the key in preference to the file's value.
 */
#include "platform/core/app_config.h"

#include <QtTest>

using namespace gridhawk;

namespace {

// Writes gridhawk.json in `dir` (replacing what was there) and returns its path.
QString writeConfig(const QTemporaryDir& dir, const QByteArray& content)
{
    QFile file(dir.filePath(QStringLiteral("gridhawk.json")));
    // Truncate matters because topLevelThatIsNoObjectIsBroken writes the same file twice, and any
    // tail left from an earlier, longer write would corrupt the next content.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    // The file is not closed explicitly; QFile's destructor closes and flushes it when the
    // function returns, before any test reads it.
    file.write(content);
    return file.fileName();
}

}  // namespace

class TestAppConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void missingFileMeansDefaults()
    {
        AppConfig config;
        // A file that does not exist is not an error: loadFile still returns true and every lookup
        // falls back.
        QVERIFY(config.loadFile(QStringLiteral("/nonexistent/gridhawk.json")));
        // The second argument is the fallback; it is returned because the key was never loaded.
        QCOMPARE(config.integer(QStringLiteral("feeds.overlayPort"), 5005), 5005);
        QCOMPARE(config.string(QStringLiteral("ai.baseUrl"), QStringLiteral("x")), QStringLiteral("x"));
    }

    void nestedKeysAndKinds()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("gridhawk.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"feeds": {"overlayPort": 6005, "bindAddress": "127.0.0.1"}, "cloud": {"backend": "local"}, "flag": true, "ratio": 1.5})");
        file.close();
        AppConfig config;
        // Nested JSON objects are reached through dotted keys, and each getter reads one JSON
        // kind: integer, string, boolean or real.
        QVERIFY(config.loadFile(file.fileName()));
        QCOMPARE(config.integer(QStringLiteral("feeds.overlayPort")), 6005);
        QCOMPARE(config.string(QStringLiteral("feeds.bindAddress")), QStringLiteral("127.0.0.1"));
        QCOMPARE(config.string(QStringLiteral("cloud.backend")), QStringLiteral("local"));
        QCOMPARE(config.boolean(QStringLiteral("flag")), true);
        QCOMPARE(config.real(QStringLiteral("ratio")), 1.5);
    }

    void malformedFileIsAnErrorAndKeepsDefaults()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("gridhawk.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
        file.close();
        AppConfig config;
        QString error;
        // The failure comes back both as false and through the optional error string, which names
        // the file.
        QVERIFY(!config.loadFile(file.fileName(), &error));
        QVERIFY(error.contains(file.fileName()));
        // Even the text before the mistake leaves no key behind.
        QVERIFY(!config.contains(QStringLiteral("not")));
    }

    // A file that cannot be used says which file, what the parser found and where the mistake is
    // (line and column as an editor shows them, and the byte: the first character of what cannot
    // stand there, not the place the parser had read on to), and that defaults apply; nothing of
    // it is loaded.
    void brokenFileSaysWhereItBroke_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("position");
        QTest::newRow("truncated file") << QByteArray("{\n  \"cloud\": {\n    \"backend\": \"parse\",\n    \"parse\": {\"appId\": \"gh")
                                        << "unterminated string" << "line 4, column 27 (byte 65)";  // the end of the file
        QTest::newRow("bad literal on line 3 of four") << QByteArray("{\n  \"a\": 1,\n  \"b\": tru\n}\n")
                                                       << "illegal value" << "line 3, column 8 (byte 19)";  // at "tru"
        QTest::newRow("bad literal mid-line") << QByteArray("{\"a\": tru, \"b\": 2}") << "illegal value"
                                              << "line 1, column 7 (byte 6)";
        // The error lands on the number's first character, byte 6, not on the second point the
        // parser stopped at.
        QTest::newRow("number with two points") << QByteArray("{\"a\": 1.2.3, \"b\": 2}") << "unterminated object"
                                                << "line 1, column 7 (byte 6)";
        QTest::newRow("missing comma on line 3") << QByteArray("{\n  \"a\": 1\n  \"b\": 2\n}\n")
                                                 << "unterminated object" << "line 3, column 3 (byte 13)";  // at the quote of "b"
        QTest::newRow("name without quotes") << QByteArray("{\n  backend: \"local\"\n}") << "unterminated object"
                                             << "line 2, column 3 (byte 4)";
        QTest::newRow("comma before the closing bracket") << QByteArray("{\"a\": [1, 2,\n]}")
                                                          << "object is missing after a comma" << "line 1, column 12 (byte 11)";
        QTest::newRow("broken escape") << QByteArray("{\"a\": \"\\u12\"}") << "invalid escape sequence"
                                       << "line 1, column 8 (byte 7)";
        // "ë" takes two bytes in UTF-8, so the quote at byte 16 is only the 16th character, giving
        // column 16 rather than 17.
        QTest::newRow("column counts characters, not bytes")
            << QByteArray("{\"name\": \"Zoë\" \"x\"}") << "unterminated object" << "line 1, column 16 (byte 16)";
        QTest::newRow("garbage after the object") << QByteArray("{\"a\": 1}\nx") << "garbage at the end of the document"
                                                  << "line 2, column 1 (byte 9)";
        // An empty file is still an error, placed at the very first position.
        QTest::newRow("empty file") << QByteArray() << "illegal value" << "line 1, column 1 (byte 0)";
        QTest::newRow("number beyond a double") << QByteArray("{\"a\": 1,\n \"b\": 1e999}") << "illegal number"
                                                << "line 2, column 7 (byte 15)";
    }
    void brokenFileSaysWhereItBroke()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, problem);
        QFETCH(QString, position);
        QTemporaryDir dir;
        const QString path = writeConfig(dir, content);
        AppConfig config;
        // A value set before the load shows that a failed load discards it rather than keeping
        // earlier state.
        config.set(QStringLiteral("cloud.backend"), QStringLiteral("left over"));
        QString error;
        QVERIFY(!config.loadFile(path, &error));
        // The path appears in the platform's native separator form, so the expected text must
        // convert it the same way.
        const QString expected = QStringLiteral("⚠️ Configuration %1 is broken: %2 at %3. Running on defaults.")
                                     .arg(QDir::toNativeSeparators(path), problem, position);
        QCOMPARE(error, expected);
        QCOMPARE(config.loadError(), expected);
        // The path is recorded even when loading fails.
        QCOMPARE(config.path(), path);
        QVERIFY(!config.contains(QStringLiteral("cloud.backend")));  // defaults, nothing left over
    }

    void topLevelThatIsNoObjectIsBroken()
    {
        QTemporaryDir dir;
        const QString path = writeConfig(dir, "[1, 2]");
        AppConfig config;
        QVERIFY(!config.loadFile(path));
        // "[1, 2]" parses as JSON, so this error has no position; it fails only because the top
        // level is an array.
        QCOMPARE(config.loadError(), QStringLiteral("⚠️ Configuration %1 is broken: the top level is not a JSON object. "
                                                    "Running on defaults.")
                                         .arg(QDir::toNativeSeparators(path)));
        // A good file afterwards clears the problem.
        writeConfig(dir, "{\"feeds\": {\"overlayPort\": 6005}}");
        // Reloading the same AppConfig over the corrected file succeeds, empties loadError and
        // makes the new values visible.
        QVERIFY(config.loadFile(path));
        QCOMPARE(config.loadError(), QString());
        QCOMPARE(config.integer(QStringLiteral("feeds.overlayPort")), 6005);
    }

    void secretsPreferTheEnvironment()
    {
        AppConfig config;
        config.set(QStringLiteral("ai.apiKey"), QStringLiteral("from-file"));
        // The variable name is the key upper-cased with dots turned into underscores, after a
        // GRIDHAWK_ prefix: "ai.apiKey" gives GRIDHAWK_AI_APIKEY.
        QCOMPARE(AppConfig::environmentNameFor(QStringLiteral("ai.apiKey")), QStringLiteral("GRIDHAWK_AI_APIKEY"));
        // Unset first so a variable from the surrounding environment cannot decide the file-value
        // check.
        qunsetenv("GRIDHAWK_AI_APIKEY");
        QCOMPARE(config.secret(QStringLiteral("ai.apiKey")), QStringLiteral("from-file"));
        qputenv("GRIDHAWK_AI_APIKEY", "from-env");
        QCOMPARE(config.secret(QStringLiteral("ai.apiKey")), QStringLiteral("from-env"));
        // Unset again so the value set here does not leak into anything run later in the process.
        qunsetenv("GRIDHAWK_AI_APIKEY");
    }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_app_config.moc"
