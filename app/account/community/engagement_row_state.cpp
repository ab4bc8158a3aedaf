/*
 * Runs the row of likes, comment count and share button under a community card. QML calls start
 * once the component is complete; it records the signed-in uid and watches the item document at
 * collection/docId. Each snapshot sets hasData, the list of likers and whether the user is among
 * them, then counts the comments subcollection again. A like is written as an array removal or
 * union of the uid and shows only through a later snapshot. Comment counts run detached, and a
 * generation counter lets only the newest read set the count.
 */
#include "app/account/community/engagement_row_state.h"

#include "app/account/community/community_logic.h"
#include "app/qml_registration.h"
#include "platform/cloud/cloud.h"
#include "platform/core/async.h"
#include "platform/registry/platform_registry.h"
#include "platform/share/share_service.h"

#include <QQmlEngine>

using namespace Qt::Literals::StringLiterals;

namespace gridhawk {

namespace {

const bool registered = addQmlRegistration([] { qmlRegisterType<EngagementRowState>("Gridhawk", 1, 0, "EngagementRowState"); });

cloud::CloudDocuments* documentsService()
{
    return PlatformRegistry::instance().get<cloud::CloudDocuments>(QString::fromLatin1(service::kCloudDocuments));
}

QVariantMap likesUpdate(bool liked, const QString& uid)
{
    QVariantMap update;
    // The choice uses the state at call time: a liked row sends a removal of the uid, an unliked
    // row a union.
    update.insert(u"likes"_s, liked ? cloud::FieldValue::arrayRemove({uid}) : cloud::FieldValue::arrayUnion({uid}));
    return update;
}

}  // namespace

EngagementRowState::EngagementRowState(QObject* parent) : QObject(parent) {}

QString EngagementRowState::itemPath() const
{
    // For example, collection "marketplace" and docId "abc" give "marketplace/abc"; the comments
    // subcollection sits below this path.
    return m_collection + u'/' + m_docId;
}

void EngagementRowState::start()
{
    // Deleting the old stream first lets start run again without two watches; the QPointer is null
    // when the stream is already gone, and deleting null does nothing.
    delete m_stream;
    auto* auth = PlatformRegistry::instance().get<cloud::CloudAuth>(QString::fromLatin1(service::kCloudAuth));
    // The uid is read only here, so a change of user takes effect at the next start.
    const auto user = auth ? auth->currentUser() : std::nullopt;
    m_uid = user ? user->uid : QString();
    auto* documents = documentsService();
    // Without a documents service or a full item path, nothing is watched and the row keeps its
    // last values.
    if (!documents || m_collection.isEmpty() || m_docId.isEmpty())
        return;
    m_stream = documents->watchDocument(itemPath(), this);
    connect(m_stream, &cloud::CloudStream::changed, this, &EngagementRowState::onSnapshot);
    // An item that can no longer be read (gone, or no longer visible to this user) leaves no row.
    connect(m_stream, &cloud::CloudStream::failed, this, [this](const QString&) {
        // Only hasData drops; the likes and the comment count keep their last values.
        m_hasData = false;
        Q_EMIT changed();
    });
}

void EngagementRowState::onSnapshot(const QList<cloud::DocumentSnapshot>& documents)
{
    // An empty snapshot list, or a first entry that does not exist, counts as a missing item: the
    // likes are cleared and no count is read.
    const bool exists = !documents.isEmpty() && documents.first().exists;
    m_hasData = exists;
    m_likes = exists ? community::likesOf(documents.first().data.value(u"likes"_s)) : QStringList();
    m_liked = m_likes.contains(m_uid);
    Q_EMIT changed();
    if (exists)
        countComments();
}

void EngagementRowState::countComments()
{
    // Called only from onSnapshot, which runs only after start found a documents service, so
    // documents is not checked here.
    auto* documents = documentsService();
    // Each call raises the generation. For example, snapshots start reads 3 and then 4; if read 3
    // finishes last, it is dropped because 3 is not 4.
    const quint64 generation = ++m_countGeneration;
    QPointer<EngagementRowState> self(this);
    cloud::Query query;
    query.collectionPath = itemPath() + u"/comments"_s;
    // Everything is passed as coroutine parameters rather than lambda captures, because captures
    // live in the lambda object, which does not outlive the first suspension.
    startDetached([](QPointer<EngagementRowState> self, cloud::CloudDocuments* documents, cloud::Query query,
                     quint64 generation) -> QCoro::Task<> {
        int count = 0;
        try {
            QCoro::Task<QList<cloud::DocumentSnapshot>> read = documents->query(query);
            const QList<cloud::DocumentSnapshot> comments = co_await std::move(read);
            // The count is the number of documents the whole query returns.
            count = static_cast<int>(comments.size());
        } catch (const std::exception&) {
            count = 0;  // a count that cannot be read shows 0
        }
        // Only the newest read may set the count.
        if (!self || generation != self->m_countGeneration)
            co_return;
        self->m_commentCount = count;
        Q_EMIT self->changed();
    }(self, documents, query, generation), u"comment count"_s);
}

void EngagementRowState::toggleLike()
{
    auto* documents = documentsService();
    // Signed-out users cannot like; the call does nothing and gives no notice.
    if (!documents || m_uid.isEmpty())
        return;
    QPointer<EngagementRowState> self(this);
    startDetached([](QPointer<EngagementRowState> self, cloud::CloudDocuments* documents, QString path,
                     QVariantMap update) -> QCoro::Task<> {
        try {
            QCoro::Task<> write = documents->update(path, update);
            co_await std::move(write);
        } catch (const std::exception& error) {
            if (self)
                Q_EMIT self->notify(u"❌ Could not update the like: "_s + QString::fromStdString(error.what()));
        }
    }(self, documents, itemPath(), likesUpdate(m_liked, m_uid)), u"like"_s);
}

void EngagementRowState::share()
{
    auto* sharing = PlatformRegistry::instance().get<ShareService>(QString::fromLatin1(service::kShare));
    if (!sharing) {
        Q_EMIT notify(u"Sharing is not available."_s);
        return;
    }
    // The share service returns a notice text, which is shown only when it is not empty.
    const QString notice = sharing->shareText(m_shareText);
    if (!notice.isEmpty())
        Q_EMIT notify(notice);
}

}  // namespace gridhawk
