#pragma once

// The access rules of the cloud data, as the local back end enforces them. Both back ends enforce
// the same table; a refused operation throws CloudError whose text starts with
// "permission-denied: " and names the path.

#include "platform/core/export.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace gridhawk::cloud::local {

// Splits and checks a path: segments are non-empty, never "." or "..", hold no control characters.
// A document path has an even number of segments, a collection path an odd number. Throws
// CloudError ("invalid-argument: ...") otherwise.
GRIDHAWK_PLATFORM_EXPORT QStringList documentSegments(const QString& path);
GRIDHAWK_PLATFORM_EXPORT QStringList collectionSegments(const QString& path);

using Caller = std::optional<QString>;  // the signed-in uid, or nobody

enum class ReadView { Full, PublicProfile };

// Whether `caller` may read the documents of a collection at all (queries and live queries).
GRIDHAWK_PLATFORM_EXPORT void checkCollectionRead(const QStringList& collection, const Caller& caller);
// Whether `caller` may run a query that filters on `whereField` and orders by `orderField` (each
// may be empty): where others' documents are seen only in part, so are their fields in queries.
GRIDHAWK_PLATFORM_EXPORT void checkQuery(const QStringList& collection, const Caller& caller, const QString& whereField,
                                         const QString& orderField);
// How much of one document `caller` may see; throws when nothing. `stored` is the document as
// stored (none when it does not exist).
GRIDHAWK_PLATFORM_EXPORT ReadView checkDocumentRead(const QStringList& document, const Caller& caller,
                                                    const std::optional<QVariantMap>& stored);
// The data as `view` lets it be seen: other users see only a user's public profile fields.
GRIDHAWK_PLATFORM_EXPORT QVariantMap visibleData(ReadView view, const QVariantMap& data);

struct WriteRequest {
    enum class Operation { Set, Update, Delete, Add };
    Operation operation = Operation::Set;
    bool merge = false;
    QStringList document;
    Caller caller;
    QVariantMap requested;              // as the app sent it, field values unresolved
    std::optional<QVariantMap> before;  // the stored document, if any
    std::optional<QVariantMap> after;   // the document the write leaves, none for a delete
    qint64 nowMs = 0;                   // the server's time of the write
    // Reads another stored document (by path) inside the write's transaction.
    std::function<std::optional<QVariantMap>(const QString& path)> lookup;
    // Whether an address is one the back end's storage hands out; none: no address is.
    std::function<bool(const QString& address)> isOwnStorageAddress;
};

GRIDHAWK_PLATFORM_EXPORT void checkWrite(const WriteRequest& request);

// Storage: a user writes and deletes only files named by or filed below their own uid; everyone
// reads.
GRIDHAWK_PLATFORM_EXPORT void checkStorageWrite(const QStringList& storagePath, const Caller& caller);

}  // namespace gridhawk::cloud::local
