#pragma once

// The account page's surroundings for tests: an in-memory cloud on a manual clock, settings,
// credential store and machine id, all put in place of the program's own while the fixture lives.

#include "app/account/account_numbers.h"
#include "app/account/account_page_state.h"
#include "app/globals.h"
#include "platform/core/app_config.h"
#include "platform/registry/platform_registry.h"
#include "tests/account/memory_cloud.h"
#include "tests/support/fake_credential_store.h"
#include "tests/support/fake_device_id.h"
#include "tests/support/fake_file_selection.h"
#include "tests/support/manual_clock.h"
#include "tests/support/memory_settings_store.h"

#include <QImage>
#include <QtTest>

namespace gridhawk::testing {

// The texts of the notification bar, in order, from a spy on AccountPageState::notify.
inline QStringList spiedTexts(const QSignalSpy& spy)
{
    QStringList texts;
    for (const QList<QVariant>& args : spy)
        texts << args.at(0).toString();
    return texts;
}

// A real picture of `size` at `path` (its format from the name's ending); `path` back.
inline QString writePicture(const QString& path, QSize size = QSize(40, 30), QColor colour = Qt::darkCyan)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture.save(path) ? path : QString();
}

// The stored bytes are a JPEG of `size`.
inline bool isJpegOf(const QByteArray& bytes, QSize size)
{
    QImage decoded;
    return bytes.startsWith("\xFF\xD8\xFF") && decoded.loadFromData(bytes, "JPEG") && decoded.size() == size;
}

struct AccountFixture {
    HeldCall held;  // one back-end or keyring call kept on its way, for every fake below
    ManualClock clock;
    MemoryCloudAuth auth;
    MemoryCloudDocuments documents;
    MemoryCloudStorage storage;
    MemorySettingsStore settings;
    FakeCredentialStore credentials;
    FakeDeviceIdSource device{QStringLiteral("machine-a")};
    FakeFileSelection files;
    AppConfig config;

    AccountFixture()
    {
        auth.clock = &clock;
        documents.clock = &clock;
        auth.held = documents.held = &held;
        storage.held = credentials.held = &held;
        auto& registry = PlatformRegistry::instance();
        registry.clear();
        registry.registerService(QString::fromLatin1(service::kCloudAuth), &auth);
        registry.registerService(QString::fromLatin1(service::kCloudDocuments), &documents);
        registry.registerService(QString::fromLatin1(service::kCloudStorage), &storage);
        registry.registerService(QString::fromLatin1(service::kFileSelection), &files);
        setSettingsStore(&settings);
        setCredentialStore(&credentials);
        setDeviceIdSource(&device);
        setAppConfig(&config);
        setAssetsDir(QStringLiteral(GRIDHAWK_SOURCE_DIR "/assets"));
    }
    ~AccountFixture()
    {
        PlatformRegistry::instance().clear();
        setSettingsStore(nullptr);
        setCredentialStore(nullptr);
        setDeviceIdSource(nullptr);
        setAppConfig(nullptr);
        setAccountNumberDraw(nullptr);
    }

    // A signed-up user with a complete document, signed in on `deviceId` (empty: no device field).
    QString addUser(const QString& email, const QString& password, const QString& deviceId = {})
    {
        const QString uid = auth.addSignedInUser(email, password);
        QVariantMap doc{{QStringLiteral("firstName"), QStringLiteral("Ada")},
                        {QStringLiteral("lastName"), QStringLiteral("Racer")},
                        {QStringLiteral("email"), email},
                        {QStringLiteral("phone"), QStringLiteral("555")},
                        {QStringLiteral("avatar"), QString()},
                        {QStringLiteral("accountNumber"), QStringLiteral("424242")},
                        {QStringLiteral("agreedToTerms"), true}};
        if (!deviceId.isEmpty())
            doc.insert(QStringLiteral("activeDeviceId"), deviceId);
        documents.documents.insert(QStringLiteral("users/") + uid, doc);
        return uid;
    }
    QVariantMap userDocument(const QString& uid) const { return documents.documents.value(QStringLiteral("users/") + uid); }
};

// Answers each dialog the state asks for, after the request (as a user would).
inline void answerDialogs(AccountPageState& state, std::optional<QVariant> newPassword, QString resetEntry = {},
                          bool confirmDeletion = true)
{
    QObject::connect(&state, &AccountPageState::passwordDialogRequested, &state,
                     [&state, newPassword] { state.answerPasswordDialog(newPassword.value_or(QVariant())); }, Qt::QueuedConnection);
    QObject::connect(&state, &AccountPageState::resetDialogRequested, &state,
                     [&state, resetEntry] { state.answerResetDialog(resetEntry); }, Qt::QueuedConnection);
    QObject::connect(&state, &AccountPageState::deleteConfirmationRequested, &state,
                     [&state, confirmDeletion] { state.answerDeleteConfirmation(confirmDeletion); }, Qt::QueuedConnection);
}

// The rows of a test that runs with Remember Me on and off (column "remember").
inline void rememberMeRows()
{
    QTest::addColumn<bool>("remember");
    QTest::newRow("remember me on") << true;
    QTest::newRow("remember me off") << false;
}

inline void fillSignUp(AccountPageState& state, const QString& email = QStringLiteral("ada@example.com"),
                       const QString& password = QStringLiteral("secret1"))
{
    state.setIsSignUpMode(true);
    state.firstNameField()->setText(QStringLiteral("  Ada "));
    state.lastNameField()->setText(QStringLiteral("Racer  "));
    state.phoneField()->setText(QStringLiteral(" +1 555 0100 "));
    state.emailField()->setText(QStringLiteral(" ") + email + QStringLiteral(" "));
    state.passwordField()->setText(password);
}

inline void fillSignIn(AccountPageState& state, const QString& email, const QString& password)
{
    state.setIsSignUpMode(false);
    state.emailField()->setText(email);
    state.passwordField()->setText(password);
}

}  // namespace gridhawk::testing
