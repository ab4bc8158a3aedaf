#pragma once

#include "platform/core/export.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The driver's promo profile as stored in the user document: the field names, the limits of the
// editor, what a save writes and what a load reads. Plain functions, no GUI or cloud types.
namespace gridhawk::promo {

// A missing text is a null QString: the card shows its default only then; an empty text stays empty.
struct PromoProfile {
    QString title, description, link, avatar, banner;
    QString youtube, twitch, facebook, instagram, discord;
    bool showYouTube = true, showTwitch = true, showFacebook = true, showInstagram = true, showDiscord = true;
    bool operator==(const PromoProfile&) const = default;
};

struct SocialNetwork {
    QString key;        // "youtube"; also the icon "assets/<key>.png"
    QString label;      // "YouTube"
    QString urlField;   // "promoYoutube"
    QString showField;  // "showYouTube"
    QString PromoProfile::*url;
    bool PromoProfile::*show;
};
// The five networks in the order the card and the editor list them.
GRIDHAWK_APP_EXPORT const QList<SocialNetwork>& socialNetworks();

inline constexpr int kTitleMax = 40;
inline constexpr int kDescriptionMax = 120;
inline constexpr int kDescriptionLines = 3;
inline constexpr int kLinkMax = 100;

inline const QString kDefaultTitle = QStringLiteral("Your Brand Title");
inline const QString kDefaultDescription = QStringLiteral("Describe yourself, your stream, or your brand.");

// The profile from the user document: texts that are missing or not text read as missing (null),
// show flags that are missing or not true/false read as on.
GRIDHAWK_APP_EXPORT PromoProfile fromDocument(const QVariantMap& data);

// At most `maxChars` characters (code points: an emoji is one) and, when maxLines > 0, at most
// that many lines; never cuts a character in two.
GRIDHAWK_APP_EXPORT QString limitText(const QString& text, int maxChars, int maxLines = 0);

// The editor's values as the save writes them: every text trimmed at both ends and held to its
// limit, the five switches as they stand. Avatar and banner are not part of a save.
GRIDHAWK_APP_EXPORT QVariantMap saveUpdate(const PromoProfile& editor);

enum class ImageKind { Avatar, Banner };
// "avatar" / "banner"; nullopt for anything else.
GRIDHAWK_APP_EXPORT std::optional<ImageKind> imageKind(const QString& name);
// "promo_avatars/<uid>.jpg" or "promo_banners/<uid>.jpg".
GRIDHAWK_APP_EXPORT QString imageStoragePath(ImageKind kind, const QString& uid);
// "promoAvatar" or "promoBanner".
GRIDHAWK_APP_EXPORT QString imageField(ImageKind kind);

}  // namespace gridhawk::promo
