/*
 * Pure helpers behind the community pages: category lists read from resources, the on-device feed
 * filter, a feed row's card data, the listing and paint form checks, and the naming of uploaded
 * image files. Fields from cloud documents are read with type checks. text gives a string only
 * when the field holds one, so a missing or differently typed field counts as empty instead of
 * being converted. uploadImagePath writes names in the <collection>/<uid>/<ms>_<i>.jpg scheme, and
 * imageStoragePath rebuilds such a path from a download address only when the file name fits that
 * scheme.
 */
#include "app/account/community/community_logic.h"

#include "platform/core/text_length.h"
#include "platform/launcher/url_launcher.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace gridhawk::community {

namespace {

// A missing resource gives an empty list. Empty lines are skipped, but any other whitespace on a
// line, such as a trailing carriage return, is kept.
QStringList readList(const QString& resource)
{
    QFile file(resource);
    QStringList entries;
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            entries.append(QString::fromUtf8(line));
    }
    return entries;
}

// A number stored under key gives "" rather than its digits.
QString text(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    return value.metaType().id() == QMetaType::QString ? value.toString() : QString();
}

QString encodeComponent(const QString& text)
{
    // The characters a URI component keeps as they are: letters, digits and - _ . ! ~ * ' ( ).
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!~*'()"));
}

}  // namespace

// Read once on first use and kept for the program's life. The function-local static makes that
// first read thread-safe.
const QStringList& marketplaceCategories()
{
    static const QStringList list = readList(u":/data/account/community/marketplace_categories.txt"_s);
    return list;
}

const QStringList& paintCategories()
{
    static const QStringList list = readList(u":/data/account/community/paint_categories.txt"_s);
    return list;
}

// Drops the first entry of a page's list; the rest are the categories a form offers. An empty list
// gives an empty result.
QStringList uploadCategories(const QStringList& pageCategories)
{
    return pageCategories.mid(1);
}

// An item is kept only when every enabled check holds. It must not be expired, if the tab expires
// items and the item has expireAt; an item without expireAt passes. For mine, it must be owned by
// filter.uid, and nobody signed in keeps nothing. When featuredOnly is on, the featured field must
// be true. Its title must contain the search, case-insensitively. Its category must match, unless
// the category is "All". Example: the search "GT" keeps the title "Porsche gt3", because both are
// lowercased.
bool passesFeedFilter(const QVariantMap& item, const FeedFilter& filter, const QDateTime& now)
{
    if (filter.expires && item.contains(u"expireAt"_s)) {
        const QVariant expireAt = item.value(u"expireAt"_s);
        // A value that is not a time cannot be said to lie after now.
        if (expireAt.metaType().id() != QMetaType::QDateTime || !(expireAt.toDateTime() > now))
            return false;
    }
    if (filter.mine && (filter.uid.isEmpty() || text(item, u"userId"_s) != filter.uid))
        return false;
    if (filter.featuredOnly) {
        const QVariant featured = item.value(filter.featuredField);
        if (featured.metaType().id() != QMetaType::Bool || !featured.toBool())
            return false;
    }
    if (!filter.searchQuery.isEmpty() && !text(item, u"title"_s).toLower().contains(filter.searchQuery.toLower()))
        return false;
    if (filter.category != u"All"_s && text(item, u"category"_s) != filter.category)
        return false;
    return true;
}

QString displayName(const QVariantMap& user)
{
    return (text(user, u"firstName"_s) + u' ' + text(user, u"lastName"_s)).trimmed();
}

QString avatarOf(const std::optional<QVariantMap>& user, const QString& defaultAvatar, const pictures::OwnStorage& own)
{
    // Without a user, or without an avatar field, the default picture is used.
    if (!user || !user->contains(u"avatar"_s))
        return defaultAvatar;
    const QString avatar = text(*user, u"avatar"_s);
    return avatar.isEmpty() ? avatar : own.pictureOr(avatar, defaultAvatar);
}

QString formatCommunityDate(const QDateTime& when)
{
    // Month names and AM/PM are always English (US), in the device's local time zone, for example
    // "Mar 5, 3:07 PM".
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(when.toLocalTime(), u"MMM d, h:mm AP"_s);
}

// One map carries the fields of both listing and paint cards. An author not yet read gives empty
// names and the default avatar, and image addresses that are not strings are skipped. Example:
// title "Rim" with price "20" gives the titleLine "Rim — $20".
QVariantMap cardData(const QString& docId, const QVariantMap& item, const std::optional<QVariantMap>& author,
                     const QString& uid, const QString& defaultAvatar, const pictures::OwnStorage& own)
{
    QVariantMap card;
    card.insert(u"firstName"_s, author ? text(*author, u"firstName"_s) : QString());
    card.insert(u"lastName"_s, author ? text(*author, u"lastName"_s) : QString());
    card.insert(u"authorName"_s, author ? displayName(*author) : QString());
    card.insert(u"avatar"_s, avatarOf(author, defaultAvatar, own));
    QStringList images;
    for (const QVariant& url : item.value(u"imageUrls"_s).toList()) {
        if (url.metaType().id() == QMetaType::QString)
            images.append(own.pictureOr(url.toString()));
    }
    card.insert(u"images"_s, images);
    const QString title = text(item, u"title"_s);
    card.insert(u"title"_s, title);
    card.insert(u"price"_s, text(item, u"price"_s));
    card.insert(u"titleLine"_s, title + u" — $"_s + text(item, u"price"_s));
    card.insert(u"locationLine"_s, item.contains(u"location"_s) ? u"📍 "_s + text(item, u"location"_s) : u"📍 Unknown"_s);
    card.insert(u"contactEmail"_s, text(item, u"contactEmail"_s));
    card.insert(u"mailto"_s, contactMailto(item.value(u"contactEmail"_s), item.value(u"title"_s)));
    card.insert(u"docId"_s, docId);
    card.insert(u"isMine"_s, !uid.isEmpty() && text(item, u"userId"_s) == uid);
    card.insert(u"category"_s, text(item, u"category"_s));
    card.insert(u"description"_s, text(item, u"description"_s));
    const QVariant timestamp = item.value(u"timestamp"_s);
    card.insert(u"listedLine"_s, timestamp.metaType().id() == QMetaType::QDateTime
                                     ? u"📅 Listed: "_s + formatCommunityDate(timestamp.toDateTime())
                                     : u"📅 Listed: Unknown"_s);
    const QString email = text(item, u"contactEmail"_s);
    const QString phone = text(item, u"contactPhone"_s);
    card.insert(u"emailLine"_s, u"📧 Email: "_s + (email.isEmpty() ? u"N/A"_s : email));
    card.insert(u"phoneLine"_s, u"📞 Phone: "_s + (phone.isEmpty() ? u"N/A"_s : phone));
    const QString link = text(item, u"link"_s);
    card.insert(u"tradingPaintsLink"_s, link);
    card.insert(u"linkOpenable"_s, isOpenableLink(link));
    return card;
}

bool isValidEmail(const QString& candidate)
{
    static const QRegularExpression pattern(uR"(^[\w\.-]+@[\w\.-]+\.\w{2,63}$)"_s);
    return pattern.match(candidate).hasMatch();
}

bool isValidPhone(const QString& candidate)
{
    // Digits are counted anywhere in the text, so "(555) 123-4567" passes with 10 and "+1 555"
    // fails with 4.
    return digitsOnly(candidate).size() >= 10;
}

// Keeps the longest valid price prefix instead of rejecting the input. "12.345" gives "12.34",
// "12." stays "12.", and text that does not start with a digit gives "".
QString filterPrice(const QString& typed)
{
    static const QRegularExpression pattern(uR"(^\d+\.?\d{0,2})"_s);
    return pattern.match(typed).captured(0);
}

QString digitsOnly(const QString& typed)
{
    QString out;
    for (QChar c : typed) {
        if (c >= u'0' && c <= u'9')
            out.append(c);
    }
    return out;
}

// An address that isValidEmail rejects gives "", so the card has no mailto. Only the subject and
// body are percent-encoded, not the address. A title that is not a string is shown as "your
// listing".
QString contactMailto(const QVariant& contactEmail, const QVariant& title)
{
    const QString email = contactEmail.metaType().id() == QMetaType::QString ? contactEmail.toString() : QString();
    if (!isValidEmail(email))
        return {};
    const QString shownTitle = title.metaType().id() == QMetaType::QString ? title.toString() : u"your listing"_s;
    const QString subject = u"Inquiry about your Gridhawk listing: "_s + shownTitle;
    const QString body = u"Hi, I'm interested in your listing: \""_s + shownTitle + u"\" on Gridhawk. Is it still available?"_s;
    return u"mailto:"_s + email + u"?subject="_s + encodeComponent(subject) + u"&body="_s + encodeComponent(body);
}

QString listingCheckMessage(const ListingInput& in)
{
    const bool complete = !in.title.isEmpty() && !in.location.isEmpty() && !in.description.trimmed().isEmpty()
                          && !in.price.trimmed().isEmpty() && !in.email.trimmed().isEmpty()
                          && !in.phone.trimmed().isEmpty() && !in.category.isEmpty() && in.imageCount > 0;
    if (!complete)
        return u"Please complete all fields & add at least one image."_s;
    if (characterCount(in.title.trimmed()) > kTitleMax)
        return u"Title cannot exceed 35 characters."_s;
    if (!isValidEmail(in.email.trimmed()))
        return u"Please enter a valid email address."_s;
    if (!isValidPhone(in.phone.trimmed()))
        return u"Please enter a valid phone number."_s;
    static const QRegularExpression number(uR"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"_s);
    bool ok = false;
    const double price = in.price.trimmed().toDouble(&ok);
    if (!ok || !number.match(in.price.trimmed()).hasMatch() || !std::isfinite(price))
        return u"Price must be a valid number."_s;
    return {};
}

// Fewer than two images is refused with the same message as a missing field. The link is checked
// trimmed with isOpenableLink.
QString paintCheckMessage(const PaintInput& in)
{
    if (in.title.isEmpty() || in.link.isEmpty() || in.imageCount < 2)
        return u"Please fill out all fields and upload at least 2 images."_s;
    if (characterCount(in.title.trimmed()) > kTitleMax)
        return u"Title cannot exceed 35 characters."_s;
    const QString link = in.link.trimmed();
    if (!link.isEmpty() && !isOpenableLink(link))
        return u"The Trading Paints link must be a web address starting with http:// or https://."_s;
    return {};
}

// StrictMode makes QUrl invalid on malformed input instead of repairing it.
// UrlLauncher::isWebAddress then decides whether the address counts as a web address.
bool isOpenableLink(const QString& link)
{
    return UrlLauncher::isWebAddress(QUrl(link, QUrl::StrictMode));
}

QStringList likesOf(const QVariant& likes)
{
    // Anything other than a list gives no ids, and entries that are not strings are dropped.
    QStringList ids;
    if (likes.metaType().id() != QMetaType::QVariantList)
        return ids;
    for (const QVariant& id : likes.toList()) {
        if (id.metaType().id() == QMetaType::QString)
            ids.append(id.toString());
    }
    return ids;
}

// Only a file name of digits, an underscore, digits and ".jpg", such as "123_0.jpg", is accepted.
// Any other name, or an empty userId, gives nullopt.
std::optional<QString> imageStoragePath(const QString& collection, const QString& userId, const QString& downloadUrl)
{
    static const QRegularExpression name(uR"(^\d+_\d+\.jpg$)"_s);
    const QString fileName = QUrl(downloadUrl).fileName();
    if (userId.isEmpty() || !name.match(fileName).hasMatch())
        return std::nullopt;
    return collection + u'/' + userId + u'/' + fileName;
}

// Example: ("marketplace", "u1", 123, 0) gives "marketplace/u1/123_0.jpg".
QString uploadImagePath(const QString& collection, const QString& uid, qint64 ms, int index)
{
    return u"%1/%2/%3_%4.jpg"_s.arg(collection, uid).arg(ms).arg(index);
}

}  // namespace gridhawk::community
