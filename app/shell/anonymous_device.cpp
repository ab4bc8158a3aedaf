/*
 * Makes or reuses an id for this installation, kept in the settings store, then merges one launch
 * record into the cloud document named by that id. loadOrCreateDeviceId runs first because the id
 * is the last part of the document path. Every failure on the way, from saving the id to the cloud
 * write, is caught in trackAnonymousDevice and printed as one line.
 */
#include "app/shell/anonymous_device.h"

#include "app/globals.h"
#include "platform/cloud/cloud.h"
#include "platform/core/console.h"
#include "platform/registry/platform_registry.h"
#include "platform/settings/settings_store.h"

#include <QPointer>
#include <QUuid>

#include <stdexcept>

namespace gridhawk {

namespace {

// The record's platform field names the product's build, which the back end groups by.
constexpr char kPlatform[] = "windows";

QString loadOrCreateDeviceId()
{
    SettingsStore& settings = settingsStore();
    const QString key = QString::fromLatin1(kDeviceIdKey);
    // The id becomes part of a cloud document path, so only a well-formed id is reused.
    if (const std::optional<QString> existing = settings.getString(key);
        existing && !QUuid::fromString(*existing).isNull() && !existing->startsWith(QLatin1Char('{')))
        return *existing;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A failed save throws, so no document is written under an id that the next launch would not
    // find.
    if (!settings.setString(key, id))
        throw std::runtime_error(QStringLiteral("cannot save %1: %2").arg(key, settings.lastError()).toStdString());
    return id;
}

}  // namespace

QCoro::Task<> trackAnonymousDevice()
{
    try {
        const QString deviceId = loadOrCreateDeviceId();
        QPointer<cloud::CloudDocuments> documents =
            PlatformRegistry::instance().get<cloud::CloudDocuments>(QString::fromLatin1(service::kCloudDocuments));
        if (!documents)
            throw std::runtime_error("the cloud documents service is not available");
        const QVariantMap record{
            {QStringLiteral("deviceId"), deviceId},
            {QStringLiteral("lastLaunch"), cloud::FieldValue::serverTimestamp()},
            {QStringLiteral("launchCount"), cloud::FieldValue::increment(qint64(1))},
            {QStringLiteral("platform"), QString::fromLatin1(kPlatform)},
        };
        co_await documents->set(QString::fromLatin1(kAnonymousDevicesCollection) + QLatin1Char('/') + deviceId, record,
                                true);
    } catch (const std::exception& error) {
        printLine(QStringLiteral("❌ Error tracking anonymous device: ") + QString::fromUtf8(error.what()));
    }
}

}  // namespace gridhawk
