// Without any keyring the credential store fails; it never falls back to keeping the secret in a
// plain settings file. The test runs with no session bus at all and its own config folder.

#include "platform/credentials/credential_store.h"

#include <QCoro/QCoroTask>
#include <QtTest>

using namespace gridhawk;

namespace {
QTemporaryDir* g_home = nullptr;
}

class TestCredentialStoreUnavailable : public QObject {
    Q_OBJECT
private:
    template <typename T>
    static QString failureOf(QCoro::Task<T>&& task)
    {
        QString failure;
        QCoro::waitFor([&](QCoro::Task<T> t) -> QCoro::Task<> {
            try {
                co_await std::move(t);
            } catch (const CredentialError& error) {
                failure = error.text();
            }
        }(std::move(task)));
        return failure;
    }
    static QStringList filesUnder(const QString& dir)
    {
        QStringList files;
        QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

private Q_SLOTS:
    void everyCallFailsAndNothingIsWritten()
    {
        KeychainCredentialStore store(QStringLiteral("Gridhawk Pro test"));
        QVERIFY(!failureOf(store.writeSecret(QStringLiteral("entry"), QStringLiteral("top-secret"))).isEmpty());
        QVERIFY(!failureOf(store.readSecret(QStringLiteral("entry"))).isEmpty());
        QVERIFY(!failureOf(store.removeSecret(QStringLiteral("entry"))).isEmpty());
        for (const QString& file : filesUnder(g_home->path())) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(!f.readAll().contains("top-secret"), qPrintable(file));
        }
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir home;
    g_home = &home;
    // No bus to reach a keyring on, and a home of our own where a plaintext fallback would write.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/gridhawk-test-bus");
    qunsetenv("DISPLAY");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    QCoreApplication app(argc, argv);
    TestCredentialStoreUnavailable test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_credential_store_unavailable.moc"
