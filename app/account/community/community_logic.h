#pragma once

// The community pages' rules without any GUI: category lists, the feed filter, the card data, the
// contact mail address, the form checks, likes, and where an item's images lie in the file storage.

#include "app/pictures/own_storage.h"
#include "platform/core/export.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace gridhawk::community {

inline constexpr char kMarketplace[] = "marketplace";
inline constexpr char kPaintSubmissions[] = "paint_submissions";

// The filter lists of the pages ("All" first), in their fixed order, and the upload lists (the
// same without "All").
GRIDHAWK_APP_EXPORT const QStringList& marketplaceCategories();
GRIDHAWK_APP_EXPORT const QStringList& paintCategories();
GRIDHAWK_APP_EXPORT QStringList uploadCategories(const QStringList& pageCategories);

struct FeedFilter {
    bool mine = false;
    bool featuredOnly = false;
    QString featuredField;     // "isFeatured" (marketplace) or "featured" (paint)
    bool expires = false;      // marketplace listings drop out after their expireAt
    QString uid;               // the signed-in user, empty when none
    QString searchQuery;       // as typed: matched against the title without trimming
    QString category;          // "All" or one upload category
};

GRIDHAWK_APP_EXPORT bool passesFeedFilter(const QVariantMap& item, const FeedFilter& filter, const QDateTime& now);

// "firstName lastName", trimmed; absent parts count as "".
GRIDHAWK_APP_EXPORT QString displayName(const QVariantMap& user);
// The avatar of an author: their `avatar` when the document has one (even "") and `own` holds it,
// else the default.
GRIDHAWK_APP_EXPORT QString avatarOf(const std::optional<QVariantMap>& user, const QString& defaultAvatar,
                                     const pictures::OwnStorage& own);
// "MMM d, h:mm a" in US English, local time.
GRIDHAWK_APP_EXPORT QString formatCommunityDate(const QDateTime& when);

// The data a card shows, from the item, its author's document (nullopt when it does not exist)
// and the signed-in user. A picture `own` does not hold is shown empty, as the default avatar.
GRIDHAWK_APP_EXPORT QVariantMap cardData(const QString& docId, const QVariantMap& item,
                                         const std::optional<QVariantMap>& author, const QString& uid,
                                         const QString& defaultAvatar, const pictures::OwnStorage& own);

// E-mail address check: the whole text, ASCII word characters, points and hyphens around the at
// sign, and a top-level part of 2 to 63 word characters.
GRIDHAWK_APP_EXPORT bool isValidEmail(const QString& text);
// At least 10 digits once everything else is removed.
GRIDHAWK_APP_EXPORT bool isValidPhone(const QString& text);
// What a price input keeps of what was typed: digits, then at most one point and two decimals,
// from the start ("" when it does not start with a digit).
GRIDHAWK_APP_EXPORT QString filterPrice(const QString& typed);
GRIDHAWK_APP_EXPORT QString digitsOnly(const QString& typed);

// The "Contact Seller" address: subject and body percent-encoded as URI components. Empty when the
// stored address is not a valid e-mail address, so stored text can never add mail headers.
GRIDHAWK_APP_EXPORT QString contactMailto(const QVariant& contactEmail, const QVariant& title);

struct ListingInput {
    QString title, description, location, price, email, phone, category;
    int imageCount = 0;
};
// The message of the first failed check, or "" when the listing may be submitted.
GRIDHAWK_APP_EXPORT QString listingCheckMessage(const ListingInput& input);

struct PaintInput {
    QString title, link, description, category;
    int imageCount = 0;
};
GRIDHAWK_APP_EXPORT QString paintCheckMessage(const PaintInput& input);
// Only an absolute http or https address with a host is ever opened from a post.
GRIDHAWK_APP_EXPORT bool isOpenableLink(const QString& link);

// The ids in `likes` (an absent or malformed field counts as none).
GRIDHAWK_APP_EXPORT QStringList likesOf(const QVariant& likes);

// The storage path of one of an item's images, named as the forms upload them
// (<collection>/<userId>/<ms>_<i>.jpg), from its download address; nullopt for any other name.
GRIDHAWK_APP_EXPORT std::optional<QString> imageStoragePath(const QString& collection, const QString& userId,
                                                            const QString& downloadUrl);
// Where the forms put image <index> of a submission taken at <ms>.
GRIDHAWK_APP_EXPORT QString uploadImagePath(const QString& collection, const QString& uid, qint64 ms, int index);

// What the inputs of the forms hold at most, in characters as users count them; the back ends
// refuse anything longer.
inline constexpr int kTitleMax = 35;
inline constexpr int kDescriptionMax = 200;
inline constexpr int kLocationMax = 100;
inline constexpr int kPriceMax = 20;
inline constexpr int kEmailMax = 254;
inline constexpr int kPhoneMax = 20;
inline constexpr int kLinkMax = 500;
inline constexpr int kCommentMax = 500;

inline constexpr qint64 kListingLifetimeMs = 30LL * 24 * 60 * 60 * 1000;

}  // namespace gridhawk::community
