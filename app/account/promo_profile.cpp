/*
 * Converts between the user document's map and PromoProfile: a load reads texts and switches with
 * defaults for missing or mistyped values, a save writes trimmed texts held to their limits. The
 * socialNetworks table pairs each document field with a PromoProfile member pointer, so the read
 * and write loops cover every network from that one list. Image helpers map an "avatar" or
 * "banner" name to its storage path and document field.
 */
#include "app/account/promo_profile.h"

#include "platform/core/text_length.h"

namespace gridhawk::promo {

namespace {

QString textOrMissing(const QVariantMap& data, const QString& key)
{
    const auto it = data.constFind(key);
    // A key whose value is not a string reads as missing, the same as an absent key.
    if (it == data.constEnd() || it->typeId() != QMetaType::QString)
        return QString();
    // A stored empty text stays empty (not missing): the card then shows it empty.
    const QString text = it->toString();
    // A present but null string is turned into "" so it counts as stored empty text, not as
    // missing.
    return text.isNull() ? QStringLiteral("") : text;
}

bool flagOrOn(const QVariantMap& data, const QString& key)
{
    const auto it = data.constFind(key);
    // Only an explicit false turns a switch off; a missing key or a non-bool value leaves it on.
    return it == data.constEnd() || it->typeId() != QMetaType::Bool || it->toBool();
}

}  // namespace

const QList<SocialNetwork>& socialNetworks()
{
    // Built once on first use and returned by reference; its order is the list order used by the
    // load and save loops.
    static const QList<SocialNetwork> networks = {
        {QStringLiteral("youtube"), QStringLiteral("YouTube"), QStringLiteral("promoYoutube"),
         QStringLiteral("showYouTube"), &PromoProfile::youtube, &PromoProfile::showYouTube},
        {QStringLiteral("twitch"), QStringLiteral("Twitch"), QStringLiteral("promoTwitch"),
         QStringLiteral("showTwitch"), &PromoProfile::twitch, &PromoProfile::showTwitch},
        {QStringLiteral("facebook"), QStringLiteral("Facebook"), QStringLiteral("promoFacebook"),
         QStringLiteral("showFacebook"), &PromoProfile::facebook, &PromoProfile::showFacebook},
        {QStringLiteral("instagram"), QStringLiteral("Instagram"), QStringLiteral("promoInstagram"),
         QStringLiteral("showInstagram"), &PromoProfile::instagram, &PromoProfile::showInstagram},
        {QStringLiteral("discord"), QStringLiteral("Discord"), QStringLiteral("promoDiscord"),
         QStringLiteral("showDiscord"), &PromoProfile::discord, &PromoProfile::showDiscord},
    };
    return networks;
}

PromoProfile fromDocument(const QVariantMap& data)
{
    PromoProfile p;
    p.title = textOrMissing(data, QStringLiteral("promoTitle"));
    p.description = textOrMissing(data, QStringLiteral("promoDescription"));
    p.link = textOrMissing(data, QStringLiteral("promoLink"));
    p.avatar = textOrMissing(data, QStringLiteral("promoAvatar"));
    p.banner = textOrMissing(data, QStringLiteral("promoBanner"));
    for (const SocialNetwork& n : socialNetworks()) {
        // Member pointers pick the profile field for this network, so one loop body serves all
        // five.
        p.*(n.url) = textOrMissing(data, n.urlField);
        p.*(n.show) = flagOrOn(data, n.showField);
    }
    return p;
}

QString limitText(const QString& text, int maxChars, int maxLines)
{
    QString out = text;
    if (maxLines > 0) {
        qsizetype at = -1;
        // Finds the maxLines-th newline; for "a\nb\nc\nd" and 3 lines, `at` goes 1, 3, 5 and the
        // text is cut at 5 to "a\nb\nc". With fewer newlines `at` ends negative and nothing is
        // cut.
        for (int line = 0; line < maxLines; ++line) {
            at = out.indexOf(QLatin1Char('\n'), at + 1);
            if (at < 0)
                break;
        }
        if (at >= 0)
            out.truncate(at);
    }
    // The character limit applies after the line cut and counts code points, so a surrogate pair
    // is never split.
    if (characterCount(out) > maxChars)
        out = leftCharacters(out, maxChars);
    return out;
}

QVariantMap saveUpdate(const PromoProfile& editor)
{
    // Trimmed first, so that blanks at the ends never use up the limit; trimmed again, so that a
    // cut never leaves a blank at the end.
    const auto held = [](const QString& text, int maxChars, int maxLines = 0) {
        return limitText(text.trimmed(), maxChars, maxLines).trimmed();
    };
    QVariantMap update{
        {QStringLiteral("promoTitle"), held(editor.title, kTitleMax)},
        {QStringLiteral("promoDescription"), held(editor.description, kDescriptionMax, kDescriptionLines)},
        {QStringLiteral("promoLink"), held(editor.link, kLinkMax)},
    };
    for (const SocialNetwork& n : socialNetworks()) {
        // Network addresses are trimmed but have no length limit; the switches are written as they
        // stand.
        update.insert(n.urlField, QString(editor.*(n.url)).trimmed());
        update.insert(n.showField, editor.*(n.show));
    }
    // Never a null text: the back end stores what it is given, and null is not a text.
    for (auto it = update.begin(); it != update.end(); ++it)
        if (it->typeId() == QMetaType::QString && it->toString().isNull())
            *it = QStringLiteral("");
    return update;
}

std::optional<ImageKind> imageKind(const QString& name)
{
    if (name == QLatin1String("avatar"))
        return ImageKind::Avatar;
    if (name == QLatin1String("banner"))
        return ImageKind::Banner;
    return std::nullopt;
}

QString imageStoragePath(ImageKind kind, const QString& uid)
{
    // For example uid "abc" as an avatar gives "promo_avatars/abc.jpg".
    return (kind == ImageKind::Avatar ? QStringLiteral("promo_avatars/") : QStringLiteral("promo_banners/")) + uid
           + QStringLiteral(".jpg");
}

QString imageField(ImageKind kind)
{
    return kind == ImageKind::Avatar ? QStringLiteral("promoAvatar") : QStringLiteral("promoBanner");
}

}  // namespace gridhawk::promo
