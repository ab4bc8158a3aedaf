#include "platform/cloud/local/local_access_rules.h"

#include "platform/cloud/cloud.h"
#include "platform/cloud/local/local_value_codec.h"
#include "platform/core/text_length.h"

#include <QSet>

namespace gridhawk::cloud::local {

namespace {

const QString kUsers = QStringLiteral("users");
const QString kWorldChat = QStringLiteral("world_chat_messages");
const QString kMarketplace = QStringLiteral("marketplace");
const QString kComments = QStringLiteral("comments");
const QString kAccountNumber = QStringLiteral("accountNumber");
const QString kExpireAt = QStringLiteral("expireAt");
constexpr qint64 kListingLifeMs = 30LL * 24 * 3600 * 1000 + 60 * 1000;  // 30 days, and a minute of clock drift

// Texts users type, at most this many characters as users count them (grapheme clusters: a flag
// or a family emoji is one), as the program's forms count and hold them.
struct TextLimit {
    const char* field;
    qsizetype characters;
};
constexpr TextLimit kReportLimits[] = {{"name", 100}, {"title", 200}, {"message", 5000}};
constexpr TextLimit kChatLimits[] = {{"message", 2000}};
constexpr TextLimit kUserLimits[] = {{"firstName", 50}, {"lastName", 50}, {"promoTitle", 40}, {"promoDescription", 120}, {"promoLink", 100}};
constexpr TextLimit kListingLimits[] = {{"title", 35},    {"description", 200},  {"location", 100},
                                        {"price", 20},    {"contactEmail", 254}, {"contactPhone", 20}};
constexpr TextLimit kPaintLimits[] = {{"title", 35}, {"description", 200}, {"link", 500}};
constexpr TextLimit kCommentLimits[] = {{"text", 500}};
// Pictures other users are shown: every one is a file of this back end's own storage, so that
// nobody's picture makes a viewer's program open anything else. The forms take at most six
// pictures for a listing or a post.
const QStringList kUserPictures = {QStringLiteral("avatar"), QStringLiteral("promoAvatar"), QStringLiteral("promoBanner")};
const QString kItemPictures = QStringLiteral("imageUrls");
constexpr qsizetype kMaxItemPictures = 6;
const QString kLikes = QStringLiteral("likes");
const QString kUserId = QStringLiteral("userId");
const QStringList kCommunity = {QStringLiteral("world_chat_messages"), QStringLiteral("marketplace"),
                                QStringLiteral("paint_submissions")};
const QStringList kCreateOnly = {QStringLiteral("bug_reports"), QStringLiteral("feature_requests")};
const QString kDevices = QStringLiteral("anonymous_devices");
const QString kAppSettings = QStringLiteral("app_settings");
const QString kAccountNumbers = QStringLiteral("account_numbers");
const QString kClaimants = QStringLiteral("claimants");
const QStringList kPublicProfile = {QStringLiteral("firstName"), QStringLiteral("lastName"), QStringLiteral("avatar")};
const QStringList kLaunchFields = {QStringLiteral("deviceId"), QStringLiteral("lastLaunch"),
                                   QStringLiteral("launchCount"), QStringLiteral("platform")};

[[noreturn]] void deny(const QString& path, const QString& why)
{
    throw CloudError(QStringLiteral("permission-denied: %1 (%2)").arg(why, path));
}

QStringList splitPath(const QString& path)
{
    if (path.isEmpty())
        throw CloudError(QStringLiteral("invalid-argument: the path is empty"));
    if (path.startsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('/')))
        throw CloudError(QStringLiteral("invalid-argument: \"%1\" must not start or end with \"/\"").arg(path));
    requireWellFormed(path, QStringLiteral("the path"));
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            throw CloudError(QStringLiteral("invalid-argument: \"%1\" has an empty, \".\" or \"..\" segment").arg(path));
        for (QChar c : segment) {
            if (c.category() == QChar::Other_Control)
                throw CloudError(QStringLiteral("invalid-argument: \"%1\" holds a control character").arg(path));
        }
    }
    return segments;
}

bool isCommunityItem(const QStringList& d)
{
    return kCommunity.contains(d.at(0)) && (d.size() == 2 || (d.size() == 4 && d.at(2) == kComments));
}

bool isCommunityCollection(const QStringList& c)
{
    return kCommunity.contains(c.at(0)) && (c.size() == 1 || (c.size() == 3 && c.at(2) == kComments));
}

// Whether the write sets `field` to something else than what was stored. A value left as it was is
// not judged again, so that what older versions stored never blocks other changes.
bool changes(const WriteRequest& r, const QString& field)
{
    if (!r.after->contains(field))
        return false;
    return !(r.before && r.before->contains(field) && identicalValue(r.before->value(field), r.after->value(field)));
}

template <std::size_t N>
void checkTextLimits(const WriteRequest& r, const TextLimit (&limits)[N], const QString& path)
{
    for (const TextLimit& limit : limits) {
        const QString field = QLatin1String(limit.field);
        if (!changes(r, field))
            continue;
        const QVariant value = r.after->value(field);
        if (value.metaType().id() != QMetaType::QString || characterCount(value.toString()) > limit.characters)
            deny(path, QStringLiteral("%1 must be a text of at most %2 characters").arg(field).arg(limit.characters));
    }
}

bool isOwnStorageAddress(const WriteRequest& r, const QVariant& value)
{
    return value.metaType().id() == QMetaType::QString && r.isOwnStorageAddress && r.isOwnStorageAddress(value.toString());
}

void checkUserPictures(const WriteRequest& r, const QString& path)
{
    for (const QString& field : kUserPictures) {
        if (!changes(r, field))
            continue;
        const QVariant value = r.after->value(field);
        const bool empty = value.metaType().id() == QMetaType::QString && value.toString().isEmpty();
        if (!empty && !isOwnStorageAddress(r, value))
            deny(path, QStringLiteral("%1 must be empty or an address of this back end's storage").arg(field));
    }
}

void checkItemPictures(const WriteRequest& r, const QString& path)
{
    if (!changes(r, kItemPictures))
        return;
    const QVariant value = r.after->value(kItemPictures);
    bool own = value.metaType().id() == QMetaType::QVariantList && value.toList().size() <= kMaxItemPictures;
    for (const QVariant& url : value.toList())
        own = own && isOwnStorageAddress(r, url);
    if (!own)
        deny(path, QStringLiteral("%1 must be a list of at most %2 addresses of this back end's storage").arg(kItemPictures).arg(kMaxItemPictures));
}

// The claimants of an account number as stored: the number belongs to `uid` only when they are
// its one claimant.
bool ownsAccountNumber(const std::optional<QVariantMap>& claim, const QString& uid)
{
    return claim && *claim == QVariantMap{{kClaimants, QVariantList{uid}}};
}

QString textField(const std::optional<QVariantMap>& data, const QString& field)
{
    if (!data || !data->contains(field) || data->value(field).metaType().id() != QMetaType::QString)
        return {};
    return data->value(field).toString();
}

QVariantList withoutCaller(const QVariant& likes, const QString& caller)
{
    QVariantList out;
    if (isNullValue(likes))
        return out;
    for (const QVariant& like : likes.toList()) {
        if (!(like.metaType().id() == QMetaType::QString && like.toString() == caller))
            out.append(like);
    }
    return out;
}

// A change of `likes` adds or removes the caller's own uid and nothing else, whoever the caller
// is; a new document (no `before`) starts with no likes but possibly its author's.
bool onlyOwnLikeChanged(const std::optional<QVariantMap>& before, const QVariantMap& after, const QString& caller)
{
    const QVariant newLikes = after.value(kLikes);
    if (after.contains(kLikes) && newLikes.metaType().id() != QMetaType::QVariantList)
        return false;
    const QVariant oldLikes = before ? before->value(kLikes) : QVariant();
    return identicalValue(withoutCaller(oldLikes, caller), withoutCaller(newLikes, caller));
}

// A changed `likes` names nobody twice: each copy would count as one more like. An array left as it
// was is not judged again, so an old document's likes never block other changes.
bool likesRepeatSomeone(const std::optional<QVariantMap>& before, const QVariantMap& after)
{
    const QVariant likes = after.value(kLikes);
    if (likes.metaType().id() != QMetaType::QVariantList)
        return false;
    if (before && before->contains(kLikes) && identicalValue(before->value(kLikes), likes))
        return false;
    QSet<QString> seen;
    for (const QVariant& like : likes.toList()) {
        const QString key = QString::fromStdString(encodeValue(like).dump());
        if (seen.contains(key))
            return true;
        seen.insert(key);
    }
    return false;
}

// Every field but `likes` is left as it was, in kind and value.
bool onlyLikesDiffer(const QVariantMap& before, const QVariantMap& after)
{
    QSet<QString> keys(before.keyBegin(), before.keyEnd());
    keys.unite(QSet<QString>(after.keyBegin(), after.keyEnd()));
    for (const QString& key : keys) {
        if (key == kLikes)
            continue;
        if (before.contains(key) != after.contains(key) || !identicalValue(before.value(key), after.value(key)))
            return false;
    }
    return true;
}

// A listing is shown until its `expireAt`; the longest life its author may give it is 30 days
// from the server's time (the app takes its own clock, so a minute more is allowed).
void checkListingExpiry(const WriteRequest& r, const QString& path)
{
    if (r.document.size() != 2 || r.document.at(0) != kMarketplace || !changes(r, kExpireAt))
        return;
    const QVariant expireAt = r.after->value(kExpireAt);
    if (expireAt.metaType().id() != QMetaType::QDateTime || expireAt.toDateTime().toMSecsSinceEpoch() > r.nowMs + kListingLifeMs)
        deny(path, QStringLiteral("expireAt must be a time at most 30 days ahead"));
}

// What the author writes into their own document.
void checkAuthoredContent(const WriteRequest& r, const QString& path)
{
    const QString& top = r.document.at(0);
    if (r.document.size() == 4)
        return checkTextLimits(r, kCommentLimits, path);
    if (top == kWorldChat)
        return checkTextLimits(r, kChatLimits, path);
    if (top == kMarketplace)
        checkTextLimits(r, kListingLimits, path);
    else
        checkTextLimits(r, kPaintLimits, path);
    checkItemPictures(r, path);
    checkListingExpiry(r, path);
}

// The author of the item a comment is filed under (marketplace/<id>/comments/<c>).
QString itemOwner(const WriteRequest& r)
{
    if (r.document.size() != 4 || !r.lookup)
        return {};
    return textField(r.lookup(r.document.mid(0, 2).join(QLatin1Char('/'))), kUserId);
}

void checkCommunityWrite(const WriteRequest& r, const QString& path)
{
    if (!r.caller)
        deny(path, QStringLiteral("sign in to write"));
    const QString& uid = *r.caller;
    const bool exists = r.before.has_value();
    if (!exists) {
        if (!r.after)
            return;  // deleting what is not there changes nothing
        if (textField(r.after, kUserId) != uid)
            deny(path, QStringLiteral("a new document must carry userId equal to the signed-in user"));
        if (!onlyOwnLikeChanged(std::nullopt, *r.after, uid))
            deny(path, QStringLiteral("a new document starts with no likes but its author's"));
        if (likesRepeatSomeone(std::nullopt, *r.after))
            deny(path, QStringLiteral("likes may name each user at most once"));
        checkAuthoredContent(r, path);
        return;
    }
    const bool author = textField(r.before, kUserId) == uid;
    if (!r.after) {
        // The author of a listing or post may clear the comments under it, with it.
        if (!author && itemOwner(r) != uid)
            deny(path, QStringLiteral("only the author may delete it"));
        return;
    }
    if (!onlyOwnLikeChanged(r.before, *r.after, uid))
        deny(path, QStringLiteral("likes may only gain or lose the caller's own uid"));
    if (likesRepeatSomeone(r.before, *r.after))
        deny(path, QStringLiteral("likes may name each user at most once"));
    if (author) {
        if (textField(r.after, kUserId) != uid)
            deny(path, QStringLiteral("the author may not give the document another userId"));
        checkAuthoredContent(r, path);
        return;
    }
    if (!onlyLikesDiffer(*r.before, *r.after))
        deny(path, QStringLiteral("only the author may change it; others may only add or remove their own like"));
}

void checkLaunchRecord(const WriteRequest& r, const QString& path)
{
    if (r.operation != WriteRequest::Operation::Set || !r.merge)
        deny(path, QStringLiteral("launch records take only a merged set"));
    QStringList keys = r.requested.keys();
    keys.sort();
    QStringList expected = kLaunchFields;
    expected.sort();
    if (keys != expected)
        deny(path, QStringLiteral("a launch record write must name exactly deviceId, lastLaunch, launchCount and platform"));
    const auto count = FieldValue::from(r.requested.value(QStringLiteral("launchCount")));
    const bool incrementByOne = count && count->kind == FieldValue::Kind::Increment
                                && count->operand.metaType().id() == QMetaType::LongLong && count->operand.toLongLong() == 1;
    if (!incrementByOne)
        deny(path, QStringLiteral("launchCount may only grow by an increment of 1"));
    const auto lastLaunch = FieldValue::from(r.requested.value(QStringLiteral("lastLaunch")));
    if (!lastLaunch || lastLaunch->kind != FieldValue::Kind::ServerTimestamp)
        deny(path, QStringLiteral("lastLaunch must be the server's time"));
    const QVariant deviceId = r.requested.value(QStringLiteral("deviceId"));
    if (deviceId.metaType().id() != QMetaType::QString || deviceId.toString() != r.document.at(1))
        deny(path, QStringLiteral("deviceId must be the record's own id"));
    if (r.requested.value(QStringLiteral("platform")).metaType().id() != QMetaType::QString)
        deny(path, QStringLiteral("platform must be a text"));
}

// An account number belongs to the one uid in its `claimants`. A claim succeeds only on a free
// number (or one the caller holds already), so its success alone tells the caller that the
// number is theirs; a claim never moves and nobody reads another's.
void checkAccountNumberClaim(const WriteRequest& r, const QString& path)
{
    if (!r.caller)
        deny(path, QStringLiteral("sign in to claim an account number"));
    if (!r.after || !ownsAccountNumber(r.after, *r.caller) || (r.before && *r.before != *r.after))
        deny(path, QStringLiteral("an account number takes only the caller's own claim on a free number"));
}

// A user's document: its texts within the form's limits, its pictures from the own storage, and
// an account number only when that user holds it.
void checkUserDocument(const WriteRequest& r, const QString& path)
{
    if (!r.after || r.document.size() != 2)
        return;
    checkTextLimits(r, kUserLimits, path);
    checkUserPictures(r, path);
    if (!r.after->contains(kAccountNumber))
        return;
    const QVariant number = r.after->value(kAccountNumber);
    if (r.before && r.before->contains(kAccountNumber) && identicalValue(r.before->value(kAccountNumber), number))
        return;
    const QString text = number.metaType().id() == QMetaType::QString ? number.toString() : QString();
    const bool plainId = !text.isEmpty() && text.isValidUtf16() && !text.contains(QLatin1Char('/')) && text != QLatin1String(".")
                         && text != QLatin1String("..");
    if (!plainId || !r.lookup || !ownsAccountNumber(r.lookup(kAccountNumbers + QLatin1Char('/') + text), *r.caller))
        deny(path, QStringLiteral("accountNumber must be a number the user has claimed"));
}

}  // namespace

QStringList documentSegments(const QString& path)
{
    const QStringList segments = splitPath(path);
    if (segments.size() % 2 != 0)
        throw CloudError(QStringLiteral("invalid-argument: \"%1\" is a collection, not a document").arg(path));
    return segments;
}

QStringList collectionSegments(const QString& path)
{
    const QStringList segments = splitPath(path);
    if (segments.size() % 2 != 1)
        throw CloudError(QStringLiteral("invalid-argument: \"%1\" is a document, not a collection").arg(path));
    return segments;
}

void checkCollectionRead(const QStringList& c, const Caller& caller)
{
    const QString path = c.join(QLatin1Char('/'));
    const QString& top = c.at(0);
    if (top == kUsers) {
        if (c.size() == 1)
            return;
        if (caller && *caller == c.at(1))
            return;
        deny(path, QStringLiteral("only its owner may read it"));
    }
    if (isCommunityCollection(c)) {
        // The world chat is open to everyone; the boards show signed-out visitors only a text.
        if (top == kWorldChat || caller)
            return;
        deny(path, QStringLiteral("sign in to read it"));
    }
    if (top == kAppSettings && c.size() == 1)
        return;
    if (kCreateOnly.contains(top) || top == kDevices || top == kAccountNumbers)
        deny(path, QStringLiteral("this collection cannot be read"));
    deny(path, QStringLiteral("no access rule allows reading it"));
}

void checkQuery(const QStringList& c, const Caller& caller, const QString& whereField, const QString& orderField)
{
    checkCollectionRead(c, caller);
    if (!(c.at(0) == kUsers && c.size() == 1))
        return;
    // The order of a result and a filter's matches tell about the field they use, so only the
    // fields everyone may see can be used; anything else would spell out others' private data.
    for (const QString& field : {whereField, orderField}) {
        if (!field.isEmpty() && !kPublicProfile.contains(field))
            deny(c.join(QLatin1Char('/')), QStringLiteral("queries on users may filter or order only on firstName, lastName and avatar"));
    }
}

ReadView checkDocumentRead(const QStringList& d, const Caller& caller, const std::optional<QVariantMap>& stored)
{
    QStringList collection = d;
    collection.removeLast();
    if (d.at(0) == kUsers && d.size() == 2)
        return caller && *caller == d.at(1) ? ReadView::Full : ReadView::PublicProfile;
    if (d.at(0) == kAccountNumbers && d.size() == 2) {
        if (caller && ownsAccountNumber(stored, *caller))
            return ReadView::Full;
        deny(d.join(QLatin1Char('/')), QStringLiteral("only the holder of an account number may read it"));
    }
    checkCollectionRead(collection, caller);
    return ReadView::Full;
}

QVariantMap visibleData(ReadView view, const QVariantMap& data)
{
    if (view == ReadView::Full)
        return data;
    QVariantMap out;
    for (const QString& field : kPublicProfile) {
        if (data.contains(field))
            out.insert(field, data.value(field));
    }
    return out;
}

void checkWrite(const WriteRequest& r)
{
    const QStringList& d = r.document;
    const QString path = d.join(QLatin1Char('/'));
    const QString& top = d.at(0);
    if (top == kUsers) {
        if (!r.caller || *r.caller != d.at(1))
            deny(path, QStringLiteral("only the user may write their own documents"));
        return checkUserDocument(r, path);
    }
    if (isCommunityItem(d))
        return checkCommunityWrite(r, path);
    if (kCreateOnly.contains(top) && d.size() == 2) {
        if (r.before || !r.after)
            deny(path, QStringLiteral("reports can only be created"));
        return checkTextLimits(r, kReportLimits, path);
    }
    if (top == kDevices && d.size() == 2)
        return checkLaunchRecord(r, path);
    if (top == kAccountNumbers && d.size() == 2)
        return checkAccountNumberClaim(r, path);
    if (top == kAppSettings)
        deny(path, QStringLiteral("app settings are read-only"));
    deny(path, QStringLiteral("no access rule allows writing it"));
}

void checkStorageWrite(const QStringList& s, const Caller& caller)
{
    const QString path = s.join(QLatin1Char('/'));
    if (!caller)
        deny(path, QStringLiteral("sign in to upload or delete files"));
    const QString& uid = *caller;
    const QString& top = s.at(0);
    const QString ownJpeg = uid + QStringLiteral(".jpg");
    if (s.size() == 2 && (top == QLatin1String("avatars") || top == QLatin1String("promo_avatars")
                          || top == QLatin1String("promo_banners")) && s.at(1) == ownJpeg)
        return;
    if (s.size() >= 3 && (top == QLatin1String("marketplace") || top == QLatin1String("paint_submissions")) && s.at(1) == uid)
        return;
    if (s.size() >= 3 && top == QLatin1String("world_chat_uploads") && s.at(1) == uid)
        return;
    deny(path, QStringLiteral("files may be written only below the signed-in user's own uid"));
}

}  // namespace gridhawk::cloud::local
