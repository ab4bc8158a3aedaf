#pragma once

// The world chat's rules that need no screen: time texts, what an attachment address may show,
// upload names and the message document.

#include "app/pictures/own_storage.h"
#include "platform/core/export.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace gridhawk::world_chat {

inline constexpr char kCollection[] = "world_chat_messages";
inline constexpr char kUploadFolder[] = "world_chat_uploads";
inline constexpr int kListLimit = 200;
inline constexpr qint64 kMaxAttachmentBytes = 10 * 1024 * 1024;
inline constexpr int kMaxMessageLength = 2000;

// "9:05 PM • 3/7/2025" in local time; "" without a timestamp.
GRIDHAWK_APP_EXPORT QString formatTimestamp(const std::optional<QDateTime>& timestamp);

// How a row shows its `gifUrl`.
enum class Attachment { None, Image, Pdf, PlainText };

// Addresses a row may load or open: https, the back end's own storage (the local back end's
// storage folder; the shared server's "/storage/" at its origin, with the scheme it is configured
// with: a server on a private network may serve plain http), and the configured GIF service's own
// origin. Anything else is shown as text only.
struct TrustedSources {
    pictures::OwnStorage own;
    QUrl gifServiceBase;  // the configured GIF service; empty: none
    bool trusts(const QUrl& url) const;
};

// True when the address's path (the part before any "?") ends with ".pdf" in any case (".PDF").
GRIDHAWK_APP_EXPORT bool isPdfAddress(const QString& address);
GRIDHAWK_APP_EXPORT Attachment attachmentOf(const QString& gifUrl, const TrustedSources& trusted);

// "world_chat_uploads/<uid>/<ms>_<name>".
GRIDHAWK_APP_EXPORT QString uploadPath(const QString& uid, qint64 epochMs, const QString& fileName);

// The user's name as stored with a message: first and last name joined by one blank, trimmed.
GRIDHAWK_APP_EXPORT QString senderName(const QVariantMap& userDocument);

// The fields of one message (the timestamp is the server's).
GRIDHAWK_APP_EXPORT QVariantMap messageDocument(const QString& text, const QString& gifUrl, const QString& uid,
                                                const QVariantMap& userDocument);

}  // namespace gridhawk::world_chat
