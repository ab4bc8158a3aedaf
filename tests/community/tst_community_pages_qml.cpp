// Qt Quick Test of the marketplace and paint showcase pages and their dialogs over the real local
// cloud back end. The QML side reaches the fixture as the context property `backend`.

#include "app/qml_registration.h"
#include "tests/community/community_fixture.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include <memory>

using namespace gridhawk;
using namespace Qt::Literals::StringLiterals;

// Exposes fixture operations to the QML test cases as invokable methods on one object; every
// method except reset and release dereferences m_fixture, so after release a test must call reset
// before anything else.
class CommunityTestBackend : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void release() { m_fixture.reset(); }
    Q_INVOKABLE void reset()
    {
        // The previous fixture is destroyed before the next one is built, so two fixtures never
        // exist side by side.
        m_fixture.reset();
        m_fixture = std::make_unique<testing::CommunityFixture>();
    }
    Q_INVOKABLE QString signUp(const QString& email, const QString& first, const QString& last)
    {
        return m_fixture->userWithProfile(email, first, last).uid;
    }
    Q_INVOKABLE void signInAs(const QString& email) { m_fixture->cloud.signInAs(email); }
    Q_INVOKABLE void signOut() { m_fixture->cloud.signOut(); }
    // Adds an item as the signed-in user, with two pictures, now.
    Q_INVOKABLE QString addItem(const QString& collection, const QVariantMap& fields)
    {
        QVariantMap data = fields;
        const auto user = m_fixture->cloud.auth().currentUser();
        // With nobody signed in, the item still gets a userId, just an empty one.
        data.insert(u"userId"_s, user ? user->uid : QString());
        data.insert(u"timestamp"_s, cloud::FieldValue::serverTimestamp());
        data.insert(u"imageUrls"_s, m_fixture->storedPictures(2, collection, u"item"_s));
        // Each added item moves the fixture clock by 1000 ms, so items added one after another are
        // a second apart.
        m_fixture->clock.advance(1000);
        // Blocks until the add finishes and returns the task's result as a string.
        return testing::awaitTask(m_fixture->cloud.documents().add(collection, data));
    }
    Q_INVOKABLE void answerPick(int pictures) { m_fixture->files.pick(m_fixture->makePictures(pictures, u"pick"_s)); }
    Q_INVOKABLE int count(const QString& collection) { return static_cast<int>(m_fixture->all(collection).size()); }
    Q_INVOKABLE QVariantMap first(const QString& collection)
    {
        const auto docs = m_fixture->all(collection);
        // An empty collection gives an empty map; otherwise the data of whichever document all()
        // lists first.
        return docs.isEmpty() ? QVariantMap() : docs.first().data;
    }
    Q_INVOKABLE QStringList shared() const { return m_fixture->share.shared; }
    Q_INVOKABLE int storedFiles(const QString& folder) { return static_cast<int>(m_fixture->storedFiles(folder).size()); }

private:
    std::unique_ptr<testing::CommunityFixture> m_fixture;
};

class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        registerAllQmlTypes();
        // Each engine start gets a fresh fixture before QML can reach the backend.
        m_backend.reset();
        // The context property points at the member, so Setup must outlive the engine's use of it.
        engine->rootContext()->setContextProperty(u"backend"_s, &m_backend);
    }
    // Only the fixture goes; the backend object stays, because the engine's context property still
    // points at it.
    void cleanupTestCase() { m_backend.release(); }

private:
    CommunityTestBackend m_backend;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_community_pages_qml, Setup)
#include "tst_community_pages_qml.moc"
