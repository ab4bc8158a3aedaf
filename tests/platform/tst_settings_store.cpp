/*
 * Checks FileSettingsStore, which saves each typed value to a JSON file as it is set; a fresh
 * store on the same path reads back what reached the disk. Values keep their kind, so a getter of
 * another kind finds nothing. Remove and clear save and signal changes. A corrupt or mistyped file
 * is renamed aside and reported through loadError, and a failed save keeps the old value. The test
 * executable also runs itself as a child writer that is killed mid-save, to show the file stays
 * readable.
 */
#include "platform/settings/settings_store.h"

#include <QtTest>

using namespace gridhawk;

// Started as a child with GRIDHAWK_SETTINGS_WRITER=<path>: saves without end until it is killed,
// saying "saved" once GRIDHAWK_SETTINGS_SAVES pairs of saves are on the disk.
static int runWriter(const QString& path)
{
    FileSettingsStore store(path);
    // qMax turns an unset variable (read as 0) into 1, so the child announces after its first
    // pair.
    const int announceAfter = qMax(1, qEnvironmentVariableIntValue("GRIDHAWK_SETTINGS_SAVES"));
    QString big(4000, QLatin1Char('x'));
    // The loop never ends; only the parent's kill stops the process.
    for (int i = 0;; ++i) {
        store.setInt(QStringLiteral("counter"), i);
        store.setString(QStringLiteral("payload"), big + QString::number(i));
        // With GRIDHAWK_SETTINGS_SAVES=3 the announcement comes after i=2, once three
        // counter-and-payload pairs are written.
        if (i + 1 == announceAfter) {
            std::fputs("saved\n", stdout);
            std::fflush(stdout);
        }
    }
}

class TestSettingsStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void kindsAreKeptApart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        {
            FileSettingsStore store(path);
            QVERIFY(store.setInt(QStringLiteral("i"), 7));
            QVERIFY(store.setDouble(QStringLiteral("d"), 1.0));
            QVERIFY(store.setBool(QStringLiteral("b"), false));
            QVERIFY(store.setString(QStringLiteral("s"), QStringLiteral("Räikkönen 🏁")));
            // The empty string in the list must survive the round trip as its own item.
            QVERIFY(store.setStringList(QStringLiteral("l"), {QStringLiteral("a"), QString()}));
        }
        FileSettingsStore store(path);
        QCOMPARE(store.loadError(), QString());
        QCOMPARE(store.getInt(QStringLiteral("i")), std::optional<int>(7));
        QCOMPARE(store.getDouble(QStringLiteral("d")), std::optional<double>(1.0));
        QCOMPARE(store.getBool(QStringLiteral("b")), std::optional<bool>(false));
        QCOMPARE(store.getString(QStringLiteral("s")), std::optional<QString>(QStringLiteral("Räikkönen 🏁")));
        QCOMPARE(store.getStringList(QStringLiteral("l")), std::optional<QStringList>({QStringLiteral("a"), QString()}));
        // A real 1.0 is not an int, an int is not a double, a bool is not a string.
        QVERIFY(!store.getInt(QStringLiteral("d")));
        QVERIFY(!store.getDouble(QStringLiteral("i")));
        QVERIFY(!store.getString(QStringLiteral("b")));
        QVERIFY(!store.getInt(QStringLiteral("missing")));
    }

    void removeAndClear()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        FileSettingsStore store(path);
        store.setInt(QStringLiteral("a"), 1);
        store.setInt(QStringLiteral("b"), 2);
        // The spy is made after the setup saves, so only the removal is counted.
        QSignalSpy changed(&store, &SettingsStore::changed);
        QVERIFY(store.remove(QStringLiteral("a")));
        QCOMPARE(changed.size(), 1);
        // A separate store on the same path shows the removal reached the file, not just memory.
        QCOMPARE(FileSettingsStore(path).keys(), QStringList{QStringLiteral("b")});
        QVERIFY(store.clear());
        QVERIFY(FileSettingsStore(path).keys().isEmpty());
    }

    void corruptFileIsKeptAsideAndReported()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A cut-off JSON document, to be treated as corrupt.
        file.write("{\"format\":1,\"values\":{\"a\":{\"kind\":\"int\",");
        file.close();

        FileSettingsStore store(path);
        QVERIFY(store.loadError().contains(QStringLiteral("corrupt")));
        QVERIFY(store.keys().isEmpty());
        // The damaged file is moved aside under a corrupt-suffixed name, exactly once.
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("settings.json.corrupt-*")});
        QCOMPARE(aside.size(), 1);
        QFile kept(dir.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QVERIFY(kept.readAll().startsWith("{\"format\":1"));
        // The next save writes a fresh file and leaves the damaged one alone.
        QVERIFY(store.setInt(QStringLiteral("a"), 1));
        QCOMPARE(FileSettingsStore(path).getInt(QStringLiteral("a")), std::optional<int>(1));
        QVERIFY(QFile::exists(dir.filePath(aside.first())));
    }

    void valueOfWrongKindInFileIsCorrupt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Valid JSON, but the value does not match its declared kind, which also counts as
        // corruption.
        file.write(R"({"format":1,"values":{"a":{"kind":"int","value":"seven"}}})");
        file.close();
        FileSettingsStore store(path);
        QVERIFY(!store.loadError().isEmpty());
    }

    void failedSaveKeepsOldValue()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("ro"));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/settings.json");
        FileSettingsStore store(path);
        QVERIFY(store.setInt(QStringLiteral("a"), 1));
        // Without write permission on the folder, the next save cannot succeed.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // Root or some file systems ignore the permission; write access is restored before
        // skipping so the temporary folder can be removed.
        if (QFileInfo(folder).isWritable() || ::geteuid() == 0) {
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QSKIP("permissions are not enforced for this user");
        }
        QVERIFY(!store.setInt(QStringLiteral("a"), 2));
        QVERIFY(!store.lastError().isEmpty());
        QCOMPARE(store.getInt(QStringLiteral("a")), std::optional<int>(1));
        // Restored so QTemporaryDir can delete the folder.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void killedWriterLeavesAReadableFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        for (int round = 0; round < 5; ++round) {
            QProcess writer;
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("GRIDHAWK_SETTINGS_WRITER"), path);
            // Each round is killed at another point of the writing.
            const int saves[] = {1, 2, 3, 5, 8};
            env.insert(QStringLiteral("GRIDHAWK_SETTINGS_SAVES"), QString::number(saves[round]));
            writer.setProcessEnvironment(env);
            // The child is this same executable; main sees GRIDHAWK_SETTINGS_WRITER and runs
            // runWriter instead of the tests.
            writer.start(QCoreApplication::applicationFilePath(), {});
            // Blocks until the child prints "saved", so the kill comes after at least that many
            // pairs are on disk.
            QVERIFY(writer.waitForReadyRead(10000));
            QCOMPARE(writer.readLine().trimmed(), QByteArray("saved"));
            writer.kill();  // while it goes on saving
            QVERIFY(writer.waitForFinished(10000));

            FileSettingsStore store(path);
            QVERIFY2(store.loadError().isEmpty(), qPrintable(store.loadError()));
            // Whole pairs were saved before the kill, so both values are there.
            const std::optional<int> counter = store.getInt(QStringLiteral("counter"));
            QVERIFY(counter);
            const QString payload = store.getString(QStringLiteral("payload")).value_or(QString());
            // Each save is whole: the payload belongs to this counter or to the one before.
            QVERIFY2(payload.endsWith(QString::number(*counter)) || payload.endsWith(QString::number(*counter - 1)),
                     qPrintable(QStringLiteral("counter %1, payload ending %2").arg(*counter).arg(payload.right(6))));
        }
    }
};

// A custom main, not QTEST_MAIN, so the same binary can start as the child writer.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString writerPath = qEnvironmentVariable("GRIDHAWK_SETTINGS_WRITER");
    // In writer mode the tests never run; runWriter only ends when killed.
    if (!writerPath.isEmpty())
        return runWriter(writerPath);
    TestSettingsStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings_store.moc"
