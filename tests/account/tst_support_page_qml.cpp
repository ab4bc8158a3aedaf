// Qt Quick Test of the support page's screen over the real embedded cloud back end: the two report
// dialogs from tap to stored document, their messages, and the page's texts. The QML side reaches
// the back end as the context property `backend`.

#include "app/globals.h"
#include "app/qml_registration.h"
#include "platform/cloud/local/local_value_codec.h"
#include "platform/core/app_config.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/cloud_fixture.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSqlQuery>
#include <QtQuickTest>

#include <memory>

using namespace gridhawk;

class SupportTestBackend : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString screenshotDir READ screenshotDir CONSTANT)
public:
    ~SupportTestBackend() override
    {
        setAppConfig(nullptr);
        m_cloud.reset();
        PlatformRegistry::instance().clear();
    }
    QString screenshotDir() const { return QStringLiteral(GRIDHAWK_BINARY_DIR "/screenshots"); }

    // A fresh back end (nobody signed in) and an empty configuration.
    Q_INVOKABLE void reset()
    {
        setAppConfig(nullptr);
        m_cloud.reset();
        PlatformRegistry::instance().clear();
        m_cloud = std::make_unique<testing::CloudFixture>();
        m_config = std::make_unique<AppConfig>();
        setAppConfig(m_config.get());
    }
    Q_INVOKABLE void configure(const QString& key, const QString& value) { m_config->set(key, value); }
    // The stored reports of a collection, read past the access rules.
    Q_INVOKABLE QVariantList reports(const QString& collection) const
    {
        QSqlQuery query(m_cloud->backend().database());
        query.prepare(QStringLiteral("SELECT data FROM documents WHERE collection = ?"));
        query.addBindValue(collection);
        QVariantList documents;
        if (query.exec()) {
            while (query.next())
                documents << cloud::local::decodeDocument(query.value(0).toString());
        }
        return documents;
    }

private:
    std::unique_ptr<testing::CloudFixture> m_cloud;
    std::unique_ptr<AppConfig> m_config;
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
    SupportTestBackend m_backend;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_support_page_qml, Setup)
#include "tst_support_page_qml.moc"
