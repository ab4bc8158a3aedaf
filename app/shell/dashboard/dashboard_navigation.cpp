/*
 * Holds a fixed table of dashboard controls and turns an entry into a navigation target for the
 * current configuration and the pages installed. Entries come from two helpers: one for local QML
 * pages, one for web links that all open the web view page with an address read from
 * configuration. resolveNavigation first checks that the target page exists, then, for web
 * entries, checks the configured address, and only then marks the target available. Each refusal
 * carries a reason for the user, and refusals caused by configuration also carry a log detail
 * naming the key.
 */
#include "app/shell/dashboard/dashboard_navigation.h"

#include "platform/core/app_config.h"
#include "platform/launcher/url_launcher.h"

#include <QFile>

namespace gridhawk {

namespace {

NavigationEntry page(const char* id, const char* label, const char* target, const char* builtBy,
                     ReturnAction onReturn = ReturnAction::None)
{
    NavigationEntry e;
    e.id = QString::fromUtf8(id);
    e.label = QString::fromUtf8(label);
    e.kind = NavigationEntry::Kind::Page;
    e.page = QString::fromUtf8(target);
    e.builtBy = QString::fromUtf8(builtBy);
    e.onReturn = onReturn;
    return e;
}

// An empty titleKey makes resolveNavigation use the fixed title instead of reading one from
// configuration.
NavigationEntry web(const char* id, const char* label, const char* urlKey, const char* title, const char* titleKey = "")
{
    NavigationEntry e;
    e.id = QString::fromUtf8(id);
    e.label = QString::fromUtf8(label);
    e.kind = NavigationEntry::Kind::WebPage;
    e.page = QString::fromUtf8(kWebViewPage);
    e.urlKey = QString::fromUtf8(urlKey);
    e.title = QString::fromUtf8(title);
    e.titleKey = QString::fromUtf8(titleKey);
    e.builtBy = QStringLiteral("the embedded web page");
    return e;
}

}  // namespace

// The table is built once, on the first call, and lives for the rest of the program, so the
// pointers that findNavigationEntry returns stay valid.
const QList<NavigationEntry>& dashboardNavigation()
{
    // builtBy names each target page for the notice shown when an installation lacks it.
    static const QList<NavigationEntry> table = {
        page("help", "Support", kSupportChatPage, "the support page"),
        page("crewChiefChip", "AI Crew Chief", kCrewChiefPage, "the crew chief page", ReturnAction::Redraw),
        page("crewChiefCard", "Crew Chief AI", kCrewChiefPage, "the crew chief page", ReturnAction::Redraw),
        page("telemetryCard", "Telemetry Overlays", kTelemetryPage, "the telemetry page"),
        page("paintShopCard", "Custom Paint Shop", kPaintShopPage, "the paint shop"),
        page("simShop", "Sim Shop", kSimMarketplacePage, "the sim marketplace"),
        page("account", "Account", kAccountPage, "the account page", ReturnAction::ReloadUserInfo),
        page("testimonialSpeed", "Telemetry Overlays", kTelemetryPage, "the telemetry page"),
        page("liveryPalette", "Custom Paint Shop", kPaintShopPage, "the paint shop"),
        web("simulatorLogo", "iRacing Official", "dashboard.simulatorUrl", "iRacing Official"),
        web("website", "Gridhawk Website", "dashboard.websiteUrl", "Gridhawk Website"),
        web("facebook", "Gridhawk Facebook", "dashboard.facebookUrl", "Gridhawk Facebook"),
        web("instagram", "Gridhawk Instagram", "dashboard.instagramUrl", "Gridhawk Instagram"),
        web("discord", "Discord", "dashboard.discordUrl", "Join Us on Discord"),
        web("partnerBanner", "Partner", "dashboard.partner1.url", "", "dashboard.partner1.title"),
        web("partnerDriver", "Partner driver", "dashboard.partnerDriver.url", "", "dashboard.partnerDriver.title"),
        web("partner2Logo", "Partner", "dashboard.partner2.url", "", "dashboard.partner2.title"),
    };
    return table;
}

const NavigationEntry* findNavigationEntry(const QString& id)
{
    // Searches in table order and returns the first match, or nullptr for an unknown id.
    for (const NavigationEntry& entry : dashboardNavigation()) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

bool appHasPage(const QString& page)
{
    const QUrl url(page);
    // A non-qrc address is checked as a local file and a qrc one as a resource path, for example
    // qrc:/qml/shell/GridhawkApp.qml becomes :/qml/shell/GridhawkApp.qml.
    if (url.scheme() != QLatin1String("qrc"))
        return QFile::exists(url.toLocalFile());
    return QFile::exists(QLatin1Char(':') + url.path());
}

NavigationTarget resolveNavigation(const NavigationEntry& entry, const AppConfig& config, const PageAvailability& hasPage)
{
    NavigationTarget target;
    // A null function falls back to appHasPage. For web entries this checks the shared web view
    // page, so every link is unavailable when that page is missing.
    if (!(hasPage ? hasPage(entry.page) : appHasPage(entry.page))) {
        target.reason = QStringLiteral("%1 is not available (%2 is missing from this installation).").arg(entry.label, entry.builtBy);
        return target;
    }
    target.page = QUrl(entry.page);
    if (entry.kind == NavigationEntry::Kind::WebPage) {
        // Trimmed so that an address made only of spaces counts as not set up.
        const QString address = config.string(entry.urlKey).trimmed();
        if (address.isEmpty()) {
            target.reason = QStringLiteral("%1: this link is not set up.").arg(entry.label);
            target.logDetail = QStringLiteral("%1: no web address is configured (%2).").arg(entry.label, entry.urlKey);
            return target;
        }
        // Parsed in StrictMode, so stray characters make the URL invalid instead of being
        // corrected.
        const QUrl url(address, QUrl::StrictMode);
        if (!UrlLauncher::isWebAddress(url)) {
            target.reason = QStringLiteral("%1: this link is not set up.").arg(entry.label);
            target.logDetail = QStringLiteral("%1: the configured %2 is not an http or https address.").arg(entry.label, entry.urlKey);
            return target;
        }
        QString title = entry.title;
        // The configured title is used when present, with the label passed as the default, for
        // example "Partner" for partnerBanner.
        if (!entry.titleKey.isEmpty())
            title = config.string(entry.titleKey, entry.label);
        // The web view page receives the parsed address's text and the chosen title as its two
        // properties.
        target.properties = {{QStringLiteral("tradingPaintsLink"), url.toString()}, {QStringLiteral("title"), title}};
    }
    target.available = true;
    return target;
}

}  // namespace gridhawk
