/*
 * Performs community writes that span cloud storage and documents: posting an item with uploaded
 * images, and deleting an item with its comments and files. The services are looked up in the
 * registry on each call and raise CloudError when they are absent. A failed post removes the files
 * it had already uploaded, and only the item's signed-in owner may delete it.
 */
#include "app/account/community/community_cloud.h"

#include "app/account/community/community_logic.h"
#include "platform/cloud/cloud.h"
#include "platform/core/console.h"
#include "platform/registry/platform_registry.h"

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace gridhawk::community {

namespace {

// Throws instead of returning null, so a missing service fails the calling coroutine.
cloud::CloudDocuments& documents()
{
    auto* service = PlatformRegistry::instance().get<cloud::CloudDocuments>(QString::fromLatin1(service::kCloudDocuments));
    if (!service)
        throw cloud::CloudError(u"unavailable: the cloud documents service is not registered"_s);
    return *service;
}

cloud::CloudStorage& storage()
{
    auto* service = PlatformRegistry::instance().get<cloud::CloudStorage>(QString::fromLatin1(service::kCloudStorage));
    if (!service)
        throw cloud::CloudError(u"unavailable: the cloud storage service is not registered"_s);
    return *service;
}

// Nullopt when no auth service is registered or nobody is signed in.
std::optional<QString> callerUid()
{
    auto* auth = PlatformRegistry::instance().get<cloud::CloudAuth>(QString::fromLatin1(service::kCloudAuth));
    const auto user = auth ? auth->currentUser() : std::nullopt;
    return user ? std::optional<QString>(user->uid) : std::nullopt;
}

// Failures are only logged, so cleanup does not hide the first error or stop later removals.
QCoro::Task<> removeQuietly(const QString& storagePath)
{
    try {
        co_await storage().remove(storagePath);
    } catch (const std::exception& error) {
        printLine(u"❌ Could not delete %1: %2"_s.arg(storagePath, QString::fromStdString(error.what())));
    }
}

}  // namespace

// Files are uploaded one after another to paths from uploadImagePath with index i; three files use
// indices 0, 1 and 2, and makeDocument gets their URLs in that same order.
QCoro::Task<QString> submitWithImages(QString collection, QString uid, qint64 ms, QStringList files,
                                      std::function<QVariantMap(const QVariantList&)> makeDocument)
{
    QStringList uploaded;
    QVariantList urls;
    std::exception_ptr failure;
    QString id;
    try {
        for (int i = 0; i < files.size(); ++i) {
            const QString path = uploadImagePath(collection, uid, ms, i);
            QCoro::Task<> put = storage().putFile(path, files.at(i));
            co_await std::move(put);
            // The path is recorded before its URL is fetched, so a file whose downloadUrl call
            // fails is still removed.
            uploaded.append(path);
            QCoro::Task<QUrl> address = storage().downloadUrl(path);
            const QUrl url = co_await std::move(address);
            urls.append(url.toString());
        }
        const QVariantMap document = makeDocument(urls);
        QCoro::Task<QString> add = documents().add(collection, document);
        id = co_await std::move(add);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        for (const QString& path : uploaded)
            co_await removeQuietly(path);
        std::rethrow_exception(failure);
    }
    co_return QString(id);
}

QCoro::Task<> deleteItem(QString collection, QString docId)
{
    const QString itemPath = collection + u'/' + docId;
    QCoro::Task<cloud::DocumentSnapshot> read = documents().get(itemPath);
    const cloud::DocumentSnapshot item = co_await std::move(read);
    // A missing item counts as already deleted.
    if (!item.exists)
        co_return;
    const QString owner = item.data.value(u"userId"_s).toString();
    const auto caller = callerUid();
    // The ownership check comes before any deletion, so a refused call changes nothing.
    if (!caller || owner != *caller)
        throw cloud::CloudError(u"permission-denied: %1: only its owner may delete it"_s.arg(itemPath));

    cloud::Query comments;
    comments.collectionPath = itemPath + u"/comments"_s;
    QCoro::Task<QList<cloud::DocumentSnapshot>> listComments = documents().query(comments);
    const QList<cloud::DocumentSnapshot> found = co_await std::move(listComments);
    // Comments are removed one at a time; a failure stops here and leaves the item in place.
    for (const cloud::DocumentSnapshot& comment : found) {
        QCoro::Task<> removeComment = documents().remove(comment.path);
        co_await std::move(removeComment);
    }
    QCoro::Task<> removeItem = documents().remove(itemPath);
    co_await std::move(removeItem);
    // The files go last: an orphaned file is the least harm if this is cut short.
    for (const QVariant& url : item.data.value(u"imageUrls"_s).toList()) {
        if (const auto path = imageStoragePath(collection, owner, url.toString()))
            co_await removeQuietly(*path);
    }
}

}  // namespace gridhawk::community
