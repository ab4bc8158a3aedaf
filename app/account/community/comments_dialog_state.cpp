/*
 * Drives the comments dialog of one community item, whose collection and docId must be set before
 * open because the comments path is built from them. The open method subscribes to a live query of
 * the item's comments, newest first, and each answer replaces the whole list and asks
 * CommunityAuthors for every author. The comments method builds the QML rows, but only for
 * comments whose author answer has arrived. Both the stream and each author answer emit changed,
 * so the view re-reads the rows after either. Sending and deleting run in detached coroutines
 * holding a QPointer, so an answer that comes after the state is destroyed only ends the
 * coroutine.
 */
#include "app/account/community/comments_dialog_state.h"

#include "app/account/community/community_feed_model.h"
#include "app/account/community/community_logic.h"
#include "app/qml_registration.h"
#include "platform/cloud/cloud.h"
#include "platform/core/async.h"
#include "platform/core/text_length.h"
#include "platform/registry/platform_registry.h"

#include <QQmlEngine>

using namespace Qt::Literals::StringLiterals;

namespace gridhawk {

namespace {

// Initialising this bool is what makes the registration call run when the library is loaded; the
// type is then importable from QML as Gridhawk 1.0.
const bool registered = addQmlRegistration([] { qmlRegisterType<CommentsDialogState>("Gridhawk", 1, 0, "CommentsDialogState"); });

// Null when no documents service is registered; every caller checks for that and then does
// nothing.
cloud::CloudDocuments* documentsService()
{
    return PlatformRegistry::instance().get<cloud::CloudDocuments>(QString::fromLatin1(service::kCloudDocuments));
}

// The timestamp is the value of cloud::FieldValue::serverTimestamp() rather than a local clock
// reading, and the live query orders on this field.
QVariantMap commentDocument(const QString& text, const QString& uid)
{
    QVariantMap comment;
    comment.insert(u"text"_s, text);
    comment.insert(u"userId"_s, uid);
    comment.insert(u"timestamp"_s, cloud::FieldValue::serverTimestamp());
    return comment;
}

QString describe(const std::exception& error)
{
    return QString::fromStdString(error.what());
}

}  // namespace

CommentsDialogState::CommentsDialogState(QObject* parent)
    : QObject(parent), m_authors(this, [this] { Q_EMIT changed(); }, u"comment author read"_s)
{
}

QString CommentsDialogState::commentsPath() const
{
    return m_collection + u'/' + m_docId + u"/comments"_s;
}

void CommentsDialogState::open()
{
    // Closing first means a second open does not leave the earlier stream alive and connected.
    close();
    m_defaultAvatar = communityDefaultAvatar();
    m_own = pictures::OwnStorage::configured();
    auto* auth = PlatformRegistry::instance().get<cloud::CloudAuth>(QString::fromLatin1(service::kCloudAuth));
    // With no auth service or no signed-in user, m_uid stays empty: comments can still be read,
    // but send asks the user to log in and no row is marked mine.
    const auto user = auth ? auth->currentUser() : std::nullopt;
    m_uid = user ? user->uid : QString();
    m_loading = true;
    m_errorText.clear();
    m_all.clear();
    auto* documents = documentsService();
    // Without a documents service no stream is made, so loading stays true.
    if (documents) {
        cloud::Query query;
        query.collectionPath = commentsPath();
        query.orderByDescending = u"timestamp"_s;
        m_stream = documents->watchQuery(query, this);
        connect(m_stream, &cloud::CloudStream::changed, this, &CommentsDialogState::onResult);
        connect(m_stream, &cloud::CloudStream::failed, this, [this](const QString& error) {
            m_loading = false;
            m_errorText = u"❌ Could not load the comments: "_s + error;
            Q_EMIT changed();
        });
    }
    Q_EMIT changed();
}

void CommentsDialogState::close()
{
    // Deleting the stream also drops its connections; the QPointer then reads null, so a repeated
    // close deletes nothing.
    delete m_stream;
}

void CommentsDialogState::onResult(const QList<cloud::DocumentSnapshot>& documents)
{
    // Each answer is the full query result, so the list is rebuilt, not merged; authors already
    // asked for start no new read.
    m_all.clear();
    for (const cloud::DocumentSnapshot& doc : documents) {
        m_all.append({doc.id, doc.data});
        m_authors.read(doc.data.value(u"userId"_s).toString());
    }
    m_loading = false;
    m_errorText.clear();
    Q_EMIT changed();
}

QVariantList CommentsDialogState::comments() const
{
    QVariantList rows;
    for (const Comment& comment : m_all) {
        const QString author = comment.data.value(u"userId"_s).toString();
        if (!m_authors.contains(author))
            continue;  // a row waits for its author
        const std::optional<QVariantMap> user = m_authors.value(author);
        const QVariant timestamp = comment.data.value(u"timestamp"_s);
        QVariantMap row;
        row.insert(u"id"_s, comment.id);
        // A nullopt author means there is no document, the read failed, or the uid was empty.
        row.insert(u"name"_s, user ? community::displayName(*user) : u"Unknown"_s);
        row.insert(u"avatar"_s, community::avatarOf(user, m_defaultAvatar, m_own));
        row.insert(u"text"_s, comment.data.value(u"text"_s).metaType().id() == QMetaType::QString
                                  ? comment.data.value(u"text"_s).toString() : QString());
        row.insert(u"timeText"_s, timestamp.metaType().id() == QMetaType::QDateTime
                                      ? community::formatCommunityDate(timestamp.toDateTime()) : QString());
        // An empty m_uid never matches, even for a comment whose userId is also empty.
        row.insert(u"mine"_s, !m_uid.isEmpty() && author == m_uid);
        rows.append(row);
    }
    return rows;
}

int CommentsDialogState::maxTextLength()
{
    return community::kCommentMax;
}

void CommentsDialogState::send(const QString& text)
{
    // The input holds at most the limit; a longer text from elsewhere is cut as the input cuts it.
    const QString trimmed = leftCharacters(text.trimmed(), community::kCommentMax).trimmed();
    auto* documents = documentsService();
    // m_sending drops a second send while one is in flight; blank text is dropped silently.
    if (trimmed.isEmpty() || !documents || m_sending)
        return;
    if (m_uid.isEmpty()) {
        Q_EMIT notify(u"You need to register or log in to comment."_s);
        return;
    }
    m_sending = true;
    Q_EMIT changed();
    QPointer<CommentsDialogState> self(this);
    // The coroutine takes its inputs by value, so the path and document live in its frame and
    // nothing refers back to this object except through the QPointer.
    startDetached([](QPointer<CommentsDialogState> self, cloud::CloudDocuments* documents, QString path,
                     QVariantMap comment) -> QCoro::Task<> {
        QString failure;
        try {
            QCoro::Task<QString> add = documents->add(path, comment);
            co_await std::move(add);
        } catch (const std::exception& error) {
            failure = describe(error);
        }
        // The state may have been destroyed during the write; then nothing is cleared or emitted.
        if (!self)
            co_return;
        self->m_sending = false;
        Q_EMIT self->changed();
        if (failure.isEmpty())
            Q_EMIT self->sent();
        else
            Q_EMIT self->notify(u"❌ Could not send the comment: "_s + failure);
    }(self, documents, commentsPath(), commentDocument(trimmed, m_uid)), u"send comment"_s);
}

void CommentsDialogState::removeComment(const QString& commentId)
{
    auto* documents = documentsService();
    if (!documents || commentId.isEmpty())
        return;
    QPointer<CommentsDialogState> self(this);
    // Only a failure is reported; success emits nothing.
    startDetached([](QPointer<CommentsDialogState> self, cloud::CloudDocuments* documents, QString path) -> QCoro::Task<> {
        try {
            QCoro::Task<> remove = documents->remove(path);
            co_await std::move(remove);
        } catch (const std::exception& error) {
            if (self)
                Q_EMIT self->notify(u"❌ Could not delete the comment: "_s + describe(error));
        }
    }(self, documents, commentsPath() + u'/' + commentId), u"delete comment"_s);
}

}  // namespace gridhawk
