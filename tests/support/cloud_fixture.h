#pragma once

// A ready local cloud for tests: a fresh back end in a temporary folder, opened, with its four
// services registered in PlatformRegistry ("cloud_core", "cloud_auth", "cloud_documents",
// "cloud_storage") until the fixture is destroyed.
//
//   gridhawk::testing::ManualClock clock;
//   gridhawk::testing::CloudFixture cloud(&clock);            // or CloudFixture cloud; (system clock)
//   const CloudUser alice = cloud.signUp("alice@example.com"); // created and signed in
//   cloud.seed("app_settings/windows", {{"latest_version", "1.5.6"}});  // past the access rules
//   ... code under test reads the services from PlatformRegistry ...
//   cloud.signInAs("alice@example.com");                       // switch users
//
// Helpers block on the event loop (awaitTask) and throw CloudError on failure. Password
// hashing uses few rounds here so tests stay fast.

#include "platform/cloud/cloud.h"
#include "platform/cloud/local/local_cloud_backend.h"

#include <QTemporaryDir>

#include <memory>

namespace gridhawk::testing {

class CloudFixture {
public:
    static inline const QString kPassword = QStringLiteral("secret-pass-1");

    explicit CloudFixture(Clock* clock = nullptr);
    ~CloudFixture();
    CloudFixture(const CloudFixture&) = delete;
    CloudFixture& operator=(const CloudFixture&) = delete;

    cloud::local::LocalCloudBackend& backend() { return *m_backend; }
    cloud::CloudCore& core() { return *m_backend->core(); }
    cloud::CloudAuth& auth() { return *m_backend->auth(); }
    cloud::CloudDocuments& documents() { return *m_backend->documents(); }
    cloud::CloudStorage& storage() { return *m_backend->storage(); }
    QString dataDir() const { return m_dir.path(); }

    // Creates the account (password kPassword unless given) and leaves it signed in.
    cloud::CloudUser signUp(const QString& email, const QString& password = kPassword);
    // Signs in as an existing account, signing out whoever was signed in.
    cloud::CloudUser signInAs(const QString& email, const QString& password = kPassword);
    void signOut();
    // Writes a document with no access rule applied (data the app only reads).
    void seed(const QString& documentPath, const QVariantMap& data);
    // Uploads `localFile` to `storagePath` as the signed-in user; its download address as the
    // program stores it (the only kind of picture address the back end takes in a document).
    QString storePicture(const QString& storagePath, const QString& localFile);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<cloud::local::LocalCloudBackend> m_backend;
};

}  // namespace gridhawk::testing
