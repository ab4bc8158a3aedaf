// Qt Quick Test of the account page's QML: the form, its messages and the switch to the profile,
// over the in-memory cloud. The QML side reaches the fixture as the context property `backend`.

#include "app/qml_registration.h"
#include "tests/account/account_test_fixture.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include <memory>

using namespace gridhawk;

class AccountTestBackend : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void reset()
    {
        m_fixture.reset();  // the old fixture restores the globals when it goes, so it goes first
        m_fixture = std::make_unique<testing::AccountFixture>();
    }
    Q_INVOKABLE QString addSignedOutUser(const QString& email, const QString& password, const QString& deviceId)
    {
        const QString uid = m_fixture->addUser(email, password, deviceId);
        m_fixture->auth.user.reset();
        return uid;
    }
    Q_INVOKABLE QVariantMap userDocument(const QString& uid) const { return m_fixture->userDocument(uid); }
    Q_INVOKABLE QString signedInUid() const { return m_fixture->auth.user ? m_fixture->auth.user->uid : QString(); }
    Q_INVOKABLE QStringList resetMails() const { return m_fixture->auth.resetMails; }
    Q_INVOKABLE QString password(const QString& email) const { return m_fixture->auth.accounts.value(email).password; }
    Q_INVOKABLE int accountCount() const { return static_cast<int>(m_fixture->auth.accounts.size()); }

private:
    std::unique_ptr<testing::AccountFixture> m_fixture;
};

class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        registerAllQmlTypes();
        m_backend.reset();
        engine->rootContext()->setContextProperty(QStringLiteral("backend"), &m_backend);
    }

private:
    AccountTestBackend m_backend;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_account_page_qml, Setup)
#include "tst_account_page_qml.moc"
