#pragma once

#include "platform/core/export.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>

namespace gridhawk {

namespace cloud {
class CloudStream;
struct DocumentSnapshot;
}

// The likes, comment count and share button under a community card. It follows the item document
// live; likes change only when the document does (no local guess), and the comment count is read
// again at each snapshot of the item.
class GRIDHAWK_APP_EXPORT EngagementRowState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString collection MEMBER m_collection NOTIFY itemChanged)
    Q_PROPERTY(QString docId MEMBER m_docId NOTIFY itemChanged)
    Q_PROPERTY(QString shareText MEMBER m_shareText NOTIFY itemChanged)
    // False until the item document's first snapshot, and while it has no data.
    Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
    Q_PROPERTY(int likeCount READ likeCount NOTIFY changed)
    Q_PROPERTY(bool liked READ liked NOTIFY changed)
    Q_PROPERTY(int commentCount READ commentCount NOTIFY changed)
public:
    explicit EngagementRowState(QObject* parent = nullptr);

    void classBegin() override {}
    void componentComplete() override { start(); }

    Q_INVOKABLE void start();
    Q_INVOKABLE void toggleLike();
    Q_INVOKABLE void share();

    bool hasData() const { return m_hasData; }
    int likeCount() const { return static_cast<int>(m_likes.size()); }
    bool liked() const { return m_liked; }
    int commentCount() const { return m_commentCount; }
    QString itemPath() const;

Q_SIGNALS:
    void itemChanged();
    void changed();
    // A notice for the page's notification bar (a refused like, where a shared text went).
    void notify(const QString& text);

private:
    void onSnapshot(const QList<cloud::DocumentSnapshot>& documents);
    void countComments();

    QString m_collection, m_docId, m_shareText;
    QString m_uid;
    bool m_hasData = false;
    QStringList m_likes;
    bool m_liked = false;
    int m_commentCount = 0;
    quint64 m_countGeneration = 0;
    QPointer<cloud::CloudStream> m_stream;
};

}  // namespace gridhawk
