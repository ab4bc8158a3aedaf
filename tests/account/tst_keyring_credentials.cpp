// The remembered password through the real credential store: a Secret Service keyring on the
// session bus (scripts/ci/with-keyring.sh starts an unlocked one).

#include "app/account/account_page_state.h"
#include "app/globals.h"
#include "platform/core/app_config.h"
#include "platform/credentials/credential_store.h"
#include "platform/device/device_id.h"
#include "platform/registry/platform_registry.h"
#include "platform/settings/settings_store.h"
#include "tests/support/cloud_fixture.h"
#include "tests/support/fake_device_id.h"

#include <QCoro/QCoroTask>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace gridhawk;

class TestKeyringCredentials : public QObject {
    Q_OBJECT
private:
    QString m_service;

    // A keyring waiting for a prompt blocks the calling thread, so the watchdog is a thread of
    // its own: it ends the test with a reason instead of letting it hang until the time-out.
    struct Watchdog {
        std::mutex mutex;
        std::condition_variable stopped;
        bool done = false;
        std::thread thread;
        void start()
        {
            done = false;
            thread = std::thread([this] {
                std::unique_lock lock(mutex);
                if (!stopped.wait_for(lock, std::chrono::seconds(40), [this] { return done; })) {
                    std::fputs("FAIL: the keyring did not answer within 40 s: is it locked or waiting for a prompt?\n", stderr);
                    std::_Exit(1);
                }
            });
        }
        void stop()
        {
            {
                std::lock_guard lock(mutex);
                done = true;
            }
            stopped.notify_all();
            if (thread.joinable())
                thread.join();
        }
    } m_watchdog;

private Q_SLOTS:
    void init() { m_watchdog.start(); }
    void cleanup() { m_watchdog.stop(); }

    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("no session bus: run under dbus-run-session with scripts/ci/with-keyring.sh");
        // A service name of this run only, so parallel runs never share entries.
        m_service = QStringLiteral("Gridhawk Pro test %1").arg(QCoreApplication::applicationPid());
    }

    void writeReadRemove()
    {
        KeychainCredentialStore store(m_service);
        const QString secret = QStringLiteral("pässwörd 🏁 with blanks ");
        QCoro::waitFor(store.writeSecret(QStringLiteral("entry"), secret));
        QCOMPARE(QCoro::waitFor(store.readSecret(QStringLiteral("entry"))), std::optional<QString>(secret));
        QCoro::waitFor(store.writeSecret(QStringLiteral("entry"), QStringLiteral("second")));
        QCOMPARE(QCoro::waitFor(store.readSecret(QStringLiteral("entry"))), std::optional<QString>(QStringLiteral("second")));
        QCoro::waitFor(store.removeSecret(QStringLiteral("entry")));
        QCOMPARE(QCoro::waitFor(store.readSecret(QStringLiteral("entry"))), std::nullopt);
        QCoro::waitFor(store.removeSecret(QStringLiteral("entry")));  // missing is fine
    }

    // Remember Me through the account page with the real keyring and a real settings file: the
    // next page shows e-mail and password, and the settings file holds no password.
    void rememberMeRoundTrip()
    {
        QTemporaryDir dir;
        FileSettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
        KeychainCredentialStore store(m_service);
        testing::CloudFixture cloud;  // registers the real local back end's services
        testing::FakeDeviceIdSource device;
        AppConfig config;
        setSettingsStore(&settings);
        setCredentialStore(&store);
        setDeviceIdSource(&device);
        setAppConfig(&config);
        const QString password = QStringLiteral("Keyring-Secret-42");
        const QString uid = cloud.signUp(QStringLiteral("ada@example.com"), password).uid;
        cloud.seed(QStringLiteral("users/") + uid, {{QStringLiteral("email"), QStringLiteral("ada@example.com")}});
        cloud.signOut();

        {
            AccountPageState page;
            QCoro::waitFor(page.loadSavedLogin());
            page.setIsSignUpMode(false);
            page.emailField()->setText(QStringLiteral("ada@example.com"));
            page.passwordField()->setText(password);
            page.setRememberMe(true);
            QCoro::waitFor(page.submitFormTask());
            QVERIFY(page.signedIn());
        }
        QFile file(settings.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray onDisk = file.readAll();
        QVERIFY(onDisk.contains("ada@example.com"));
        QVERIFY(!onDisk.contains(password.toUtf8()));
        QVERIFY(!onDisk.contains("saved_password"));

        {
            AccountPageState page;
            QCoro::waitFor(page.loadSavedLogin());
            QCOMPARE(page.emailField()->text(), QStringLiteral("ada@example.com"));
            QCOMPARE(page.passwordField()->text(), password);
            QVERIFY(page.rememberMe());
        }
        QCoro::waitFor(store.removeSecret(AccountPageState::credentialKey()));
        setSettingsStore(nullptr);
        setCredentialStore(nullptr);
        setDeviceIdSource(nullptr);
        setAppConfig(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestKeyringCredentials)
#include "tst_keyring_credentials.moc"
