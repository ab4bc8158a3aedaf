/*
 * Implements the two upload forms built on CommunityFormState: the marketplace listing and the
 * paint submission. Each setter cuts the typed text to its limit in characters as users count them
 * and stores it through setField; price and phone are filtered first. checkMessage packs the
 * fields, with the base's category and image count, into the community rule checks. makeDocument
 * builds the stored document on top of the base's itemDocument. Both forms take their category
 * lists from the page lists without "All".
 */
#include "app/account/community/listing_form_state.h"

#include "app/account/community/community_logic.h"
#include "app/globals.h"
#include "app/qml_registration.h"
#include "platform/core/clock.h"
#include "platform/core/text_length.h"

#include <QQmlEngine>

using namespace Qt::Literals::StringLiterals;

namespace gridhawk {

namespace {

const bool registered = addQmlRegistration([] {
    qmlRegisterType<ListingFormState>("Gridhawk", 1, 0, "ListingFormState");
    qmlRegisterType<PaintFormState>("Gridhawk", 1, 0, "PaintFormState");
});

}  // namespace

// --- listing ----------------------------------------------------------------------------------

ListingFormState::ListingFormState(QObject* parent)
    : CommunityFormState(community::uploadCategories(community::marketplaceCategories()), parent)
{
}

void ListingFormState::setTitle(const QString& text) { setField(m_title, leftCharacters(text, community::kTitleMax)); }
void ListingFormState::setDescription(const QString& text)
{
    setField(m_description, leftCharacters(text, community::kDescriptionMax));
}
void ListingFormState::setLocation(const QString& text) { setField(m_location, leftCharacters(text, community::kLocationMax)); }
void ListingFormState::setPrice(const QString& text)
{
    // The text is filtered before it is cut: "12.345" becomes "12.34" through filterPrice, and
    // "a1" becomes empty, before the 20-character limit applies.
    setField(m_price, leftCharacters(community::filterPrice(text), community::kPriceMax));
}
void ListingFormState::setEmail(const QString& text) { setField(m_email, leftCharacters(text, community::kEmailMax)); }
void ListingFormState::setPhone(const QString& text)
{
    // Non-digits are removed by digitsOnly before the 20-character cut, so the limit counts digits
    // only.
    setField(m_phone, leftCharacters(community::digitsOnly(text), community::kPhoneMax));
}

QString ListingFormState::checkMessage() const
{
    // The rules receive the fields as stored, untrimmed; only makeDocument trims them.
    community::ListingInput input;
    input.title = m_title;
    input.description = m_description;
    input.location = m_location;
    input.price = m_price;
    input.email = m_email;
    input.phone = m_phone;
    input.category = category();
    input.imageCount = imageCount();
    return community::listingCheckMessage(input);
}

QString ListingFormState::collection() const
{
    return QString::fromLatin1(community::kMarketplace);
}

QVariantMap ListingFormState::makeDocument(const QString& uid, const QVariantList& imageUrls) const
{
    // itemDocument gives the fields both forms share; the listing adds its own, trimmed.
    QVariantMap doc = itemDocument(uid, m_title, m_description, imageUrls);
    doc.insert(u"location"_s, m_location.trimmed());
    doc.insert(u"price"_s, m_price.trimmed());
    doc.insert(u"contactEmail"_s, m_email.trimmed());
    doc.insert(u"contactPhone"_s, m_phone.trimmed());
    // The listing expires 30 days after the app clock's current time in UTC (kListingLifetimeMs is
    // 2,592,000,000 ms); the feed filter drops it after that time when its expires flag is set.
    doc.insert(u"expireAt"_s, appClock().now().toUTC().addMSecs(community::kListingLifetimeMs));
    return doc;
}

// --- paint --------------------------------------------------------------------------------------

PaintFormState::PaintFormState(QObject* parent)
    : CommunityFormState(community::uploadCategories(community::paintCategories()), parent)
{
}

void PaintFormState::setTitle(const QString& text) { setField(m_title, leftCharacters(text, community::kTitleMax)); }
void PaintFormState::setLink(const QString& text) { setField(m_link, leftCharacters(text, community::kLinkMax)); }
void PaintFormState::setDescription(const QString& text)
{
    setField(m_description, leftCharacters(text, community::kDescriptionMax));
}

QString PaintFormState::checkMessage() const
{
    community::PaintInput input;
    input.title = m_title;
    input.link = m_link;
    input.description = m_description;
    input.category = category();
    input.imageCount = imageCount();
    return community::paintCheckMessage(input);
}

QString PaintFormState::collection() const
{
    return QString::fromLatin1(community::kPaintSubmissions);
}

QVariantMap PaintFormState::makeDocument(const QString& uid, const QVariantList& imageUrls) const
{
    // Paint posts get no expireAt, so the feed's expiry rule never removes them.
    QVariantMap doc = itemDocument(uid, m_title, m_description, imageUrls);
    doc.insert(u"link"_s, m_link.trimmed());
    return doc;
}

}  // namespace gridhawk
