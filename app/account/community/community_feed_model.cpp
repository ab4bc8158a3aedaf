/*
 * Drives one community tab's list from a live query on the cloud documents service. start reads
 * the signed-in user and opens a stream ordered by timestamp, newest first, and each result
 * replaces m_all. refilter keeps the items that pass the on-device filter in m_passing and asks
 * m_authors to read each of their authors. rebuildRows then shows only the items whose author is
 * already known, and it runs again through the callback handed to m_authors. Card data is built on
 * demand from a row and its author.
 */
#include "app/account/community/community_feed_model.h"

#include "app/globals.h"
#include "app/qml_registration.h"
#include "platform/cloud/cloud.h"
#include "platform/core/app_config.h"
#include "platform/core/async.h"
#include "platform/core/clock.h"
#include "platform/registry/platform_registry.h"

#include <QQmlEngine>

using namespace Qt::Literals::StringLiterals;

namespace gridhawk {

namespace {

// The result is kept in a constant so that the registration call runs during the static
// initialisation of this file.
const bool registered = addQmlRegistration([] { qmlRegisterType<CommunityFeedModel>("Gridhawk", 1, 0, "CommunityFeedModel"); });

cloud::CloudDocuments* documentsService()
{
    return PlatformRegistry::instance().get<cloud::CloudDocuments>(QString::fromLatin1(service::kCloudDocuments));
}

}  // namespace

QString communityDefaultAvatar()
{
    return appConfig().string(u"community.defaultAvatarUrl"_s, assetUrl(u"avatar1.png"_s).toString());
}

// m_authors gets this model as its owner and a callback that rebuilds the visible rows, so items
// whose authors become known later appear without a new query result.
CommunityFeedModel::CommunityFeedModel(QObject* parent)
    : QAbstractListModel(parent), m_authors(this, [this] { rebuildRows(); }, u"community feed author read"_s)
{
}

CommunityFeedModel::~CommunityFeedModel() = default;

int CommunityFeedModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant CommunityFeedModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    if (role == DocIdRole)
        return row.docId;
    if (role == CardRole)
        return cardAt(index.row());
    return {};
}

QHash<int, QByteArray> CommunityFeedModel::roleNames() const
{
    return {{CardRole, "card"}, {DocIdRole, "docId"}};
}

// The card is built on each call rather than stored, so a later author read or a new m_uid shows
// up in the next call. A row out of range gives an empty map.
QVariantMap CommunityFeedModel::cardAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const Row& r = m_rows.at(row);
    const QString author = r.item.value(u"userId"_s).toString();
    return community::cardData(r.docId, r.item, m_authors.value(author), m_uid, m_defaultAvatar, m_own);
}

void CommunityFeedModel::start()
{
    // m_stream is a QPointer, so it reads null after this delete. start can then run again, for
    // example after a sign-in, without leaving two subscriptions.
    delete m_stream;
    m_defaultAvatar = communityDefaultAvatar();
    m_own = pictures::OwnStorage::configured();
    auto* auth = PlatformRegistry::instance().get<cloud::CloudAuth>(QString::fromLatin1(service::kCloudAuth));
    const auto user = auth ? auth->currentUser() : std::nullopt;
    m_uid = user ? user->uid : QString();
    m_errorText.clear();
    m_loading = true;
    auto* documents = documentsService();
    // It subscribes only when the service exists and either someone is signed in or the tab is set
    // to subscribe while signed out. Without the service, loading stays true; a signed-out tab
    // that subscribes to nothing stops loading and reports subscribed as false.
    if (documents && (signedIn() || m_subscribeSignedOut)) {
        cloud::Query query;
        query.collectionPath = m_collection;
        query.orderByDescending = u"timestamp"_s;
        m_stream = documents->watchQuery(query, this);
        connect(m_stream, &cloud::CloudStream::changed, this, &CommunityFeedModel::onResult);
        // A stream failure leaves the shown rows and the loading flag as they are; only the error
        // text changes.
        connect(m_stream, &cloud::CloudStream::failed, this, [this](const QString& error) {
            m_errorText = error;
            Q_EMIT stateChanged();
        });
    } else {
        m_loading = !documents;
    }
    Q_EMIT stateChanged();
}

void CommunityFeedModel::setSearchQuery(const QString& query)
{
    if (m_searchQuery == query)
        return;
    m_searchQuery = query;
    Q_EMIT filterChanged();
    // A new search refilters the rows already held, with no new query.
    refilter();
}

void CommunityFeedModel::setCategory(const QString& category)
{
    if (m_category == category)
        return;
    m_category = category;
    Q_EMIT filterChanged();
    refilter();
}

community::FeedFilter CommunityFeedModel::filter() const
{
    community::FeedFilter f;
    f.mine = m_mine;
    f.featuredOnly = m_featuredOnly;
    f.featuredField = m_featuredField;
    f.expires = m_expires;
    f.uid = m_uid;
    f.searchQuery = m_searchQuery;
    f.category = m_category;
    return f;
}

// Each result is the query's whole answer, so m_all is replaced and not merged. The first result
// after start ends loading and clears any error, and only then is stateChanged emitted.
void CommunityFeedModel::onResult(const QList<cloud::DocumentSnapshot>& documents)
{
    m_all.clear();
    for (const cloud::DocumentSnapshot& doc : documents)
        m_all.append({doc.id, doc.data});
    const bool wasLoading = m_loading;
    m_loading = false;
    m_errorText.clear();
    refilter();
    if (wasLoading)
        Q_EMIT stateChanged();
}

void CommunityFeedModel::refilter()
{
    m_passing.clear();
    // The time is read once, so every item is judged against the same now.
    const QDateTime now = appClock().now();
    const community::FeedFilter f = filter();
    for (const Row& row : std::as_const(m_all)) {
        if (community::passesFeedFilter(row.item, f, now))
            m_passing.append(row);
    }
    // Every passing item's author is requested here. Rows whose author is not yet known stay out
    // until the m_authors callback rebuilds the rows.
    for (const Row& row : std::as_const(m_passing))
        m_authors.read(row.item.value(u"userId"_s).toString());
    rebuildRows();
}

void CommunityFeedModel::rebuildRows()
{
    QList<Row> rows;
    for (const Row& row : std::as_const(m_passing)) {
        if (m_authors.contains(row.item.value(u"userId"_s).toString()))
            rows.append(row);
    }
    // Example: shown [a, b] and new [a, b] emits dataChanged for rows 0 to 1. New [b, a] or [a]
    // resets the model, because any insertion, removal or move breaks the position-by-position
    // match.
    bool sameItems = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameItems && i < rows.size(); ++i)
        sameItems = rows.at(i).docId == m_rows.at(i).docId;
    if (sameItems) {
        // The same items in the same places: the cards stay and only their data changes.
        m_rows = rows;
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(static_cast<int>(m_rows.size()) - 1));
    } else {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }
    // Sent on every rebuild, since passingCount can change even when the shown rows do not.
    Q_EMIT countChanged();
}

}  // namespace gridhawk
