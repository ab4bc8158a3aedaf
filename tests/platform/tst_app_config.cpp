#include "platform/core/app_config.h"

#include <QtTest>

using namespace gridhawk;

class TestAppConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void missingFileMeansDefaults()
    {
        AppConfig config;
        QVERIFY(config.loadFile(QStringLiteral("/nonexistent/gridhawk.json")));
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
        QVERIFY(!config.loadFile(file.fileName(), &error));
        QVERIFY(error.contains(file.fileName()));
        QVERIFY(!config.contains(QStringLiteral("not")));
    }

    void secretsPreferTheEnvironment()
    {
        AppConfig config;
        config.set(QStringLiteral("ai.apiKey"), QStringLiteral("from-file"));
        QCOMPARE(AppConfig::environmentNameFor(QStringLiteral("ai.apiKey")), QStringLiteral("GRIDHAWK_AI_APIKEY"));
        qunsetenv("GRIDHAWK_AI_APIKEY");
        QCOMPARE(config.secret(QStringLiteral("ai.apiKey")), QStringLiteral("from-file"));
        qputenv("GRIDHAWK_AI_APIKEY", "from-env");
        QCOMPARE(config.secret(QStringLiteral("ai.apiKey")), QStringLiteral("from-env"));
        qunsetenv("GRIDHAWK_AI_APIKEY");
    }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_app_config.moc"
