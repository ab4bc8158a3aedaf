/*
 * Declares the page state shared by the marketplace and paint showcase pages, and one subclass for
 * each. The base holds the search text, the category filter (starting at "All" and limited to the
 * page's list), the signed-in flag and the current upload form. Subclasses supply the form type
 * through makeForm and the failure prefix of a deletion through deleteFailureText. Both subclasses
 * can be created from QML and take their collection and categories from the community rules.
 */
#pragma once

#include "app/account/community/listing_form_state.h"
#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

namespace gridhawk {

// What the two community pages share: search text and category filter, the signed-in state, the
// form of the upload dialog (made anew for each opening), deleting one's own item.
class GRIDHAWK_APP_EXPORT CommunityPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(QString selectedCategory READ selectedCategory WRITE setSelectedCategory NOTIFY selectedCategoryChanged)
    Q_PROPERTY(QStringList categories READ categories CONSTANT)
    Q_PROPERTY(QString collection READ collection CONSTANT)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)
    Q_PROPERTY(gridhawk::CommunityFormState* form READ form NOTIFY formChanged)
public:
    // collection names the cloud collection that deletions go to; categories is the list that
    // setSelectedCategory checks against.
    CommunityPageState(const QString& collection, const QStringList& categories, QObject* parent);

    QString searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString& query);
    QString selectedCategory() const { return m_selectedCategory; }
    void setSelectedCategory(const QString& category);
    QStringList categories() const { return m_categories; }
    QString collection() const { return m_collection; }
    bool signedIn() const;
    // Can be null, because m_form is a QPointer and the form it held may be gone.
    CommunityFormState* form() const { return m_form; }

    // `buildUploadModal`: a fresh form for the upload dialog.
    Q_INVOKABLE void buildUploadModal();
    Q_INVOKABLE void deleteItem(const QString& docId);
    // docId is taken by value so the coroutine keeps its own copy across suspension; the task
    // gives true when the deletion raised no exception.
    QCoro::Task<bool> deleteItemTask(QString docId);

Q_SIGNALS:
    void searchQueryChanged();
    void selectedCategoryChanged();
    void signedInChanged();
    void formChanged();
    // A text for the page's notification bar, including the notices relayed from the current form.
    void notify(const QString& text);

protected:
    // Called by buildUploadModal; both overrides parent the new form to the page.
    virtual CommunityFormState* makeForm() = 0;
    // The text placed before the exception message of a failed deletion.
    virtual QString deleteFailureText() const = 0;

private:
    QString m_collection;
    QStringList m_categories;
    QString m_searchQuery;
    // "All" comes first in each page's category list, so the filter starts unrestricted.
    QString m_selectedCategory = QStringLiteral("All");
    QPointer<CommunityFormState> m_form;
};

class GRIDHAWK_APP_EXPORT SimMarketplacePageState : public CommunityPageState {
    Q_OBJECT
public:
    explicit SimMarketplacePageState(QObject* parent = nullptr);

    // "Contact Seller": opens the card's mail address in the user's mail program.
    Q_INVOKABLE void contactSeller(const QString& mailto);
    // The centred text of a tab: 0 All Listings, 1 My Listings, 2 Featured.
    Q_INVOKABLE QString emptyText(int tab) const;
    Q_INVOKABLE QString signedOutText() const;

protected:
    // Parented to the page, so a form left submitting when replaced is destroyed with the page at
    // the latest.
    CommunityFormState* makeForm() override { return new ListingFormState(this); }
    QString deleteFailureText() const override { return QStringLiteral("❌ Could not delete the listing: "); }
};

class GRIDHAWK_APP_EXPORT PaintShopPageState : public CommunityPageState {
    Q_OBJECT
    Q_PROPERTY(QString tradingPaintsUrl READ tradingPaintsUrl CONSTANT)
    Q_PROPERTY(QString simulatorUrl READ simulatorUrl CONSTANT)
public:
    explicit PaintShopPageState(QObject* parent = nullptr);

    QString tradingPaintsUrl() const;
    QString simulatorUrl() const;
    // Lets QML check a post's link against isOpenableLink before opening it.
    Q_INVOKABLE bool canOpenLink(const QString& link) const;
    Q_INVOKABLE QString emptyText(int tab) const;
    Q_INVOKABLE QString signedOutText() const;

protected:
    CommunityFormState* makeForm() override { return new PaintFormState(this); }
    QString deleteFailureText() const override { return QStringLiteral("❌ Could not delete the post: "); }
};

}  // namespace gridhawk
