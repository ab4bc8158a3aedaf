#pragma once

#include "app/account/community/community_authors.h"
#include "app/account/community/community_logic.h"
#include "app/pictures/own_storage.h"
#include "platform/core/export.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QQmlParserStatus>

#include <optional>

namespace gridhawk {

namespace cloud {
class CloudStream;
struct DocumentSnapshot;
}

// `defaultAvatarUrl`: the picture of authors without one (configuration, else our own avatar).
GRIDHAWK_APP_EXPORT QString communityDefaultAvatar();

// The content of one tab of a community page: the live collection, newest first, filtered on the
// device, one row per passing item whose author has been read. Each row's `card` is the card data.
// The same model serves the marketplace (collection "marketplace", expiring, featured flag
// "isFeatured", subscribed even when signed out) and the paint showcase.
class GRIDHAWK_APP_EXPORT CommunityFeedModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString collection MEMBER m_collection NOTIFY configChanged)
    Q_PROPERTY(bool mine MEMBER m_mine NOTIFY configChanged)
    Q_PROPERTY(bool featuredOnly MEMBER m_featuredOnly NOTIFY configChanged)
    Q_PROPERTY(QString featuredField MEMBER m_featuredField NOTIFY configChanged)
    Q_PROPERTY(bool expires MEMBER m_expires NOTIFY configChanged)
    // False: with nobody signed in the tab subscribes to nothing.
    Q_PROPERTY(bool subscribeSignedOut MEMBER m_subscribeSignedOut NOTIFY configChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY filterChanged)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY filterChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY stateChanged)
    // True until the first result of the live query (or while nothing is subscribed and signed in).
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool subscribed READ subscribed NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    // Items that pass the filter, whether or not their author has been read yet.
    Q_PROPERTY(int passingCount READ passingCount NOTIFY countChanged)
public:
    enum Role { CardRole = Qt::UserRole + 1, DocIdRole };

    explicit CommunityFeedModel(QObject* parent = nullptr);
    ~CommunityFeedModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override {}
    void componentComplete() override { start(); }

    // Reads the signed-in user and subscribes (again).
    Q_INVOKABLE void start();
    Q_INVOKABLE QVariantMap cardAt(int row) const;

    QString searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString& query);
    QString category() const { return m_category; }
    void setCategory(const QString& category);
    bool signedIn() const { return !m_uid.isEmpty(); }
    bool loading() const { return m_loading; }
    bool subscribed() const { return m_stream != nullptr; }
    QString errorText() const { return m_errorText; }
    int passingCount() const { return static_cast<int>(m_passing.size()); }

Q_SIGNALS:
    void configChanged();
    void filterChanged();
    void stateChanged();
    void countChanged();

private:
    struct Row {
        QString docId;
        QVariantMap item;
    };
    void onResult(const QList<cloud::DocumentSnapshot>& documents);
    void refilter();
    void rebuildRows();
    community::FeedFilter filter() const;

    QString m_collection;
    bool m_mine = false;
    bool m_featuredOnly = false;
    QString m_featuredField = QStringLiteral("isFeatured");
    bool m_expires = false;
    bool m_subscribeSignedOut = true;
    QString m_searchQuery;
    QString m_category = QStringLiteral("All");

    QString m_uid;
    bool m_loading = true;
    QString m_errorText;
    QPointer<cloud::CloudStream> m_stream;
    QList<Row> m_all;       // the query's result, in its order
    QList<Row> m_passing;   // those that pass the filter
    QList<Row> m_rows;      // those whose author is known: what the grid shows
    CommunityAuthors m_authors;
    QString m_defaultAvatar;
    pictures::OwnStorage m_own;  // where other users' pictures are shown from
};

}  // namespace gridhawk
