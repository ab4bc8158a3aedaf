#include "platform/cloud/local/local_access_rules.h"

#include "platform/cloud/cloud.h"
#include "platform/cloud/local/local_value_codec.h"

#include <QSet>

namespace gridhawk::cloud::local {

namespace {

const QString kUsers = QStringLiteral("users");
const QString kLikes = QStringLiteral("likes");
const QString kUserId = QStringLiteral("userId");
const QStringList kCommunity = {QStringLiteral("world_chat_messages"), QStringLiteral("marketplace"),
                                QStringLiteral("paint_submissions")};
const QStringList kCreateOnly = {QStringLiteral("bug_reports"), QStringLiteral("feature_requests")};
const QString kDevices = QStringLiteral("anonymous_devices");
const QString kAppSettings = QStringLiteral("app_settings");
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
    return kCommunity.contains(d.at(0)) && (d.size() == 2 || (d.size() == 4 && d.at(2) == QLatin1String("comments")));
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

// Anyone signed in may add or remove their own uid in `likes`; nothing else may change.
bool onlyOwnLikeChanged(const QVariantMap& before, const QVariantMap& after, const QString& caller)
{
    QSet<QString> keys(before.keyBegin(), before.keyEnd());
    keys.unite(QSet<QString>(after.keyBegin(), after.keyEnd()));
    for (const QString& key : keys) {
        if (key == kLikes)
            continue;
        if (before.contains(key) != after.contains(key) || !sameValue(before.value(key), after.value(key)))
            return false;
    }
    const QVariant newLikes = after.value(kLikes);
    if (after.contains(kLikes) && newLikes.metaType().id() != QMetaType::QVariantList)
        return false;
    return sameValue(withoutCaller(before.value(kLikes), caller), withoutCaller(newLikes, caller));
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
        return;
    }
    const bool author = textField(r.before, kUserId) == uid;
    if (!r.after) {
        if (!author)
            deny(path, QStringLiteral("only the author may delete it"));
        return;
    }
    if (author) {
        if (textField(r.after, kUserId) != uid)
            deny(path, QStringLiteral("the author may not give the document another userId"));
        return;
    }
    if (!onlyOwnLikeChanged(*r.before, *r.after, uid))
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
    for (const QString& key : {QStringLiteral("deviceId"), QStringLiteral("lastLaunch"), QStringLiteral("platform")}) {
        const auto value = FieldValue::from(r.requested.value(key));
        if (value && !(key == QLatin1String("lastLaunch") && value->kind == FieldValue::Kind::ServerTimestamp))
            deny(path, QStringLiteral("%1 takes a plain value").arg(key));
    }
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
    if (kCommunity.contains(top) && (c.size() == 1 || (c.size() == 3 && c.at(2) == QLatin1String("comments"))))
        return;
    if (top == kAppSettings && c.size() == 1)
        return;
    if (kCreateOnly.contains(top) || top == kDevices)
        deny(path, QStringLiteral("this collection cannot be read"));
    deny(path, QStringLiteral("no access rule allows reading it"));
}

ReadView checkDocumentRead(const QStringList& d, const Caller& caller)
{
    QStringList collection = d;
    collection.removeLast();
    if (d.at(0) == kUsers && d.size() == 2)
        return caller && *caller == d.at(1) ? ReadView::Full : ReadView::PublicProfile;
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
        return;
    }
    if (isCommunityItem(d))
        return checkCommunityWrite(r, path);
    if (kCreateOnly.contains(top) && d.size() == 2) {
        if (r.before || !r.after)
            deny(path, QStringLiteral("reports can only be created"));
        return;
    }
    if (top == kDevices && d.size() == 2)
        return checkLaunchRecord(r, path);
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
    if (s.size() >= 2 && top == QLatin1String("world_chat_uploads"))
        return;
    deny(path, QStringLiteral("files may be written only below the signed-in user's own uid"));
}

}  // namespace gridhawk::cloud::local
