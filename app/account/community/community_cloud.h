#pragma once

// The community pages' cloud work shared by the marketplace and the paint showcase: a submission (images, then the one document), and the owner's deletion.

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace gridhawk::community {

// Uploads `files` one after another to <collection>/<uid>/<ms>_<i>.jpg, then adds the document
// that `makeDocument` builds from their download addresses, and gives its id. When anything fails,
// the files this submission already uploaded are deleted again before the error is rethrown.
GRIDHAWK_APP_EXPORT QCoro::Task<QString> submitWithImages(QString collection, QString uid, qint64 ms,
                                                          QStringList files,
                                                          std::function<QVariantMap(const QVariantList&)> makeDocument);

// Deletes the signed-in user's item <collection>/<docId> with its comments and its image files.
// Refused (CloudError "permission-denied: ...") before anything is deleted when the item is not
// the caller's; the back end refuses it too.
GRIDHAWK_APP_EXPORT QCoro::Task<> deleteItem(QString collection, QString docId);

}  // namespace gridhawk::community
