#pragma once

#include "app/account/community/community_authors.h"
#include "app/pictures/own_storage.h"
#include "platform/core/export.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace gridhawk {

namespace cloud {
class CloudStream;
struct DocumentSnapshot;
}

// The comments dialog of one community item: the live list of its comments, newest first, each
// row once its author has been read; sending and deleting one's own comments.
class GRIDHAWK_APP_EXPORT CommentsDialogState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString collection MEMBER m_collection NOTIFY itemChanged)
    Q_PROPERTY(QString docId MEMBER m_docId NOTIFY itemChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // Set when the live list failed: shown in place of the list.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // One map per shown comment: id, name, avatar, text, timeText ("" without a timestamp), mine.
    Q_PROPERTY(QVariantList comments READ comments NOTIFY changed)
    Q_PROPERTY(int commentTotal READ commentTotal NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(int maxTextLength READ maxTextLength CONSTANT)
public:
    explicit CommentsDialogState(QObject* parent = nullptr);

    // Reads the signed-in user and subscribes to the item's comments (the dialog opens).
    Q_INVOKABLE void open();
    // Ends the subscription (the dialog closes).
    Q_INVOKABLE void close();
    // Sends the trimmed text; blank text sends nothing. `sent` follows a successful write.
    Q_INVOKABLE void send(const QString& text);
    Q_INVOKABLE void removeComment(const QString& commentId);

    bool loading() const { return m_loading; }
    QString errorText() const { return m_errorText; }
    QVariantList comments() const;
    int commentTotal() const { return static_cast<int>(m_all.size()); }
    static int maxTextLength();
    bool sending() const { return m_sending; }

Q_SIGNALS:
    void itemChanged();
    void changed();
    void sent();
    void notify(const QString& text);

private:
    struct Comment {
        QString id;
        QVariantMap data;
    };
    void onResult(const QList<cloud::DocumentSnapshot>& documents);
    QString commentsPath() const;

    QString m_collection, m_docId;
    QString m_uid;
    bool m_loading = true;
    bool m_sending = false;
    QString m_errorText;
    QList<Comment> m_all;
    CommunityAuthors m_authors;
    QString m_defaultAvatar;
    pictures::OwnStorage m_own;  // where other users' pictures are shown from
    QPointer<cloud::CloudStream> m_stream;
};

}  // namespace gridhawk
