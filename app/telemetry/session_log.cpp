/*
 * Writes a snapshot of the telemetry page's session to the signed-in user's cloud sessions, wired
 * into race mode at start-up. The registration gives RaceModeController a logger that starts the
 * write detached. logSessionToFirebase checks for a user, builds the record with
 * buildSessionRecord, flattens it with sessionRecordData and awaits the documents service. A
 * failure's full back-end text is printed and logged, while the page gets only the short sentence
 * from sessionNotSavedText and reasonFor.
 */
#include "app/telemetry/session_log.h"

#include "app/qml_registration.h"
#include "app/shell/gridhawk_logger.h"
#include "app/telemetry/race_mode_controller.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/cloud/cloud.h"
#include "platform/core/async.h"
#include "platform/core/console.h"
#include "platform/registry/platform_registry.h"

#include <QPointer>

namespace gridhawk {

namespace {

// Runs with the QML registrations: each session that the race-mode controller hands over starts a
// detached write under the label "session log", so the caller does not wait on the network.
const bool registered = addQmlRegistration([] {
    RaceModeController::setSessionLogger([](TelemetryPageState& state) {
        startDetached(logSessionToFirebase(state), QStringLiteral("session log"));
    });
});

template <typename T>
T* platformService(const char* name)
{
    // Looks a service up by its registered name; every caller treats a null result as the service
    // being absent.
    return PlatformRegistry::instance().get<T>(QString::fromLatin1(name));
}

// Why the back end refused or failed, said for a driver: its error texts name codes and
// database internals that belong in the log.
QString reasonFor(const QString& failure)
{
    // The code is the text before the first colon, trimmed: for "unavailable: local database busy"
    // it is "unavailable". A text with no colon is taken whole, so it matches only when it is
    // exactly a known code.
    const QString code = failure.section(QLatin1Char(':'), 0, 0).trimmed();
    // The one code that covers two causes, told apart by the rest of the text.
    if (code == QLatin1String("unavailable")) {
        if (failure.contains(QLatin1String("local database")))
            return QStringLiteral("the local database could not be written");
        return QStringLiteral("the cloud could not be reached");
    }
    if (code == QLatin1String("permission-denied") || code == QLatin1String("unauthenticated")
        || code == QLatin1String("no-current-user"))
        return QStringLiteral("your sign-in was not accepted");
    if (code == QLatin1String("invalid-argument") || code == QLatin1String("failed-precondition")
        || code == QLatin1String("data-loss"))
        return QStringLiteral("the record was refused");
    // Any other code, including an empty one, gets the general wording.
    return QStringLiteral("something went wrong while writing it");
}

}  // namespace

QString sessionNotSavedText(const QString& failure)
{
    // The reason is a phrase that completes the sentence after "because".
    return QStringLiteral("❌ Your session was not saved because %1. The details are in the log.").arg(reasonFor(failure));
}

SessionRecordFields buildSessionRecord(const TelemetryPageState& s)
{
    // Kinds matter to the reader: integers stay qint64 and times stay double (1.0 is not 1).
    return {
        {QStringLiteral("trackName"), s.trackName},
        {QStringLiteral("driverName"), s.driverName},
        {QStringLiteral("carName"), s.getCarNameForPlayer()},
        {QStringLiteral("licenseClass"), s.licenseClass},
        {QStringLiteral("safetyRating"), s.safetyRating},
        {QStringLiteral("iRating"), s.iRating},
        {QStringLiteral("incidentCount"), QVariant::fromValue<qint64>(s.incidentCount)},
        {QStringLiteral("bestLapTime"), QVariant::fromValue<double>(s.bestLapTime)},
        {QStringLiteral("lastLapTime"), QVariant::fromValue<double>(s.lastLapTime)},
        {QStringLiteral("position"), QVariant::fromValue<qint64>(s.position)},
        {QStringLiteral("lapsRemaining"), s.lapsRemaining},
        {QStringLiteral("trackTemp"), QVariant::fromValue<double>(s.trackTemp)},
        {QStringLiteral("airTemp"), QVariant::fromValue<double>(s.airTemp)},
        {QStringLiteral("humidity"), QVariant::fromValue<double>(s.humidity)},
        {QStringLiteral("windSpeed"), QVariant::fromValue<double>(s.windSpeed)},
        {QStringLiteral("skies"), QVariant::fromValue<qint64>(s.skies)},
        {QStringLiteral("trackWetness"), QVariant::fromValue<double>(s.trackWetness)},
        {QStringLiteral("timestamp"), cloud::FieldValue::serverTimestamp()},
    };
}

QVariantMap sessionRecordData(const SessionRecordFields& fields)
{
    // QVariantMap sorts by key, so the record's order is not kept here, and a repeated key keeps
    // only its last value.
    QVariantMap data;
    for (const auto& [key, value] : fields)
        data.insert(key, value);
    return data;
}

QCoro::Task<> logSessionToFirebase(TelemetryPageState& state)
{
    auto* auth = platformService<cloud::CloudAuth>(service::kCloudAuth);
    // Both a missing auth service and nobody signed in end the call before anything is read from
    // the page.
    const std::optional<cloud::CloudUser> user = auth ? auth->currentUser() : std::nullopt;
    if (!user)
        co_return;
    // Guarded pointer: the page may be deleted while the write is awaited, and it reads as null
    // then.
    QPointer<TelemetryPageState> page(&state);
    const QVariantMap record = sessionRecordData(buildSessionRecord(state));
    QString failure;
    // A missing documents service and a failed write both end up in `failure` through the same
    // catch.
    try {
        auto* documents = platformService<cloud::CloudDocuments>(service::kCloudDocuments);
        if (!documents)
            throw cloud::CloudError(QStringLiteral("the cloud documents service is not available"));
        // For uid "abc" the collection is users/abc/sessions; each call adds one more record
        // there.
        auto write = documents->add(QStringLiteral("users/%1/sessions").arg(user->uid), record);
        co_await std::move(write);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure.isEmpty()) {
        printLine(QStringLiteral("✅ Session saved to Firebase."));
        co_return;
    }
    // A session the driver believes recorded but that is gone would be found out only on the
    // dashboard, long after: say so now.
    const QString message = QStringLiteral("❌ Failed to save session to Firebase: ") + failure;
    printLine(message);
    GridhawkLogger::log(message);
    // Shown for 6000 ms in dark red, and only while the page object still exists.
    if (page)
        Q_EMIT page->snackBarRequested(sessionNotSavedText(failure), 6000,
                                       QStringLiteral("#B71C1C"));
}

}  // namespace gridhawk
