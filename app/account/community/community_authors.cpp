/*
 * Caches the user documents of community authors by uid, reading each through the cloud documents
 * service at most once. The answers are stored as a document, or as nullopt when there is none,
 * and then the owner's callback runs.
 */
#include "app/account/community/community_authors.h"

#include "platform/cloud/cloud.h"
#include "platform/core/async.h"
#include "platform/registry/platform_registry.h"

using namespace Qt::Literals::StringLiterals;

namespace gridhawk {

CommunityAuthors::CommunityAuthors(QObject* owner, std::function<void()> onRead, QString what)
    : m_owner(owner), m_onRead(std::move(onRead)), m_what(std::move(what))
{
}

void CommunityAuthors::read(const QString& uid)
{
    // The uid is marked before any answer arrives, so a repeated request during an unfinished read
    // starts no second read.
    if (m_reads.contains(uid))
        return;
    m_reads.insert(uid);
    auto* documents = PlatformRegistry::instance().get<cloud::CloudDocuments>(QString::fromLatin1(service::kCloudDocuments));
    if (!documents || uid.isEmpty()) {
        m_authors.insert(uid, std::nullopt);
        return;
    }
    // The coroutine holds a raw pointer to this object; because the object lives inside the owner,
    // the QPointer to the owner tells whether it still exists.
    startDetached([](QPointer<QObject> owner, CommunityAuthors* authors, cloud::CloudDocuments* documents,
                     QString uid) -> QCoro::Task<> {
        std::optional<QVariantMap> author;
        try {
            QCoro::Task<cloud::DocumentSnapshot> read = documents->get(u"users/"_s + uid);
            const cloud::DocumentSnapshot snapshot = co_await std::move(read);
            if (snapshot.exists)
                author = snapshot.data;
        } catch (const std::exception&) {
            // An author who cannot be read is shown like one without a document.
        }
        if (!owner)
            co_return;  // `authors` went with its owner
        // A failed read is stored as nullopt too, so contains turns true and the waiting row is
        // shown.
        authors->m_authors.insert(uid, author);
        authors->m_onRead();
    }(m_owner, this, documents, uid), m_what);
}

}  // namespace gridhawk
