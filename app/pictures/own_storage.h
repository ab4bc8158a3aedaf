#pragma once

// Which picture addresses are the configured back end's own files. A picture that another user
// chose (an avatar, a listing's or a paint's pictures) is shown only from there: the program's
// own flows store nothing else, and anything else would make every viewer fetch or open what
// that user names (a tracking pixel, a file on the viewer's disk, a device that never ends).

#include "platform/core/export.h"

#include <QString>
#include <QUrl>

namespace gridhawk::pictures {

struct GRIDHAWK_APP_EXPORT OwnStorage {
    QString folder;  // the embedded back end's storage folder; empty: none
    QUrl server;     // the shared server's configured address ("http://host:port/parse"); empty: none

    // A file inside the storage folder (links and ".." resolved first), or an address below
    // "/storage/" at the shared server's origin with its scheme, no user name and no step out.
    bool holds(const QUrl& url) const;
    bool holds(const QString& address) const { return holds(QUrl(address)); }
    // `address` when it is held here, else `fallback`.
    QString pictureOr(const QString& address, const QString& fallback = {}) const;

    // The storage of the cloud back end in use; holds nothing when there is none.
    static OwnStorage configured();

private:
    bool folderHolds(const QUrl& url) const;
    bool serverHolds(const QUrl& url) const;
};

}  // namespace gridhawk::pictures
