/*
 * Backs the dashboard page shown through QML: it holds the version label, the update dialog, the
 * signed-in user's name and avatar, the last-session ticker, the crew chief chip and a timed
 * notice, each announced by its own signal. start() launches the version fetch, the update check
 * and the sign-in listener once; the cloud reads run as detached coroutines that keep a QPointer
 * to the page and, for user data, check the signed-in uid again after each await so late answers
 * are dropped. The update check waits for productVersionKnown before it compares versions. open()
 * resolves a control id into a page and records what pageReactivated() must do when that page
 * closes. The version source, quitter and page availability are function-local statics that every
 * instance shares, so tests can replace them through the static setters.
 */
#include "app/shell/dashboard_page_state.h"

#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/shell/dashboard/last_session_summary.h"
#include "app/shell/gridhawk_logger.h"
#include "app/shell/navigator.h"
#include "platform/core/app_config.h"
#include "platform/core/async.h"
#include "platform/core/clock.h"
#include "platform/core/console.h"
#include "platform/launcher/url_launcher.h"
#include "platform/process/process_launcher.h"
#include "platform/registry/platform_registry.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QQmlEngine>
#include <QSet>

namespace gridhawk {

namespace {

// Hands the QML registration of DashboardPageState as Gridhawk 1.0 to addQmlRegistration while
// this file's statics are initialized; the bool exists only to run that call.
const bool registered = addQmlRegistration([] {
    qmlRegisterType<DashboardPageState>("Gridhawk", 1, 0, "DashboardPageState");
});

// Function-local statics are built on first use, so a setter called before any page exists still
// finds the object, and all pages share it.
DashboardPageState::VersionSource& versionSource()
{
    static DashboardPageState::VersionSource source;
    return source;
}

DashboardPageState::AppQuitter& appQuitter()
{
    static DashboardPageState::AppQuitter quitter;
    return quitter;
}

PageAvailability& pageAvailability()
{
    static PageAvailability availability;
    return availability;
}

// Reads the configuration and the page availability on every call, so a change to either is seen
// by the next open, isAvailable or availabilityText.
NavigationTarget resolve(const NavigationEntry& entry)
{
    return resolveNavigation(entry, appConfig(), pageAvailability());
}

// Wraps the build's version in a task so both branches of fetchAppVersion co_await the same type.
QCoro::Task<QString> productVersionOfThisBuild()
{
    co_return Globals::instance().productVersion();
}

const QColor kDarkYellow(QStringLiteral("#F9A825"));  // yellow 800
const QColor kDarkRed(QStringLiteral("#B71C1C"));     // red 900
const QColor kDarkGreen(QStringLiteral("#1B5E20"));   // green 900
const QColor kGrey(QStringLiteral("#424242"));        // grey 800
const QColor kRed(QStringLiteral("#F44336"));

cloud::CloudAuth* cloudAuth()
{
    return PlatformRegistry::instance().get<cloud::CloudAuth>(QString::fromLatin1(service::kCloudAuth));
}

cloud::CloudDocuments* cloudDocuments()
{
    return PlatformRegistry::instance().get<cloud::CloudDocuments>(QString::fromLatin1(service::kCloudDocuments));
}

// Configuration mistakes go to the log, once per run each: bindings read these texts often, and
// key names mean nothing to the user looking at the screen.
void logConfigurationOnce(const QString& text)
{
    // Kept for the whole run: a binding that reads the partner line ten times while it is unset
    // logs one warning, not ten.
    static QSet<QString> logged;
    if (logged.contains(text))
        return;
    logged.insert(text);
    GridhawkLogger::log(QStringLiteral("⚠️ Dashboard: ") + text);
}

// An unconfigured text is left out of the screen.
QString configuredText(const QString& key, const QString& whatIsMissing)
{
    // Trimmed first, so a value of only spaces counts as unconfigured and comes back empty.
    const QString value = appConfig().string(key).trimmed();
    if (value.isEmpty())
        logConfigurationOnce(QStringLiteral("%1 not configured (%2)").arg(whatIsMissing, key));
    return value;
}

QString textOf(const QVariantMap& data, const QString& key)
{
    const QVariant value = data.value(key);
    // Only a string value counts: a firstName stored as the number 42 yields an empty text, not
    // "42".
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

}  // namespace

// The notice calls back on show and expiry so the three notice properties are read again; crew
// chief changes from Globals are forwarded so the chip bindings refresh.
DashboardPageState::DashboardPageState(QObject* parent)
    : QObject(parent), m_notice(this, kNoticeMs, [this] { Q_EMIT noticeChanged(); })
{
    connect(&Globals::instance(), &Globals::crewChiefEnabledChanged, this,
            &DashboardPageState::crewChiefEnabledChanged);
}

DashboardPageState::~DashboardPageState() = default;

void DashboardPageState::setVersionSource(VersionSource source)
{
    // Replaces the source for every page, including pages already constructed.
    versionSource() = std::move(source);
}

void DashboardPageState::setAppQuitter(AppQuitter quitter)
{
    appQuitter() = std::move(quitter);
}

void DashboardPageState::setPageAvailability(PageAvailability availability)
{
    pageAvailability() = std::move(availability);
}

void DashboardPageState::start()
{
    // QML may call start more than once; the flag keeps a second call from adding a second
    // listener or a second update check.
    if (m_started)
        return;
    m_started = true;
    startDetached(fetchAppVersion(), QStringLiteral("fetching the app version"));
    startDetached(checkForUpdatesTask(), QStringLiteral("checking for updates"));

    // The sign-in listener lives as long as the page, which is never closed.
    if (cloud::CloudAuth* auth = cloudAuth()) {
        connect(auth, &cloud::CloudAuth::authStateChanged, this, &DashboardPageState::onSignInState);
        // Applies the state already in place, so the page need not wait for the next change to
        // show it.
        onSignInState(auth->currentUser());
    } else {
        printLine(QStringLiteral("⚠️ Dashboard: no sign-in service; the account button stays signed out."));
    }
}

void DashboardPageState::onSignInState(const std::optional<cloud::CloudUser>& user)
{
    // Signing out keeps the name and avatar until replaced, but not the session line: the next
    // person at this machine must not see the previous driver's race.
    m_currentUser = user;
    // Emitted before the sign-out branch so the account button switches to its signed-out look
    // even when no load follows.
    Q_EMIT userChanged();
    if (!user) {
        setSessionSummary(QString());
        return;
    }
    // Both reads run side by side; each checks on its own that the same user is still signed in
    // before writing anything.
    startDetached(loadUserInfo(), QStringLiteral("loading the user's info"));
    startDetached(loadLastSessionSummary(), QStringLiteral("loading the last session"));
}

QCoro::Task<> DashboardPageState::loadLastSessionSummary()
{
    // Lets the coroutine tell after an await whether the page was destroyed meanwhile.
    QPointer<DashboardPageState> self(this);
    QPointer<cloud::CloudAuth> auth = cloudAuth();
    const std::optional<cloud::CloudUser> user = auth ? auth->currentUser() : std::nullopt;
    cloud::CloudDocuments* documents = cloudDocuments();
    if (!user || !documents)
        co_return;
    QString summary;
    try {
        cloud::Query newest;
        newest.collectionPath = QStringLiteral("users/%1/sessions").arg(user->uid);
        newest.orderByDescending = QStringLiteral("timestamp");
        // Descending by timestamp with a limit of one returns the newest session only; no sessions
        // gives an empty list, passed on as nullopt.
        newest.limit = 1;
        auto read = documents->query(newest);
        const QList<cloud::DocumentSnapshot> found = co_await std::move(read);
        summary = summarizeSession(found.isEmpty() ? std::nullopt : std::optional<QVariantMap>(found.first().data));
    } catch (const std::exception&) {
        co_return;  // no message: the ticker keeps what it shows
    }
    if (!self)
        co_return;
    // The user signed out or another one signed in while this read ran: this answer is stale.
    const std::optional<cloud::CloudUser> now = auth ? auth->currentUser() : std::nullopt;
    // For example, if user A signs out and B signs in while A's read runs, the uids differ and A's
    // summary is discarded.
    if (!now || now->uid != user->uid)
        co_return;
    setSessionSummary(summary);
}

QCoro::Task<> DashboardPageState::fetchAppVersion()
{
    QPointer<DashboardPageState> self(this);
    QString version;
    // An empty std::function tests false, so the build's own version is used unless a test
    // installed a source.
    if (const VersionSource& source = versionSource())
        version = co_await source();
    else
        version = co_await productVersionOfThisBuild();
    if (!self)
        co_return;
    // Both fields are set before the signals, so a coroutine resumed by productVersionKnown reads
    // the new version.
    m_productVersion = version;
    m_versionLabel = versionLabelText(version);
    Q_EMIT versionLabelChanged();
    Q_EMIT productVersionKnown();
}

QCoro::Task<QString> DashboardPageState::knownProductVersion()
{
    // An update is never offered against a version that is not known yet: wait for it.
    if (m_productVersion.isEmpty())
        co_await qCoro(this, &DashboardPageState::productVersionKnown);
    // A copy: this QCoro moves from an lvalue given to co_return.
    co_return QString(m_productVersion);
}

QCoro::Task<> DashboardPageState::checkForUpdatesTask()
{
    QPointer<DashboardPageState> self(this);
    try {
        cloud::CloudDocuments* documents = cloudDocuments();
        if (!documents)
            throw cloud::CloudError(QStringLiteral("the cloud documents service is not available"));
        const cloud::DocumentSnapshot snapshot = co_await documents->get(QStringLiteral("app_settings/windows"));
        // A missing settings document ends the check quietly: no dialog and no notice.
        if (!self || !snapshot.exists)
            co_return;
        const QString version = co_await knownProductVersion();
        if (!self)
            co_return;
        // Only UpdateAvailable opens the dialog; every other verdict falls through to the "already
        // on the latest version" notice.
        const UpdateDecision decision = decideUpdate(snapshot.exists, snapshot.data, version);
        if (decision.verdict == UpdateVerdict::UpdateAvailable) {
            m_updateOffer = decision.offer;
            m_updateDialogOpen = true;
            Q_EMIT updateDialogChanged();
            co_return;
        }
        showNotice(QStringLiteral("✅ You're already on the latest version."), kDarkYellow);
    } catch (const std::exception& error) {
        // The page may have gone while the read failed; the notice is shown only to a live page.
        if (!self)
            co_return;
        printLine(QStringLiteral("Update check failed: ") + QString::fromUtf8(error.what()));
        showNotice(QStringLiteral("⚠️ Failed to check for updates."), kDarkRed);
    }
}

QCoro::Task<> DashboardPageState::loadUserInfo()
{
    QPointer<DashboardPageState> self(this);
    QPointer<cloud::CloudAuth> auth = cloudAuth();
    const std::optional<cloud::CloudUser> user = auth ? auth->currentUser() : std::nullopt;
    // No user at the time of the call clears the account fields at once.
    if (!user) {
        m_currentUser.reset();
        Q_EMIT userChanged();
        co_return;
    }
    cloud::CloudDocuments* documents = cloudDocuments();
    if (!documents)
        throw cloud::CloudError(QStringLiteral("the cloud documents service is not available"));
    // A failed read leaves the fields as they were; the error reaches the caller.
    const cloud::DocumentSnapshot snapshot = co_await documents->get(QStringLiteral("users/") + user->uid);
    if (!self)
        co_return;
    // Another user signed in while this read ran: that sign-in loads its own user, and this
    // older answer must not put the previous user's name on the button.
    const std::optional<cloud::CloudUser> now = auth ? auth->currentUser() : std::nullopt;
    // A sign-out during the read also ends here, so nothing is written for a user who has left.
    if (!now || now->uid != user->uid)
        co_return;
    const QVariantMap data = snapshot.exists ? snapshot.data : QVariantMap();
    m_currentUser = user;
    // First and last name are joined with one space: firstName "Ana" with no lastName gives "Ana
    // ".
    m_userName = textOf(data, QStringLiteral("firstName")) + QLatin1Char(' ') + textOf(data, QStringLiteral("lastName"));
    m_avatarUrl = textOf(data, QStringLiteral("avatar"));
    Q_EMIT userChanged();
}

QString DashboardPageState::accountLabel() const
{
    if (!m_currentUser)
        return QStringLiteral("Register / Login") + QStringLiteral(" ☑️");
    // Signed in but with no name loaded yet, the button reads "My Account".
    return m_userName.value_or(QStringLiteral("My Account"));
}

QColor DashboardPageState::accountLabelColor() const
{
    // Red when signed in, black otherwise.
    return m_currentUser ? kRed : QColor(Qt::black);
}

QUrl DashboardPageState::avatarSource() const
{
    // Only a valid absolute URL is used; an empty, relative or unparsable avatar falls back to the
    // bundled avatar1.png.
    if (m_currentUser && m_avatarUrl && !m_avatarUrl->isEmpty()) {
        const QUrl url(*m_avatarUrl);
        if (url.isValid() && !url.isRelative())
            return url;
    }
    return assetUrl(QStringLiteral("avatar1.png"));
}

void DashboardPageState::setSessionSummary(const QString& summary)
{
    // An equal text emits nothing, so clearing an already empty summary on sign-out fires no
    // signal.
    if (m_sessionSummary == summary)
        return;
    m_sessionSummary = summary;
    Q_EMIT sessionSummaryChanged();
}

QString DashboardPageState::tickerText() const
{
    return raceTickerText(m_sessionSummary);
}

bool DashboardPageState::crewChiefEnabled() const
{
    return Globals::instance().crewChiefEnabled();
}

QString DashboardPageState::chipText() const
{
    return crewChiefEnabled() ? QStringLiteral("AI Crew Chief Enabled") : QStringLiteral("AI Crew Chief Disabled");
}

QColor DashboardPageState::chipColor() const
{
    return crewChiefEnabled() ? kDarkGreen : kDarkRed;
}

void DashboardPageState::showNotice(const QString& text, const QColor& color)
{
    // The color is set before show, whose callback announces the change, so bindings read the new
    // text and the new color together.
    m_noticeColor = color;
    m_notice.show(text);
}

QString DashboardPageState::partnerLine() const
{
    return configuredText(QStringLiteral("dashboard.partnerLine"), QStringLiteral("Partners"));
}

QString DashboardPageState::discordTooltip() const
{
    // Read directly instead of through configuredText because an unset handle still gives a
    // tooltip, just without the handle.
    const QString handle = appConfig().string(QStringLiteral("dashboard.discordHandle")).trimmed();
    if (handle.isEmpty()) {
        logConfigurationOnce(QStringLiteral("Discord handle not configured (dashboard.discordHandle)"));
        return QStringLiteral("Add us on Discord");
    }
    return QStringLiteral("Add us on Discord: %1").arg(handle);
}

QString DashboardPageState::testimonial() const
{
    return configuredText(QStringLiteral("dashboard.testimonial"), QStringLiteral("Testimonial"));
}

QString DashboardPageState::footer() const
{
    return configuredText(QStringLiteral("dashboard.footer"), QStringLiteral("Footer notice"));
}

QString DashboardPageState::welcomeTitle()
{
    return QStringLiteral("Welcome to Gridhawk 🚀");
}

QStringList DashboardPageState::welcomeTexts()
{
    const QString bullet = QStringLiteral("• ");
    return {
        QStringLiteral("Built by Sim Racers, for Sim Racers 🏁"),
        QStringLiteral("Gridhawk was born out of frustration — too many apps, overlays, and tools slowing down our rigs instead of helping us win. So we built something better: a lightweight, all-in-one platform designed specifically for sim racers who want pro-level tools without the clutter."),
        QStringLiteral("💡 What Gridhawk Does:"),
        bullet + QStringLiteral("🎙 AI Crew Chief: Corvin delivers real-time race feedback powered by live telemetry."),
        bullet + QStringLiteral("🧠 Smart Overlays: Clean, next-gen overlays that don’t tank your FPS."),
        bullet + QStringLiteral("🎨 Paint Shop: Upload, browse, and showcase custom liveries."),
        bullet + QStringLiteral("💬 Social Features: Comment, like, and connect with other racers."),
        bullet + QStringLiteral("📊 Future Upgrades: Strategy tools, post-race analysis, and more on the way."),
        QStringLiteral("⚙️ Performance First:"),
        QStringLiteral("We’ve optimized Gridhawk to run at over 150 FPS, even with overlays active — so you can focus on racing, not frame drops."),
        QStringLiteral("Thanks for supporting us — let’s build the future of sim racing together. 🏆"),
    };
}

void DashboardPageState::checkForUpdates()
{
    startDetached(checkForUpdatesTask(), QStringLiteral("checking for updates"));
}

void DashboardPageState::closeUpdateDialog()
{
    // Closing an already closed dialog emits nothing.
    if (!m_updateDialogOpen)
        return;
    m_updateDialogOpen = false;
    Q_EMIT updateDialogChanged();
}

void DashboardPageState::downloadUpdate()
{
    // The address comes from a stored document: only a web address goes to the browser, never a
    // local file or another program's scheme. The dialog stays open either way.
    const QUrl url(m_updateOffer.downloadUrl, QUrl::StrictMode);
    if (!UrlLauncher::isWebAddress(url)) {
        printLine(QStringLiteral("⚠️ Download refused: the download address is not an http or https address."));
        showNotice(QStringLiteral("⚠️ The download address is not a web address."), kDarkRed);
        return;
    }
    auto* launcher = PlatformRegistry::instance().get<UrlLauncher>(QString::fromLatin1(service::kUrlLauncher));
    if (!launcher) {
        showNotice(QStringLiteral("⚠️ No browser is available to open the download."), kDarkRed);
        return;
    }
    if (!launcher->openUrl(url))
        showNotice(QStringLiteral("⚠️ The browser could not open the download address."), kDarkRed);
}

void DashboardPageState::quitApp(int code)
{
    // An installed quitter fully replaces the event loop's exit.
    if (const AppQuitter& quitter = appQuitter()) {
        quitter(code);
        return;
    }
    QCoreApplication::exit(code);
}

void DashboardPageState::confirmExit()
{
    quitApp(0);
}

void DashboardPageState::confirmRestart()
{
    const QString program = QCoreApplication::applicationFilePath();
    // Starts the same executable with no arguments in the current directory; this process quits
    // only after the new one has started.
    const ProcessLaunchResult result = processLauncher().startDetached(program, {}, QDir::currentPath());
    if (!result.started) {
        // Without a new process, ending this one would leave the user with no app at all.
        const QString message = QStringLiteral("❌ Failed to restart: ") + result.error;
        printLine(message);
        showNotice(message, kDarkRed);
        return;
    }
    quitApp(0);
}

void DashboardPageState::mottoTapped()
{
    printLine(QStringLiteral("✨ Motto tapped."));
}

void DashboardPageState::open(const QString& controlId)
{
    // An id with no navigation entry only logs; nothing opens and no notice appears.
    const NavigationEntry* entry = findNavigationEntry(controlId);
    if (!entry) {
        printLine(QStringLiteral("⚠️ Dashboard: no control named %1").arg(controlId));
        return;
    }
    const NavigationTarget target = resolve(*entry);
    if (!target.available) {
        // The technical detail goes to the log once per text; the user sees only the reason, in
        // grey.
        if (!target.logDetail.isEmpty())
            logConfigurationOnce(target.logDetail);
        showNotice(target.reason, kGrey);
        return;
    }
    // Recorded before the push so pageReactivated knows what to do when that page closes; a later
    // open overwrites it.
    m_pendingReturn = entry->onReturn;
    Navigator::instance().push(target.page, target.properties);
}

bool DashboardPageState::isAvailable(const QString& controlId) const
{
    const NavigationEntry* entry = findNavigationEntry(controlId);
    return entry && resolve(*entry).available;
}

QString DashboardPageState::availabilityText(const QString& controlId) const
{
    const NavigationEntry* entry = findNavigationEntry(controlId);
    if (!entry)
        return {};
    const NavigationTarget target = resolve(*entry);
    if (!target.available)
        return target.reason;
    // Four controls have fixed tooltips; discord adds the configured handle, and any other control
    // shows its entry's label.
    if (controlId == QLatin1String("website"))
        return QStringLiteral("Open the Gridhawk official website");
    if (controlId == QLatin1String("simShop"))
        return QStringLiteral("Browse and buy sim racing gear from marketplace");
    if (controlId == QLatin1String("account"))
        return QStringLiteral("View or edit your account and profile");
    if (controlId == QLatin1String("discord"))
        return discordTooltip();
    return entry->label;
}

void DashboardPageState::pageReactivated()
{
    // std::exchange resets the action to None, so a second reactivation without a new open does
    // nothing.
    const ReturnAction action = std::exchange(m_pendingReturn, ReturnAction::None);
    switch (action) {
    case ReturnAction::None:
        break;
    case ReturnAction::Redraw:
        // Re-emitted so the chip reads the global crew chief setting again, in case the closed
        // page changed it.
        Q_EMIT crewChiefEnabledChanged();
        Q_EMIT redrawRequested();
        break;
    case ReturnAction::ReloadUserInfo:
        startDetached(loadUserInfo(), QStringLiteral("loading the user's info"));
        break;
    }
}

}  // namespace gridhawk
