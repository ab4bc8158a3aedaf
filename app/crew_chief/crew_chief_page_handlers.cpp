// What the crew chief page shows and what its controls do: pickers, switches, the volume
// slider, the Talk button, the sim hardware in the cloud and the session card.

#include "app/crew_chief/crew_chief_page_state.h"

#include "app/crew_chief/race_call_selector.h"
#include "app/globals.h"
#include "app/shell/gridhawk_logger.h"
#include "platform/cloud/cloud.h"
#include "platform/core/async.h"
#include "platform/core/console.h"
#include "platform/registry/platform_registry.h"
#include "platform/settings/settings_store.h"

#include <QPointer>

#include <cmath>

namespace gridhawk {

namespace {

// Both lookups give null when the registry holds no such service, and every caller here checks for
// that before use.
cloud::CloudAuth* auth()
{
    return PlatformRegistry::instance().get<cloud::CloudAuth>(QString::fromLatin1(service::kCloudAuth));
}

cloud::CloudDocuments* documents()
{
    return PlatformRegistry::instance().get<cloud::CloudDocuments>(QString::fromLatin1(service::kCloudDocuments));
}

// Gives no value when there is no auth service, no user, or a user with an empty uid. isSignedIn
// and the cloud writes treat all three cases alike.
std::optional<QString> currentUid()
{
    cloud::CloudAuth* a = auth();
    if (!a)
        return std::nullopt;
    const auto user = a->currentUser();
    if (!user || user->uid.isEmpty())
        return std::nullopt;
    return user->uid;
}

struct FlagName {
    quint32 bit;
    const char* name;
};

// Bits are tested in table order, so names come out from the lowest bit to the highest. Set bits
// that have no entry here add nothing to the text.
constexpr FlagName kFlagNames[] = {
    {0x1, "Checkered"},        {0x2, "White"},          {0x4, "Green"},         {0x8, "Yellow"},
    {0x10, "Red"},             {0x20, "Blue"},          {0x40, "Debris"},       {0x80, "Crossed"},
    {0x100, "Yellow Waving"},  {0x200, "One to Green"}, {0x400, "Green Held"},  {0x800, "10 to Go"},
    {0x1000, "5 to Go"},       {0x2000, "Random"},      {0x4000, "Caution"},    {0x8000, "Waving Caution"},
    {0x10000, "Black Flag"},   {0x20000, "DQ"},         {0x40000, "Serviceable"}, {0x80000, "Furled"},
    {0x100000, "Meatball"},    {0x10000000, "Lights Hidden"}, {0x20000000, "Start Ready"},
    {0x40000000, "Start Set"}, {0x80000000u, "Start Go"},
};

QString errorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

}  // namespace

QStringList CrewChiefPageState::defaultToneChoices()
{
    return {QStringLiteral("formula 1"), QStringLiteral("nascar"), QStringLiteral("gt3"),
            QStringLiteral("rally"),     QStringLiteral("indycar"), QStringLiteral("arcade ai")};
}

// Worked example: 0x5 sets 0x1 and 0x4 and gives "Checkered, Green". A value of 0, or one with
// only unlisted bits, gives "None". The cast keeps the low bits of a negative value, so -1 names
// every entry.
QString CrewChiefPageState::formatSessionFlags(qint64 flags)
{
    QStringList names;
    for (const FlagName& flag : kFlagNames) {
        if ((quint64(flags) & flag.bit) != 0)
            names << QString::fromUtf8(flag.name);
    }
    return names.isEmpty() ? QStringLiteral("None") : names.join(QStringLiteral(", "));
}

bool CrewChiefPageState::isSignedIn() const
{
    return currentUid().has_value();
}

// Gives "Unknown" until the one-shot read has finished and found the document. A missing name part
// becomes an empty string and the trim drops the spare blank: a firstName of "Ann" alone gives
// "Ann", and neither part gives an empty name.
QString CrewChiefPageState::sessionUserName() const
{
    if (!userDocFuture || !userDocFuture->finished || !userDocFuture->snapshot || !userDocFuture->snapshot->exists)
        return QStringLiteral("Unknown");
    const QVariantMap& data = userDocFuture->snapshot->data;
    return (data.value(QStringLiteral("firstName")).toString() + QLatin1Char(' ')
            + data.value(QStringLiteral("lastName")).toString())
        .trimmed();
}

QString CrewChiefPageState::sessionAvatar() const
{
    if (!userDocFuture || !userDocFuture->finished || !userDocFuture->snapshot || !userDocFuture->snapshot->exists)
        return {};
    return userDocFuture->snapshot->data.value(QStringLiteral("avatar")).toString();
}

QString CrewChiefPageState::lastLapText() const
{
    return formatLapTime(lastLapTime);
}

// The volume runs from 0 to 4 (see changeVolumeTask), so 4.0 shows 100, 1.0 shows 25 and 3.3 shows
// 82.
int CrewChiefPageState::volumePercent() const
{
    // The fraction is dropped; the small nudge keeps 3.3 (82.4999...) and friends from losing a
    // whole percent to binary rounding.
    return int(std::floor(volume / 4.0 * 100.0 + 1e-9));
}

// ---- pickers and switches --------------------------------------------------------------------

void CrewChiefPageState::selectMic(const QString& name)
{
    // The choice is shown before the write so the picker answers at once. micSaved fires only for
    // a write the store accepted.
    micName = name;
    screenUpdate();
    if (!settingsStore().setString(selectedMicKey(), name))
        return;  // the choice stays shown; nothing is logged for a write that did not happen
    GridhawkLogger::log(QStringLiteral("🎤 Mic preference saved: ") + name);
    Q_EMIT micSaved(name);
}

void CrewChiefPageState::selectVoice(const QString& voiceId)
{
    voiceName = voiceId;
    screenUpdate();
    // saveSettings writes voice, volume and tone together, so picking a voice also stores the
    // current tone and volume.
    saveSettings();
}

void CrewChiefPageState::selectTone(const QString& tone)
{
    toneName = tone;
    screenUpdate();
    saveSettings();
}

void CrewChiefPageState::changeVolume(double value)
{
    startDetached(changeVolumeTask(value), QStringLiteral("crew chief volume"));
}

QCoro::Task<> CrewChiefPageState::changeVolumeTask(double value)
{
    // The value is clamped to 0..4 and rounded to one decimal: 2.37 becomes 2.4, 5 becomes 4.0 and
    // -1 becomes 0.0. The new value is shown before the player is told.
    volume = std::round(qBound(0.0, value, 4.0) * 10.0) / 10.0;
    screenUpdate();
    // If the state is destroyed during the await, the error line is still logged, but saveSettings
    // is skipped because it reads this state's members.
    QPointer<CrewChiefPageState> self(this);
    std::optional<QString> failure;
    try {
        auto set = audioPlayer.setVolume(volume);
        co_await std::move(set);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (failure)
        GridhawkLogger::log(QStringLiteral("❌ Error setting volume: ") + *failure);
    if (self)
        saveSettings();
}

void CrewChiefPageState::saveSettings()
{
    SettingsStore& store = settingsStore();
    store.setString(selectedVoiceKey(), voiceName);
    store.setDouble(volumeKey(), volume);
    store.setString(selectedToneKey(), toneName);
}

void CrewChiefPageState::saveProfanitySetting(bool allow)
{
    startDetached(saveProfanityTask(allow), QStringLiteral("profanity setting"));
}

QCoro::Task<> CrewChiefPageState::saveProfanityTask(bool allow)
{
    // The switch moves once the value is stored.
    if (!settingsStore().setBool(profanityKey(), allow)) {
        screenUpdate();  // the switch goes back to the stored value
        co_return;
    }
    allowProfanity = allow;
    screenUpdate();
}

void CrewChiefPageState::updateHardwarePreference(const QString& field, const QString& value)
{
    // Any other field name is dropped with no write and no redraw.
    if (field != QLatin1String("wheelBase") && field != QLatin1String("pedals"))
        return;
    startDetached(updateHardwareTask(field, value), QStringLiteral("sim hardware"));
}

// field and value are taken by value, so the coroutine frame owns them after the caller has
// returned.
QCoro::Task<> CrewChiefPageState::updateHardwareTask(QString field, QString value)
{
    const auto uid = currentUid();
    cloud::CloudDocuments* docs = documents();
    if (!uid || !docs) {
        screenUpdate();  // the picker shows the stored value again
        co_return;
    }
    QPointer<CrewChiefPageState> self(this);
    std::optional<QString> failure;
    try {
        auto update = docs->update(QStringLiteral("users/") + *uid, {{field, value}});
        co_await std::move(update);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self)
        co_return;
    // The local wheelBase or pedals changes only after the cloud write has succeeded. A failed
    // write redraws the old value, and a state destroyed during the await is left untouched.
    if (failure) {
        printLine(QStringLiteral("⚠️ Could not save the sim hardware: ") + *failure);
        screenUpdate();
        co_return;
    }
    if (field == QLatin1String("wheelBase"))
        wheelBase = value;
    else
        pedals = value;
    screenUpdate();
    Q_EMIT hardwareSaved(field);
}

// Sign-in is checked before the switch acts. When signed out, toggleCrewChief is never reached and
// the page is asked to offer registration.
void CrewChiefPageState::enableSwitchToggled(bool enabled)
{
    if (!isSignedIn()) {
        screenUpdate();  // the switch shows the state's value again
        Q_EMIT registerRequired();
        return;
    }
    toggleCrewChief(enabled);
}

void CrewChiefPageState::talkPressed()
{
    // The checks run in this order, so a signed-out user hears about logging in even when the crew
    // chief is also off.
    if (!isSignedIn()) {
        Q_EMIT alertRequested(QStringLiteral("Login Required 🔐"),
                              QStringLiteral("You must create an account or log in to talk to Corvin."));
        return;
    }
    if (!Globals::instance().crewChiefEnabled()) {
        Q_EMIT alertRequested(QStringLiteral("Crew Chief Disabled ⚠️"),
                              QStringLiteral("You must enable Crew Chief before using Push-to-Talk."));
        return;
    }
    startVoiceCommandDetached();
}

// ---- the user's document, watched while the page is open -------------------------------------

void CrewChiefPageState::watchUserDocument()
{
    // Each call drops the previous stream first, so a sign-in change replaces the watch instead of
    // adding a second one.
    if (m_userDocumentStream)
        m_userDocumentStream->deleteLater();
    m_userDocumentStream = nullptr;
    // Reset so that the first snapshot showing an existing document triggers a redraw.
    m_userDocumentShown = false;
    const auto uid = currentUid();
    cloud::CloudDocuments* docs = documents();
    if (!uid || !docs)
        return;
    cloud::CloudStream* stream = docs->watchDocument(QStringLiteral("users/") + *uid, this);
    if (!stream)
        return;
    m_userDocumentStream = stream;
    connect(stream, &cloud::CloudStream::changed, this, [this](const QList<cloud::DocumentSnapshot>& docsNow) {
        // An empty list counts as no document. The screen is redrawn only when the document's
        // existence flips, not on every field change.
        const bool exists = !docsNow.isEmpty() && docsNow.first().exists;
        if (exists != m_userDocumentShown) {
            m_userDocumentShown = exists;
            screenUpdate();
        }
    });
    connect(stream, &cloud::CloudStream::failed, this, [](const QString& error) {
        printLine(QStringLiteral("⚠️ Could not watch the user document: ") + error);
    });
}

}  // namespace gridhawk
