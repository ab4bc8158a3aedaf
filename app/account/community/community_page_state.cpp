/*
 * Implements the state shared by the two community pages, plus its marketplace and paint showcase
 * subclasses, and registers all three with QML. The base class looks up the cloud auth service in
 * the platform registry each time it needs it and forwards that service's authStateChanged as
 * signedInChanged. It keeps the search text, and a category that must belong to the page's list.
 * buildUploadModal swaps in a form made by the subclass's makeForm and relays that form's notices.
 * deleteItem runs the cloud deletion detached and reports a failure with the subclass's prefix.
 * Each subclass passes its collection name and category list to the base and builds its first form
 * in its constructor.
 */
#include "app/account/community/community_page_state.h"

#include "app/account/community/community_cloud.h"
#include "app/account/community/community_logic.h"
#include "app/globals.h"
#include "app/qml_registration.h"
#include "platform/cloud/cloud.h"
#include "platform/core/app_config.h"
#include "platform/core/async.h"
#include "platform/launcher/url_launcher.h"
#include "platform/registry/platform_registry.h"

#include <QQmlEngine>

using namespace Qt::Literals::StringLiterals;

namespace gridhawk {

namespace {

const bool registered = addQmlRegistration([] {
    // CommunityFormState cannot be created from QML; its forms come only from buildUploadModal
    // through makeForm.
    qmlRegisterUncreatableType<CommunityFormState>("Gridhawk", 1, 0, "CommunityFormState", u"Made by the page state"_s);
    qmlRegisterType<SimMarketplacePageState>("Gridhawk", 1, 0, "SimMarketplacePageState");
    qmlRegisterType<PaintShopPageState>("Gridhawk", 1, 0, "PaintShopPageState");
});

cloud::CloudAuth* authService()
{
    // The service is looked up on every call, so each caller must handle a null result when no
    // auth service is registered.
    return PlatformRegistry::instance().get<cloud::CloudAuth>(QString::fromLatin1(service::kCloudAuth));
}

}  // namespace

CommunityPageState::CommunityPageState(const QString& collection, const QStringList& categories, QObject* parent)
    : QObject(parent), m_collection(collection), m_categories(categories)
{
    // Without an auth service nothing is connected, so signedIn stays false and never changes from
    // here.
    if (auto* auth = authService())
        connect(auth, &cloud::CloudAuth::authStateChanged, this, &CommunityPageState::signedInChanged);
}

void CommunityPageState::setSearchQuery(const QString& query)
{
    if (m_searchQuery == query)
        return;
    m_searchQuery = query;
    Q_EMIT searchQueryChanged();
}

void CommunityPageState::setSelectedCategory(const QString& category)
{
    // A category missing from the page's list is ignored without notice, and the previous
    // selection stays.
    if (m_selectedCategory == category || !m_categories.contains(category))
        return;
    m_selectedCategory = category;
    Q_EMIT selectedCategoryChanged();
}

bool CommunityPageState::signedIn() const
{
    auto* auth = authService();
    // Signed in means the auth service exists and has a current user; the answer is worked out on
    // each read, not cached.
    return auth && auth->currentUser().has_value();
}

void CommunityPageState::buildUploadModal()
{
    // A form still submitting finishes on its own; only an idle one goes.
    if (m_form && !m_form->isSubmitting())
        m_form->deleteLater();
    // The replaced form stays connected to notify, so a form still submitting can report its
    // result through the page.
    m_form = makeForm();
    connect(m_form, &CommunityFormState::notify, this, &CommunityPageState::notify);
    // Lets the dialog rebind to the new form.
    Q_EMIT formChanged();
}

void CommunityPageState::deleteItem(const QString& docId)
{
    // The task's bool result is dropped here; a failure shows only through notify.
    startDetached(deleteItemTask(docId), u"delete item"_s);
}

QCoro::Task<bool> CommunityPageState::deleteItemTask(QString docId)
{
    // The page may be destroyed while the deletion is awaited; the QPointer lets the code after
    // co_await check for that.
    QPointer<CommunityPageState> self(this);
    // The prefix is read before suspending, while this object is certainly alive.
    const QString prefix = deleteFailureText();
    QString failure;
    try {
        QCoro::Task<> remove = community::deleteItem(m_collection, docId);
        co_await std::move(remove);
    } catch (const std::exception& error) {
        // Only std::exception types are caught; the notice is the subclass's prefix followed by
        // the exception's text.
        failure = QString::fromStdString(error.what());
    }
    // When the page is gone, no notice is sent, but the result is still returned.
    if (!failure.isEmpty() && self)
        Q_EMIT self->notify(prefix + failure);
    co_return failure.isEmpty();
}

// --- marketplace --------------------------------------------------------------------------------

SimMarketplacePageState::SimMarketplacePageState(QObject* parent)
    : CommunityPageState(QString::fromLatin1(community::kMarketplace), community::marketplaceCategories(), parent)
{
    buildUploadModal();  // the dialog always has a form to show
}

void SimMarketplacePageState::contactSeller(const QString& mailto)
{
    // contactMailto gives empty text when the stored address is not a valid e-mail address, so an
    // empty argument means the card has no usable address.
    if (mailto.isEmpty()) {
        Q_EMIT notify(u"This listing has no valid contact e-mail address."_s);
        return;
    }
    auto* launcher = PlatformRegistry::instance().get<UrlLauncher>(QString::fromLatin1(service::kUrlLauncher));
    // A missing launcher and a refused open both give the same notice.
    if (!launcher || !launcher->openUrl(QUrl(mailto, QUrl::StrictMode)))
        Q_EMIT notify(u"Could not open email app."_s);
}

QString SimMarketplacePageState::emptyText(int tab) const
{
    if (tab == 1)
        return u"You haven't listed anything yet.\nTap 'List Your Gear' to get started!"_s;
    if (tab == 2)
        return u"No featured listings available."_s;
    // Any other tab number, 0 included, gets the All Listings text.
    return u"No listings found right now."_s;
}

QString SimMarketplacePageState::signedOutText() const
{
    return u"👋 You need to register or log in to use the Sim Marketplace."_s;
}

// --- paint showcase -----------------------------------------------------------------------------

PaintShopPageState::PaintShopPageState(QObject* parent)
    : CommunityPageState(QString::fromLatin1(community::kPaintSubmissions), community::paintCategories(), parent)
{
    buildUploadModal();
}

QString PaintShopPageState::tradingPaintsUrl() const
{
    return appConfig().string(u"paint.tradingPaintsUrl"_s, u"https://www.tradingpaints.com/"_s);
}

QString PaintShopPageState::simulatorUrl() const
{
    return appConfig().string(u"paint.simulatorUrl"_s, u"https://www.iracing.com/"_s);
}

bool PaintShopPageState::canOpenLink(const QString& link) const
{
    // The QML side asks here before opening a post's link, so only absolute http or https
    // addresses with a host pass.
    return community::isOpenableLink(link);
}

QString PaintShopPageState::emptyText(int tab) const
{
    // Uses the same tab numbering as the marketplace page.
    if (tab == 1)
        return u"You haven’t submitted any paints yet.\nTap 'Upload Paint' to get started!"_s;
    if (tab == 2)
        return u"No featured paint submissions yet."_s;
    return u"No paint submissions found."_s;
}

QString PaintShopPageState::signedOutText() const
{
    return u"🚫 You must register or log in to view Paint Shop submissions."_s;
}

}  // namespace gridhawk
