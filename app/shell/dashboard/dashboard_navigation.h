#pragma once

#include "platform/core/export.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

namespace gridhawk {

class AppConfig;

// What the dashboard does when a page it opened closes and the dashboard is on top again.
enum class ReturnAction { None, Redraw, ReloadUserInfo };

// One control of the dashboard that opens a page. A page target names the QML file that the page
// will have; pages that later work builds are in the table already, and until their file is part
// of the app the control says that it is not available yet (nothing is faked in their place).
struct NavigationEntry {
    enum class Kind { Page, WebPage };
    QString id;
    QString label;          // how messages name the control
    Kind kind = Kind::Page;
    QString page;           // Kind::Page: the page's QML address
    QString urlKey;         // Kind::WebPage: configuration key of the web address
    QString title;          // Kind::WebPage: the title given to the web page
    QString titleKey;       // Kind::WebPage: configuration key of the title, when it is configured
    QString builtBy;        // the target page by name, for the notice when it is missing
    ReturnAction onReturn = ReturnAction::None;
};

// Where a control leads with the configuration and the pages the app has now.
struct NavigationTarget {
    bool available = false;
    QString reason;         // why not, shown by the control (never a configuration key)
    QString logDetail;      // why not, for the log: names the configuration key at fault
    QUrl page;              // the page to push
    QVariantMap properties; // the page's properties
};

inline constexpr char kWebViewPage[] = "qrc:/qml/shell/InAppWebViewPage.qml";
inline constexpr char kTelemetryPage[] = "qrc:/qml/telemetry/TelemetryPage.qml";
inline constexpr char kCrewChiefPage[] = "qrc:/qml/crew_chief/CrewChiefPage.qml";
inline constexpr char kAccountPage[] = "qrc:/qml/account/AccountPage.qml";
inline constexpr char kSupportChatPage[] = "qrc:/qml/account/SupportChatPage.qml";
inline constexpr char kSimMarketplacePage[] = "qrc:/qml/account/SimMarketplacePage.qml";
inline constexpr char kPaintShopPage[] = "qrc:/qml/account/PaintShopPage.qml";

GRIDHAWK_APP_EXPORT const QList<NavigationEntry>& dashboardNavigation();
GRIDHAWK_APP_EXPORT const NavigationEntry* findNavigationEntry(const QString& id);
// True when the app holds the QML page at `page` ("qrc:/qml/...").
GRIDHAWK_APP_EXPORT bool appHasPage(const QString& page);
using PageAvailability = std::function<bool(const QString& page)>;
GRIDHAWK_APP_EXPORT NavigationTarget resolveNavigation(const NavigationEntry& entry, const AppConfig& config,
                                                       const PageAvailability& hasPage = appHasPage);

}  // namespace gridhawk
