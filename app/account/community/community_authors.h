#pragma once

#include "platform/core/export.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace gridhawk {

// The user documents of the authors a community list shows, each read once: a document, or
// nullopt when there is none or it cannot be read (shown as an unknown author). A member of the
// QObject `owner`: a read that answers after the owner is gone is dropped.
class GRIDHAWK_APP_EXPORT CommunityAuthors {
public:
    // `onRead` runs when an answer has come in; `what` names the read in a failure report.
    CommunityAuthors(QObject* owner, std::function<void()> onRead, QString what);
    CommunityAuthors(const CommunityAuthors&) = delete;
    CommunityAuthors& operator=(const CommunityAuthors&) = delete;

    // Starts reading users/<uid> unless it has been asked for before. Without a document service
    // or a uid the author is known at once as one without a document (no `onRead`).
    void read(const QString& uid);

    bool contains(const QString& uid) const { return m_authors.contains(uid); }
    // The author's document; nullopt while unread or when there is none.
    std::optional<QVariantMap> value(const QString& uid) const { return m_authors.value(uid); }

private:
    QPointer<QObject> m_owner;
    std::function<void()> m_onRead;
    QString m_what;
    QHash<QString, std::optional<QVariantMap>> m_authors;
    QSet<QString> m_reads;
};

}  // namespace gridhawk
