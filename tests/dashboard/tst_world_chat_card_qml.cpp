// Qt Quick Test of the world chat card's screen over the real embedded cloud back end and the GIF
// service's loopback fixture: rows of own and others' messages, their attachments, the input row
// and the login dialog. The QML side reaches the fixtures as the context property `backend`.

#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/shell/dashboard/world_chat.h"
#include "platform/core/app_config.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/cloud_fixture.h"
#include "tests/support/fake_file_selection.h"
#include "tests/support/fake_url_launcher.h"
#include "tests/support/gif_fixture_server.h"
#include "tests/support/manual_clock.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

#include <memory>

using namespace gridhawk;
using namespace gridhawk::testing;

class WorldChatTestBackend : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString screenshotDir READ screenshotDir CONSTANT)
public:
    ~WorldChatTestBackend() override { clear(); }
    QString screenshotDir() const { return QStringLiteral(GRIDHAWK_BINARY_DIR "/screenshots"); }

    // A fresh back end with nobody signed in, at 9:05 PM on 7 March 2025 local time.
    Q_INVOKABLE void reset()
    {
        clear();
        m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2025, 3, 7), QTime(21, 5)));
        setAppClock(m_clock.get());
        m_cloud = std::make_unique<CloudFixture>(m_clock.get());
        m_cloud->signOut();
        m_files = std::make_unique<FakeFileSelection>();
        m_launcher = std::make_unique<FakeUrlLauncher>();
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kFileSelection), m_files.get());
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kUrlLauncher), m_launcher.get());
        m_gifs = std::make_unique<GifFixtureServer>();
        if (!m_gifs->listen())
            qFatal("the GIF fixture cannot listen");
        m_config = std::make_unique<AppConfig>();
        m_config->set(QStringLiteral("gif.baseUrl"), m_gifs->baseUrl().toString());
        m_config->set(QStringLiteral("gif.apiKey"), GifFixtureServer::kDefaultKey);
        setAppConfig(m_config.get());
        m_dir = std::make_unique<QTemporaryDir>();
    }

    // Creates the account with its user document (no avatar) and leaves it signed in.
    Q_INVOKABLE QString signUp(const QString& email, const QString& firstName, const QString& lastName)
    {
        const QString uid = m_cloud->signUp(email).uid;
        m_cloud->seed(QStringLiteral("users/") + uid, {{QStringLiteral("firstName"), firstName}, {QStringLiteral("lastName"), lastName}});
        return uid;
    }
    Q_INVOKABLE void signInAs(const QString& email) { m_cloud->signInAs(email); }
    Q_INVOKABLE void signOut() { m_cloud->signOut(); }

    // A message of the signed-in user as the card stores it, one minute after the previous one.
    Q_INVOKABLE void post(const QString& text, const QString& gifUrl)
    {
        const QString uid = m_cloud->auth().currentUser()->uid;
        const cloud::DocumentSnapshot sender = runTask(m_cloud->documents().get(QStringLiteral("users/") + uid));
        runTask(m_cloud->documents().add(QString::fromLatin1(world_chat::kCollection),
                                         world_chat::messageDocument(text, gifUrl, uid, sender.data)));
        m_clock->advance(60 * 1000);
    }
    Q_INVOKABLE void advanceMinutes(int minutes) { m_clock->advance(qint64(minutes) * 60 * 1000); }
    // The address of one of the GIF fixture's images.
    Q_INVOKABLE QString gifUrl(const QString& name) const { return m_gifs->mediaUrl(name); }
    // A PDF uploaded to the signed-in user's chat folder; gives its download address.
    Q_INVOKABLE QString uploadPdf(const QString& name)
    {
        const QString path = world_chat::uploadPath(m_cloud->auth().currentUser()->uid, m_clock->nowMs(), name);
        runTask(m_cloud->storage().putBytes(path, QByteArrayLiteral("%PDF-1.4\n%%EOF\n"), QStringLiteral("application/pdf")));
        return runTask(m_cloud->storage().downloadUrl(path)).toString();
    }
    // The file picker's next answer: a new file of that name.
    Q_INVOKABLE QString pickNewFile(const QString& name)
    {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArrayLiteral("%PDF-1.4\n%%EOF\n")) < 0)
            return {};
        m_files->pick({path});
        return path;
    }
    // The stored messages, newest first.
    Q_INVOKABLE QVariantList messages() const
    {
        cloud::Query query;
        query.collectionPath = QString::fromLatin1(world_chat::kCollection);
        query.orderByDescending = QStringLiteral("timestamp");
        QVariantList list;
        for (const cloud::DocumentSnapshot& document : runTask(m_cloud->documents().query(query)))
            list << document.data;
        return list;
    }
    Q_INVOKABLE QStringList openedUrls() const
    {
        QStringList urls;
        for (const QUrl& url : m_launcher->opened)
            urls << url.toString();
        return urls;
    }
    Q_INVOKABLE int gifRequests() const { return int(m_gifs->requests().size()); }

private:
    void clear()
    {
        setAppConfig(nullptr);
        m_cloud.reset();
        PlatformRegistry::instance().clear();
        m_files.reset();
        m_launcher.reset();
        m_gifs.reset();
        setAppClock(nullptr);
        m_clock.reset();
    }

    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<CloudFixture> m_cloud;
    std::unique_ptr<FakeFileSelection> m_files;
    std::unique_ptr<FakeUrlLauncher> m_launcher;
    std::unique_ptr<GifFixtureServer> m_gifs;
    std::unique_ptr<AppConfig> m_config;
    std::unique_ptr<QTemporaryDir> m_dir;
};

class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable()
    {
        setAssetsDir(QStringLiteral(GRIDHAWK_BINARY_DIR "/data/app_assets"));
        registerAllQmlTypes();
        QDir().mkpath(m_backend.screenshotDir());
    }
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("backend"), &m_backend);
    }

private:
    WorldChatTestBackend m_backend;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_world_chat_card_qml, Setup)
#include "tst_world_chat_card_qml.moc"
