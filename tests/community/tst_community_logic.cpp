// The community pages' pure rules: category lists, the feed filter, card data, the contact mail
// address, the form checks and the storage paths of an item's images.

#include "app/account/community/community_logic.h"

#include <QtTest>

using namespace gridhawk::community;
using namespace Qt::Literals::StringLiterals;

namespace {

// Fixed reference time handed to passesFeedFilter, so the expiry rows do not depend on the wall
// clock; those rows place expireAt a millisecond or some days away from it.
const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
// Storage description passed to cardData; kOwnPicture lies under its URL and so counts as the back
// end's own storage, while the file: addresses used below do not.
const gridhawk::pictures::OwnStorage kOwn{QString(), QUrl(u"http://127.0.0.1:1337/parse"_s)};
// Picture address under kOwn's URL; cardData keeps it in both the images list and the avatar.
const QString kOwnPicture = u"http://127.0.0.1:1337/storage/marketplace_images/alice/1_0.jpg"_s;

// Minimal listing owned by alice, titled "Direct Wheel Base", in category "Wheel Base"; the feed
// rows' search and category cases are worked against these exact strings.
QVariantMap listing(const QVariantMap& extra = {})
{
    QVariantMap item{{u"userId"_s, u"alice"_s}, {u"title"_s, u"Direct Wheel Base"_s}, {u"category"_s, u"Wheel Base"_s}};
    // QVariantMap::insert replaces an existing key, so entries in extra override the defaults,
    // which lets a row swap userId or category or add fields such as expireAt.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        item.insert(it.key(), it.value());
    return item;
}

}  // namespace

// Each private slot is one test; a slot ending in _data supplies named rows, and the slot of the
// same name without the suffix runs once per row and reads it through QFETCH.
class TestCommunityLogic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Pins both category lists by position, so reordering, inserting or dropping an entry fails
    // here.
    void categoryLists()
    {
        const QStringList& market = marketplaceCategories();
        // 23 entries: "All" first, the upload categories after it, "Other" last.
        QCOMPARE(market.size(), 23);
        QCOMPARE(market.first(), u"All"_s);
        QCOMPARE(market.at(1), u"Wheel Base"_s);
        QCOMPARE(market.at(4), u"Cockpit / Rig"_s);
        QCOMPARE(market.last(), u"Other"_s);
        // uploadCategories drops the leading "All", leaving 22 of the 23, with "Wheel Base" first.
        QCOMPARE(uploadCategories(market).size(), 22);
        QCOMPARE(uploadCategories(market).first(), u"Wheel Base"_s);

        const QStringList& paint = paintCategories();
        // 174 entries: "All" plus 173 choosable paint categories.
        QCOMPARE(paint.size(), 174);
        QCOMPARE(paint.mid(0, 3), (QStringList{u"All"_s, u"Racing Helmets"_s, u"Racing Suits"_s}));
        QCOMPARE(paint.at(79), u"Lucas Oil Off Road Pro 4 Truck"_s);
        // Index 80 is the 81st entry, which the trailing comment counts from one.
        QCOMPARE(paint.at(80), u"Sim-Stamped Number paint"_s);  // entry 81
        QCOMPARE(paint.at(81), u"McLaren 570S GT4"_s);
        QCOMPARE(paint.at(148), u"VW Jetta TDI Cup"_s);
        // Positions 149 through 173 are the last 25 entries (174 minus 149) and each carries the
        // "[Legacy] " prefix; QVERIFY2 prints the failing entry.
        for (int i = 149; i < 174; ++i)
            QVERIFY2(paint.at(i).startsWith(u"[Legacy] "_s), qPrintable(paint.at(i)));
        QCOMPARE(paint.last(), u"[Legacy] V8 Supercar Holden VF Commodore - 2014"_s);
        // QStringList::filter matches substrings anywhere, so a count of exactly 25 also proves no
        // entry before position 149 contains the prefix.
        QCOMPARE(paint.filter(u"[Legacy] "_s).size(), 25);
        // Both names exist side by side; the feed row "Helmets is not Racing Helmets" depends on
        // the category match not being a substring match.
        QVERIFY(paint.contains(u"Helmets"_s) && paint.contains(u"Racing Helmets"_s));
        // 173 is 174 minus "All".
        QCOMPARE(uploadCategories(paint).size(), 173);
        QCOMPARE(uploadCategories(paint).first(), u"Racing Helmets"_s);
        QVERIFY(!uploadCategories(paint).contains(u"All"_s));
    }

    // One column per FeedFilter field plus the expected result; uid is not a column because
    // feedFilter always sets it to alice.
    void feedFilter_data()
    {
        QTest::addColumn<QVariantMap>("item");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<bool>("featuredOnly");
        QTest::addColumn<QString>("featuredField");
        QTest::addColumn<bool>("expires");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("passes");

        // Field name used by the marketplace rows; the paint rows pass "featured" instead and set
        // expires to false.
        const QString mk = u"isFeatured"_s;
        QTest::newRow("no expireAt always shows") << listing() << false << false << mk << true << QString() << u"All"_s << true;
        // expireAt one millisecond after kNow still shows, while the next row, with expireAt equal
        // to kNow, is hidden: an item shows only while expireAt is strictly later than now.
        QTest::newRow("expireAt one ms ahead") << listing({{u"expireAt"_s, kNow.addMSecs(1)}}) << false << false << mk << true << QString() << u"All"_s << true;
        QTest::newRow("expireAt now has passed") << listing({{u"expireAt"_s, kNow}}) << false << false << mk << true << QString() << u"All"_s << false;
        // Expiry wins over ownership: alice's own expired listing is hidden even in the My view.
        QTest::newRow("expired, even on My") << listing({{u"expireAt"_s, kNow.addDays(-1)}}) << true << false << mk << true << QString() << u"All"_s << false;
        // With expires false, an expireAt 400 days in the past is ignored.
        QTest::newRow("paint posts never expire") << listing({{u"expireAt"_s, kNow.addDays(-400)}}) << false << false << u"featured"_s << false << QString() << u"All"_s << true;
        QTest::newRow("My: own") << listing() << true << false << mk << true << QString() << u"All"_s << true;
        // In the My view an item passes only when its userId equals the filter's uid.
        QTest::newRow("My: someone else's") << listing({{u"userId"_s, u"bob"_s}}) << true << false << mk << true << QString() << u"All"_s << false;
        QTest::newRow("Featured: true") << listing({{mk, true}}) << false << true << mk << true << QString() << u"All"_s << true;
        // Only a boolean true counts as featured; the text "true" is refused.
        QTest::newRow("Featured: text true") << listing({{mk, u"true"_s}}) << false << true << mk << true << QString() << u"All"_s << false;
        QTest::newRow("Featured: absent") << listing() << false << true << mk << true << QString() << u"All"_s << false;
        // The featured test reads only the field named by featuredField, so with "featured" set
        // the next row's isFeatured is ignored.
        QTest::newRow("paint Featured: featured counts") << listing({{u"featured"_s, true}}) << false << true << u"featured"_s << false << QString() << u"All"_s << true;
        QTest::newRow("paint Featured: isFeatured does not") << listing({{mk, true}}) << false << true << u"featured"_s << false << QString() << u"All"_s << false;
        // Search is a case-insensitive substring match on the title: "WHEEL" finds "Direct Wheel
        // Base".
        QTest::newRow("search ignores case") << listing() << false << false << mk << true << u"WHEEL"_s << u"All"_s << true;
        // The query is not trimmed: " direct" needs a blank before "Direct", and the title has
        // none.
        QTest::newRow("search is not trimmed") << listing() << false << false << mk << true << u" direct"_s << u"All"_s << false;
        // A match may span a blank: "t wheel" is found inside "Direct Wheel".
        QTest::newRow("search inside title with blank") << listing() << false << false << mk << true << u"t wheel"_s << u"All"_s << true;
        QTest::newRow("search skips description") << listing({{u"description"_s, u"pedals included"_s}}) << false << false << mk << true << u"pedals"_s << u"All"_s << false;
        // This row passes because the title itself ends in "Base"; the next row shows the category
        // is not searched.
        QTest::newRow("search skips category") << listing() << false << false << mk << true << u"base"_s << u"All"_s << true;
        // "Wheel Base x" matches neither the title nor, since only the title is searched, the
        // category "Wheel Base".
        QTest::newRow("search word only in category") << listing() << false << false << mk << true << u"Wheel Base x"_s << u"All"_s << false;
        // An absent title searches as empty, so even a one-letter query fails.
        QTest::newRow("search: absent title is empty") << QVariantMap{{u"userId"_s, u"alice"_s}} << false << false << mk << true << u"a"_s << u"All"_s << false;
        // Category must equal the filter's category exactly; only "All" lets everything through.
        QTest::newRow("category exact") << listing() << false << false << mk << true << QString() << u"Wheel Base"_s << true;
        // The category comparison is case-sensitive.
        QTest::newRow("pedals is not Pedals") << listing({{u"category"_s, u"pedals"_s}}) << false << false << mk << true << QString() << u"Pedals"_s << false;
        // An item without a category can pass only under "All".
        QTest::newRow("no category only under All") << QVariantMap{{u"userId"_s, u"alice"_s}} << false << false << mk << true << QString() << u"Other"_s << false;
        QTest::newRow("Helmets is not Racing Helmets") << listing({{u"category"_s, u"Helmets"_s}}) << false << false << u"featured"_s << false << QString() << u"Racing Helmets"_s << false;
    }
    // Copies each row into a FeedFilter; the My rows compare item userIds against the fixed uid
    // alice.
    void feedFilter()
    {
        QFETCH(QVariantMap, item);
        QFETCH(bool, mine);
        QFETCH(bool, featuredOnly);
        QFETCH(QString, featuredField);
        QFETCH(bool, expires);
        QFETCH(QString, search);
        QFETCH(QString, category);
        QFETCH(bool, passes);
        FeedFilter filter;
        filter.mine = mine;
        filter.featuredOnly = featuredOnly;
        filter.featuredField = featuredField;
        filter.expires = expires;
        filter.uid = u"alice"_s;
        filter.searchQuery = search;
        filter.category = category;
        QCOMPARE(passesFeedFilter(item, filter, kNow), passes);
    }

    // No uid is assigned here, yet an item whose userId is also an empty string is rejected, so
    // equal empty ids do not count as ownership in the My view.
    void signedOutMineShowsNothing()
    {
        FeedFilter filter;
        filter.mine = true;
        filter.category = u"All"_s;
        QVERIFY(!passesFeedFilter(QVariantMap{{u"userId"_s, QString()}}, filter, kNow));
    }

    // cardData takes the document id, the item, an optional author document, the current uid, the
    // default avatar and the storage description, and returns the display fields checked below.
    void cardFallbacks()
    {
        const QVariantMap bare{{u"userId"_s, u"bob"_s}};
        // No author document, and the item's owner bob is not the current uid alice, so every
        // field shows its fallback.
        const QVariantMap noAuthor = cardData(u"d1"_s, bare, std::nullopt, u"alice"_s, u"default.png"_s, kOwn);
        QCOMPARE(noAuthor.value(u"authorName"_s).toString(), QString());
        QCOMPARE(noAuthor.value(u"avatar"_s).toString(), u"default.png"_s);
        // Empty title and empty price still yield the separator and the dollar sign.
        QCOMPARE(noAuthor.value(u"titleLine"_s).toString(), u" — $"_s);
        QCOMPARE(noAuthor.value(u"locationLine"_s).toString(), u"📍 Unknown"_s);
        QCOMPARE(noAuthor.value(u"listedLine"_s).toString(), u"📅 Listed: Unknown"_s);
        QCOMPARE(noAuthor.value(u"emailLine"_s).toString(), u"📧 Email: N/A"_s);
        QCOMPARE(noAuthor.value(u"phoneLine"_s).toString(), u"📞 Phone: N/A"_s);
        QCOMPARE(noAuthor.value(u"category"_s).toString(), QString());
        QCOMPARE(noAuthor.value(u"description"_s).toString(), QString());
        QCOMPARE(noAuthor.value(u"images"_s).toStringList(), QStringList());
        QCOMPARE(noAuthor.value(u"isMine"_s).toBool(), false);
        QCOMPARE(noAuthor.value(u"docId"_s).toString(), u"d1"_s);

        // An author document without avatar gets the default; an empty avatar stays empty.
        const QVariantMap named = cardData(u"d1"_s, bare, QVariantMap{{u"firstName"_s, u" Ada"_s}}, QString(), u"default.png"_s, kOwn);
        // firstName is trimmed, " Ada" becoming "Ada", and with no lastName no trailing blank is
        // added.
        QCOMPARE(named.value(u"authorName"_s).toString(), u"Ada"_s);
        QCOMPARE(named.value(u"avatar"_s).toString(), u"default.png"_s);
        const QVariantMap emptyAvatar = cardData(u"d1"_s, bare, QVariantMap{{u"avatar"_s, QString()}}, QString(), u"default.png"_s, kOwn);
        QCOMPARE(emptyAvatar.value(u"avatar"_s).toString(), QString());

        // The listed line is compared against formatCommunityDate's own output, so this test does
        // not pin the date format; dateFormat does.
        const QDateTime listed(QDate(2026, 2, 3), QTime(15, 4), Qt::UTC);
        const QVariantMap full = cardData(u"d2"_s,
                                          {{u"userId"_s, u"alice"_s}, {u"title"_s, u"Pedals"_s}, {u"price"_s, u"12.34"_s},
                                           {u"location"_s, u"TX 75001 USA"_s}, {u"timestamp"_s, listed},
                                           {u"contactEmail"_s, u"a@b.co"_s}, {u"contactPhone"_s, u"5550100000"_s},
                                           {u"imageUrls"_s, QVariantList{kOwnPicture, u"file:///x/1_1.jpg"_s}}},
                                          QVariantMap{{u"firstName"_s, u"Ada"_s}, {u"lastName"_s, u"Racer"_s}, {u"avatar"_s, kOwnPicture}},
                                          u"alice"_s, u"default.png"_s, kOwn);
        // Title, an em dash, then the price string as stored, after a dollar sign.
        QCOMPARE(full.value(u"titleLine"_s).toString(), u"Pedals — $12.34"_s);
        QCOMPARE(full.value(u"locationLine"_s).toString(), u"📍 TX 75001 USA"_s);
        QCOMPARE(full.value(u"listedLine"_s).toString(), u"📅 Listed: "_s + formatCommunityDate(listed));
        QCOMPARE(full.value(u"emailLine"_s).toString(), u"📧 Email: a@b.co"_s);
        QCOMPARE(full.value(u"phoneLine"_s).toString(), u"📞 Phone: 5550100000"_s);
        // First and last name joined by one blank.
        QCOMPARE(full.value(u"authorName"_s).toString(), u"Ada Racer"_s);
        QCOMPARE(full.value(u"avatar"_s).toString(), kOwnPicture);
        // isMine is true because the item's userId equals the uid passed in.
        QCOMPARE(full.value(u"isMine"_s).toBool(), true);
        // A picture outside the back end's own storage keeps its place, empty.
        QCOMPARE(full.value(u"images"_s).toStringList(), QStringList({kOwnPicture, QString()}));
        // An avatar outside kOwn's storage falls back to the default avatar, unlike images, where
        // an outside picture becomes an empty entry.
        const QVariantMap foreign = cardData(u"d1"_s, bare, QVariantMap{{u"avatar"_s, u"file:///etc/hostname"_s}}, QString(), u"default.png"_s, kOwn);
        QCOMPARE(foreign.value(u"avatar"_s).toString(), u"default.png"_s);
    }

    // Both times carry no time zone and are formatted without a shift: abbreviated month, day
    // without leading zero, no year, 12-hour clock with AM or PM, minutes padded to two digits.
    void dateFormat()
    {
        const QDateTime local(QDate(2026, 7, 4), QTime(21, 5));
        QCOMPARE(formatCommunityDate(local), u"Jul 4, 9:05 PM"_s);
        // Half past midnight is shown as 12:30 AM, not 0:30.
        QCOMPARE(formatCommunityDate(QDateTime(QDate(2026, 1, 10), QTime(0, 30))), u"Jan 10, 12:30 AM"_s);
    }

    // Expected encoding: blank %20, colon %3A, comma %2C, percent %25, double quote %22, question
    // mark %3F; parentheses, exclamation mark, asterisk and apostrophe stay literal. The title
    // appears in the subject and, quoted, in the body.
    void mailto()
    {
        QCOMPARE(contactMailto(u"seller@example.com"_s, u"Wheel (used)! 50% off*, it's 'mint'"_s),
                 u"mailto:seller@example.com?subject=Inquiry%20about%20your%20Gridhawk%20listing%3A%20Wheel%20(used)!%2050%25%20off*%2C%20it's%20'mint'"
                 u"&body=Hi%2C%20I'm%20interested%20in%20your%20listing%3A%20%22Wheel%20(used)!%2050%25%20off*%2C%20it's%20'mint'%22%20on%20Gridhawk.%20Is%20it%20still%20available%3F"_s);
        // Absent title: "your listing" in both parts.
        QCOMPARE(contactMailto(u"s@example.com"_s, QVariant()),
                 u"mailto:s@example.com?subject=Inquiry%20about%20your%20Gridhawk%20listing%3A%20your%20listing"
                 u"&body=Hi%2C%20I'm%20interested%20in%20your%20listing%3A%20%22your%20listing%22%20on%20Gridhawk.%20Is%20it%20still%20available%3F"_s);
        // A title cannot break out of its parameter.
        const QString sneaky = contactMailto(u"s@example.com"_s, u"x&bcc=all@example.com\r\nCc: y"_s);
        // The title's ampersand, CR and LF are percent-encoded, so the only ampersand left is the
        // one between subject and body.
        QVERIFY(!sneaky.contains(u"&bcc"_s));
        QVERIFY(!sneaky.contains(u'\n'));
        QCOMPARE(sneaky.count(u'&'), 1);
        // A stored address that is not one gives no address at all.
        QCOMPARE(contactMailto(u"s@example.com?bcc=all@example.com"_s, u"t"_s), QString());
        QCOMPARE(contactMailto(u"s@example.com\r\nBcc: x@y.zz"_s, u"t"_s), QString());
        // A null address gives an empty result too.
        QCOMPARE(contactMailto(QVariant(), u"t"_s), QString());
    }

    // Rows pin isValidEmail: letters, digits, points and hyphens on both sides of one at sign,
    // then a final label of 2 to 63 letters.
    void email_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << u"a@b.co"_s << true;
        QTest::newRow("four letters") << u"a@b.info"_s << true;
        QTest::newRow("long top level domain") << u"team@grid.racing"_s << true;
        // 63 letters in the last label is the upper bound; the next row, with 64, fails.
        QTest::newRow("63 letters") << (u"a@b."_s + QString(63, u'x')) << true;
        QTest::newRow("64 letters") << (u"a@b."_s + QString(64, u'x')) << false;
        QTest::newRow("one letter") << u"a@b.c"_s << false;
        QTest::newRow("points and hyphens both sides") << u"first.last-x@mail-srv.example.com"_s << true;
        QTest::newRow("no at sign") << u"ab.com"_s << false;
        QTest::newRow("blank inside") << u"a b@c.com"_s << false;
        // A plus sign in the local part is refused.
        QTest::newRow("plus is not a word character") << u"a+b@c.com"_s << false;
        // Letters outside ASCII are refused.
        QTest::newRow("non-ASCII letter") << u"é@c.com"_s << false;
    }
    void email()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QCOMPARE(isValidEmail(address), valid);
    }

    // filterPrice keeps the longest valid prefix: leading digits, one point, at most two decimals.
    // "12.345" gives "12.34", "1.2.3" stops before the second point, and ".5" gives nothing
    // because a digit must come first.
    void inputFilters()
    {
        QCOMPARE(filterPrice(u"12.345"_s), u"12.34"_s);
        QCOMPARE(filterPrice(u"12."_s), u"12."_s);
        QCOMPARE(filterPrice(u"1.2.3"_s), u"1.2"_s);
        QCOMPARE(filterPrice(u"abc"_s), QString());
        QCOMPARE(filterPrice(u".5"_s), QString());
        // Every non-digit is removed, the plus sign, blanks, brackets and hyphens included.
        QCOMPARE(digitsOnly(u"+1 (555) 010-0000"_s), u"15550100000"_s);
        // Seven digits are refused, ten accepted, and hyphens between the ten digits do not
        // matter.
        QVERIFY(!isValidPhone(u"5550100"_s));
        QVERIFY(isValidPhone(u"5550100000"_s));
        QVERIFY(isValidPhone(u"555-010-0000"_s));
    }

    // listingCheckMessage returns the first failing message, or an empty string when all checks
    // pass; rows pin completeness before email, email before phone and phone before price.
    void listingChecks_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<int>("images");
        QTest::addColumn<QString>("message");
        const QString complete = u"Please complete all fields & add at least one image."_s;
        QTest::newRow("valid") << u"Wheel"_s << u"Good"_s << u"TX"_s << u"10"_s << u"a@b.co"_s << u"5550100000"_s << 1 << QString();
        // Completeness tests the title untrimmed, so blanks alone pass it; the description, in the
        // next rows, is tested trimmed.
        QTest::newRow("blank title passes completeness") << u"   "_s << u"Good"_s << u"TX"_s << u"10"_s << u"a@b.co"_s << u"5550100000"_s << 1 << QString();
        QTest::newRow("empty title") << QString() << u"Good"_s << u"TX"_s << u"10"_s << u"a@b.co"_s << u"5550100000"_s << 1 << complete;
        QTest::newRow("blank description") << u"Wheel"_s << u"  "_s << u"TX"_s << u"10"_s << u"a@b.co"_s << u"5550100000"_s << 1 << complete;
        QTest::newRow("no image") << u"Wheel"_s << u"Good"_s << u"TX"_s << u"10"_s << u"a@b.co"_s << u"5550100000"_s << 0 << complete;
        // A location of only a blank does not fail completeness.
        QTest::newRow("blank location passes") << u"Wheel"_s << u"Good"_s << u" "_s << u"10"_s << u"a@b.co"_s << u"5550100000"_s << 1 << QString();
        // Length is counted after trimming: 36 characters fail, and 35 surrounded by blanks pass.
        QTest::newRow("title 36 after trim") << QString(36, u'x') << u"Good"_s << u"TX"_s << u"10"_s << u"a@b.co"_s << u"5550100000"_s << 1
                                             << u"Title cannot exceed 35 characters."_s;
        QTest::newRow("title 35 with blanks") << (u" "_s + QString(35, u'x') + u" "_s) << u"Good"_s << u"TX"_s << u"10"_s << u"a@b.co"_s << u"5550100000"_s << 1 << QString();
        // Characters as users count them: an emoji is one.
        QTest::newRow("title 35 emoji") << u"🏁"_s.repeated(35) << u"Good"_s << u"TX"_s << u"10"_s << u"a@b.co"_s << u"5550100000"_s << 1 << QString();
        // 36 emoji exceed the limit of 35.
        QTest::newRow("title 36 emoji") << u"🏁"_s.repeated(36) << u"Good"_s << u"TX"_s << u"10"_s << u"a@b.co"_s << u"5550100000"_s << 1
                                        << u"Title cannot exceed 35 characters."_s;
        // Characters as users see them: a flag (two code points) and a family (five) are one each.
        const QString seen19 = u"🇩🇪 Flag wheel 👨‍👩‍👧 base"_s;
        QTest::newRow("title of 35 seen, flag and family") << seen19 + QString(16, u'x') << u"Good"_s << u"TX"_s << u"10"_s << u"a@b.co"_s
                                                           << u"5550100000"_s << 1 << QString();
        QTest::newRow("title of 36 seen, flag and family") << seen19 + QString(17, u'x') << u"Good"_s << u"TX"_s << u"10"_s << u"a@b.co"_s
                                                           << u"5550100000"_s << 1 << u"Title cannot exceed 35 characters."_s;
        // 35 flags of two code points each still count as 35.
        QTest::newRow("title 35 flags") << u"🇩🇪"_s.repeated(35) << u"Good"_s << u"TX"_s << u"10"_s << u"a@b.co"_s << u"5550100000"_s << 1 << QString();
        QTest::newRow("bad email before bad phone") << u"Wheel"_s << u"Good"_s << u"TX"_s << u"10"_s << u"a@b.c"_s << u"5"_s << 1
                                                    << u"Please enter a valid email address."_s;
        QTest::newRow("7-digit phone") << u"Wheel"_s << u"Good"_s << u"TX"_s << u"10"_s << u"a@b.co"_s << u"5550100"_s << 1
                                       << u"Please enter a valid phone number."_s;
        QTest::newRow("bad phone before bad price") << u"Wheel"_s << u"Good"_s << u"TX"_s << u"x"_s << u"a@b.co"_s << u"555"_s << 1
                                                    << u"Please enter a valid phone number."_s;
        QTest::newRow("price not a number") << u"Wheel"_s << u"Good"_s << u"TX"_s << u"1.2.3"_s << u"a@b.co"_s << u"5550100000"_s << 1
                                            << u"Price must be a valid number."_s;
        // A trailing point is accepted, matching what filterPrice lets through for "12.".
        QTest::newRow("price with point at end") << u"Wheel"_s << u"Good"_s << u"TX"_s << u"12."_s << u"a@b.co"_s << u"5550100000"_s << 1 << QString();
        QTest::newRow("completeness first") << QString() << u"Good"_s << u"TX"_s << u"x"_s << u"bad"_s << u"1"_s << 1 << complete;
    }
    void listingChecks()
    {
        ListingInput input;
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(QString, location);
        QFETCH(QString, price);
        QFETCH(QString, email);
        QFETCH(QString, phone);
        QFETCH(int, images);
        QFETCH(QString, message);
        input.title = title;
        input.description = description;
        input.location = location;
        input.price = price;
        input.email = email;
        input.phone = phone;
        input.category = u"Wheel Base"_s;
        input.imageCount = images;
        QCOMPARE(listingCheckMessage(input), message);
    }

    // paintCheckMessage needs at least two images, a non-empty link and a title of at most 35
    // visible characters; a non-blank link must be http or https with a host.
    void paintChecks_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("images");
        QTest::addColumn<QString>("message");
        const QString fill = u"Please fill out all fields and upload at least 2 images."_s;
        const QString badLink = u"The Trading Paints link must be a web address starting with http:// or https://."_s;
        QTest::newRow("one image refused") << u"Livery"_s << u"https://tp.example/x"_s << 1 << fill;
        QTest::newRow("two images accepted") << u"Livery"_s << u"https://tp.example/x"_s << 2 << QString();
        QTest::newRow("empty link") << u"Livery"_s << QString() << 2 << fill;
        // A link of only blanks gets no message at all, neither completeness nor the address rule.
        QTest::newRow("blank link passes") << u"Livery"_s << u"   "_s << 2 << QString();
        QTest::newRow("long title") << QString(36, u'x') << u"http://tp.example"_s << 2 << u"Title cannot exceed 35 characters."_s;
        QTest::newRow("35 emoji title") << u"🎨"_s.repeated(35) << u"http://tp.example"_s << 2 << QString();
        QTest::newRow("36 emoji title") << u"🎨"_s.repeated(36) << u"http://tp.example"_s << 2 << u"Title cannot exceed 35 characters."_s;
        // A family emoji counts as one character, so 35 of them stay within the limit.
        QTest::newRow("35 families title") << u"👨‍👩‍👧"_s.repeated(35) << u"http://tp.example"_s << 2 << QString();
        QTest::newRow("javascript link") << u"Livery"_s << u"javascript:alert(1)"_s << 2 << badLink;
        QTest::newRow("file link") << u"Livery"_s << u"file:///etc/passwd"_s << 2 << badLink;
        // A scheme without a host is refused.
        QTest::newRow("no host") << u"Livery"_s << u"https://"_s << 2 << badLink;
        QTest::newRow("plain words") << u"Livery"_s << u"my paint"_s << 2 << badLink;
    }
    void paintChecks()
    {
        PaintInput input;
        QFETCH(QString, title);
        QFETCH(QString, link);
        QFETCH(int, images);
        QFETCH(QString, message);
        input.title = title;
        input.link = link;
        // A fixed valid category, so only the title, link and image count vary between rows.
        input.category = u"Racing Helmets"_s;
        input.imageCount = images;
        QCOMPARE(paintCheckMessage(input), message);
    }

    void likes()
    {
        // likesOf turns a stored value into user ids: no value gives an empty list.
        QCOMPARE(likesOf(QVariant()), QStringList());
        // Only the string entries of a list are kept, in order; the number 5 is dropped.
        QCOMPARE(likesOf(QVariantList{u"a"_s, 5, u"b"_s}), (QStringList{u"a"_s, u"b"_s}));
        // A bare string is not a list and gives nothing.
        QCOMPARE(likesOf(u"a"_s), QStringList());
    }

    void storagePaths()
    {
        // The upload path is folder, owner id, then timestamp and index joined by an underscore,
        // ending in ".jpg".
        QCOMPARE(uploadImagePath(u"marketplace"_s, u"u1"_s, 1767225600123, 1), u"marketplace/u1/1767225600123_1.jpg"_s);
        QCOMPARE(imageStoragePath(u"marketplace"_s, u"u1"_s, u"file:///data/storage/marketplace/u1/17_0.jpg"_s),
                 std::optional<QString>(u"marketplace/u1/17_0.jpg"_s));
        // Whatever the stored address says, only the owner's folder is named.
        QCOMPARE(imageStoragePath(u"marketplace"_s, u"u1"_s, u"file:///data/storage/avatars/u2/17_0.jpg"_s),
                 std::optional<QString>(u"marketplace/u1/17_0.jpg"_s));
        // File names not of the timestamp_index.jpg shape, such as "u2.jpg" or a name with a
        // second extension, give nullopt.
        QCOMPARE(imageStoragePath(u"marketplace"_s, u"u1"_s, u"file:///data/storage/avatars/u2.jpg"_s), std::nullopt);
        QCOMPARE(imageStoragePath(u"marketplace"_s, u"u1"_s, u"file:///x/1_0.jpg.exe"_s), std::nullopt);
        // The encoded slashes decode into path separators, and only the last segment, "1_0.jpg",
        // is kept, so the result stays inside u1's folder.
        QCOMPARE(imageStoragePath(u"marketplace"_s, u"u1"_s, u"file:///x/..%2F..%2Fu2%2F1_0.jpg"_s),
                 std::optional<QString>(u"marketplace/u1/1_0.jpg"_s));
        // An empty owner id gives nullopt.
        QCOMPARE(imageStoragePath(u"marketplace"_s, QString(), u"file:///x/1_0.jpg"_s), std::nullopt);
    }

    void openableLinks()
    {
        // Only http and https links open; the scheme is matched case-insensitively.
        QVERIFY(isOpenableLink(u"https://www.example.com/paint/1"_s));
        QVERIFY(isOpenableLink(u"HTTP://example.com"_s));
        QVERIFY(!isOpenableLink(u"javascript:alert(1)"_s));
        QVERIFY(!isOpenableLink(u"file:///etc/passwd"_s));
        QVERIFY(!isOpenableLink(QString()));
        // An address without a scheme is refused.
        QVERIFY(!isOpenableLink(u"example.com"_s));
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication instead of a GUI application, so these tests need
// no display.
QTEST_GUILESS_MAIN(TestCommunityLogic)
#include "tst_community_logic.moc"
