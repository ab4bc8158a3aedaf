/*
 * Declares the two concrete upload forms. Each adds its own text properties, all signalling
 * through the base's fieldsChanged. Each overrides the base's hooks: the check message, the target
 * collection, the document to store, and three fixed texts for success, failure and errors.
 */
#pragma once

#include "app/account/community/community_form_state.h"

namespace gridhawk {

// The marketplace's "List Sim Gear For Sale 🛠️" form. The inputs keep only what they accept:
// the title 35 characters, the description 200, the location 100, the price 20 characters of
// digits with at most two decimals, the e-mail address 254, the phone 20 digits.
class GRIDHAWK_APP_EXPORT ListingFormState : public CommunityFormState {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY fieldsChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY fieldsChanged)
    Q_PROPERTY(QString location READ location WRITE setLocation NOTIFY fieldsChanged)
    Q_PROPERTY(QString price READ price WRITE setPrice NOTIFY fieldsChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY fieldsChanged)
public:
    // The category list is the marketplace list without "All".
    explicit ListingFormState(QObject* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& text);
    QString description() const { return m_description; }
    void setDescription(const QString& text);
    QString location() const { return m_location; }
    void setLocation(const QString& text);
    QString price() const { return m_price; }
    void setPrice(const QString& text);
    QString email() const { return m_email; }
    void setEmail(const QString& text);
    QString phone() const { return m_phone; }
    void setPhone(const QString& text);

protected:
    // Gives the message of the first failed listing check, or empty text when the listing may be
    // submitted.
    QString checkMessage() const override;
    // Always the marketplace collection, the same one the marketplace page deletes from.
    QString collection() const override;
    // Builds the stored document from the uid, the uploaded image addresses and the trimmed
    // fields, and adds expireAt.
    QVariantMap makeDocument(const QString& uid, const QVariantList& imageUrls) const override;
    QString successText() const override { return QStringLiteral("Listing submitted successfully."); }
    QString failureText() const override { return QStringLiteral("Error submitting listing."); }
    QString consolePrefix() const override { return QStringLiteral("❌ Error uploading listing: "); }

private:
    // The fields are held as the setters left them, already cut and filtered, and untrimmed.
    QString m_title, m_description, m_location, m_price, m_email, m_phone;
};

// The paint showcase's "Submit Your Paint 🖼️" form: the title keeps 35 characters, the link 500,
// the description 200.
class GRIDHAWK_APP_EXPORT PaintFormState : public CommunityFormState {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY fieldsChanged)
    Q_PROPERTY(QString link READ link WRITE setLink NOTIFY fieldsChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY fieldsChanged)
public:
    // The category list is the paint list without "All".
    explicit PaintFormState(QObject* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& text);
    QString link() const { return m_link; }
    void setLink(const QString& text);
    QString description() const { return m_description; }
    void setDescription(const QString& text);

protected:
    QString checkMessage() const override;
    QString collection() const override;
    // Adds only the trimmed link to the shared item fields.
    QVariantMap makeDocument(const QString& uid, const QVariantList& imageUrls) const override;
    QString successText() const override { return QStringLiteral("Post submitted successfully."); }
    QString failureText() const override { return QStringLiteral("Error submitting post."); }
    QString consolePrefix() const override { return QStringLiteral("❌ Error uploading post: "); }

private:
    // The fields are held as the setters left them, cut to their limits but untrimmed.
    QString m_title, m_link, m_description;
};

}  // namespace gridhawk
