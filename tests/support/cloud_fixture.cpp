/*
 * Builds a local cloud back end in the fixture's temporary folder, opens it and publishes its four
 * services in the process-wide PlatformRegistry; the destructor withdraws them. The sign-in, seed
 * and upload helpers drive the auth or storage coroutines to completion through awaitTask, so an
 * error thrown inside a task reaches the calling test directly.
 */
#include "tests/support/cloud_fixture.h"

#include "platform/registry/platform_registry.h"

#include "tests/support/await_task.h"

namespace gridhawk::testing {

namespace {
// Same order as the objects listed in the destructor, so index i pairs each name with its service
// object.
const char* const kServiceNames[] = {service::kCloudCore, service::kCloudAuth, service::kCloudDocuments, service::kCloudStorage};
}

CloudFixture::CloudFixture(Clock* clock)
{
    cloud::local::LocalCloudOptions options;
    options.dataDir = m_dir.filePath(QStringLiteral("cloud"));
    options.clock = clock;
    options.passwordIterations = 1000;
    m_backend = std::make_unique<cloud::local::LocalCloudBackend>(options);
    // Opened before registration, so code reading the registry never finds a back end that is not
    // yet open.
    m_backend->open();
    auto& registry = PlatformRegistry::instance();
    registry.registerService(QString::fromLatin1(service::kCloudCore), m_backend->core());
    registry.registerService(QString::fromLatin1(service::kCloudAuth), m_backend->auth());
    registry.registerService(QString::fromLatin1(service::kCloudDocuments), m_backend->documents());
    registry.registerService(QString::fromLatin1(service::kCloudStorage), m_backend->storage());
}

CloudFixture::~CloudFixture()
{
    // Only our own registrations are withdrawn; a later fixture's stay in place.
    const QObject* ours[] = {m_backend->core(), m_backend->auth(), m_backend->documents(), m_backend->storage()};
    auto& registry = PlatformRegistry::instance();
    for (int i = 0; i < 4; ++i) {
        const QString name = QString::fromLatin1(kServiceNames[i]);
        if (registry.service(name) == ours[i])
            registry.registerService(name, nullptr);
    }
}

cloud::CloudUser CloudFixture::signUp(const QString& email, const QString& password)
{
    return awaitTask(auth().createUser(email, password));
}

cloud::CloudUser CloudFixture::signInAs(const QString& email, const QString& password)
{
    awaitTask(auth().signOut());
    return awaitTask(auth().signIn(email, password));
}

void CloudFixture::signOut()
{
    awaitTask(auth().signOut());
}

void CloudFixture::seed(const QString& documentPath, const QVariantMap& data)
{
    m_backend->seedDocument(documentPath, data);
}

QString CloudFixture::storePicture(const QString& storagePath, const QString& localFile)
{
    awaitTask(storage().putFile(storagePath, localFile));
    // The download address is asked for only after the upload task has finished, so the file is
    // already in storage when it is resolved.
    return awaitTask(storage().downloadUrl(storagePath)).toString();
}

}  // namespace gridhawk::testing
