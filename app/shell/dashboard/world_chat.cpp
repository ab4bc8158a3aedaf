/*
 * Pure helpers for the world chat that hold no screen state: they format message times, decide
 * whether an attachment address shows as an image, a PDF, plain text or nothing, build upload
 * paths and assemble the fields of a new message. attachmentOf asks TrustedSources::trusts before
 * isPdfAddress picks the kind, so an untrusted address shows as text whatever its ending.
 */
#include "app/shell/dashboard/world_chat.h"

#include "platform/cloud/cloud.h"


namespace gridhawk::world_chat {

QString formatTimestamp(const std::optional<QDateTime>& timestamp)
{
    // A missing or invalid time gives an empty text rather than an invented one.
    if (!timestamp || !timestamp->isValid())
        return {};
    const QDateTime local = timestamp->toLocalTime();
    const int hour = local.time().hour();
    // A 12-hour clock: hour 0 shows as 12 AM, 12 as 12 PM, and 13 as 1 PM.
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    const QDate date = local.date();
    return QStringLiteral("%1:%2 %3 • %4/%5/%6")
        .arg(hour12)
        .arg(local.time().minute(), 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"))
        .arg(date.month())
        .arg(date.day())
        .arg(date.year());
}

bool TrustedSources::trusts(const QUrl& url) const
{
    // Relative addresses have no origin to check, so they are refused before any other rule.
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") && !url.host().isEmpty())
        return true;
    if (own.holds(url))
        return true;
    if (gifServiceBase.isValid() && !gifServiceBase.host().isEmpty()) {
        return scheme == gifServiceBase.scheme().toLower() && url.host() == gifServiceBase.host()
               && url.port(-1) == gifServiceBase.port(-1);
    }
    return false;
}

bool isPdfAddress(const QString& address)
{
    // section(…, 0, 0) keeps everything before the first "?", so "a.pdf?x=1" counts as a PDF and
    // "a.png?f=.pdf" does not.
    return address.section(QLatin1Char('?'), 0, 0).endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
}

Attachment attachmentOf(const QString& gifUrl, const TrustedSources& trusted)
{
    if (gifUrl.isEmpty())
        return Attachment::None;
    if (!trusted.trusts(QUrl(gifUrl)))
        return Attachment::PlainText;
    return isPdfAddress(gifUrl) ? Attachment::Pdf : Attachment::Image;
}

QString uploadPath(const QString& uid, qint64 epochMs, const QString& fileName)
{
    return QLatin1String(kUploadFolder) + QLatin1Char('/') + uid + QLatin1Char('/') + QString::number(epochMs)
           + QLatin1Char('_') + fileName;
}

QString senderName(const QVariantMap& userDocument)
{
    return (userDocument.value(QStringLiteral("firstName")).toString() + QLatin1Char(' ')
            + userDocument.value(QStringLiteral("lastName")).toString())
        .trimmed();
}

QVariantMap messageDocument(const QString& text, const QString& gifUrl, const QString& uid, const QVariantMap& userDocument)
{
    // The name is copied when the message is sent, so later changes to the user document do not
    // alter messages already stored.
    return {{QStringLiteral("message"), text.trimmed()},
            {QStringLiteral("gifUrl"), gifUrl},
            {QStringLiteral("userId"), uid},
            {QStringLiteral("username"), senderName(userDocument)},
            {QStringLiteral("timestamp"), cloud::FieldValue::serverTimestamp()}};
}

}  // namespace gridhawk::world_chat
