// The community pages over the real local cloud back end: submitting a listing or a paint post
// (picked pictures re-encoded and uploaded), the live feeds, likes, comments, sharing, contacting
// the seller and the owner's deletion.

#include "app/account/community/comments_dialog_state.h"
#include "app/account/community/community_feed_model.h"
#include "app/account/community/community_page_state.h"
#include "app/account/community/engagement_row_state.h"
#include "app/account/community/listing_form_state.h"
#include "tests/community/community_fixture.h"
#include "tests/support/console_capture.h"

#include "platform/core/async.h"
#include "platform/files/file_selection.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

using namespace gridhawk;
using namespace gridhawk::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// Values carry stray spaces, a third price decimal and a formatted phone, so the tests can check
// what the form trims, cuts and strips before storing.
void fillListing(ListingFormState& form, const QString& title = u"  Direct Wheel Base "_s)
{
    form.setTitle(title);
    form.setDescription(u" Barely used. "_s);
    form.setLocation(u"TX 75001 USA "_s);
    form.setPrice(u"450.999"_s);
    form.setEmail(u" seller@grid.racing "_s);
    form.setPhone(u"(555) 010-0000"_s);
    form.setCategory(u"Pedals"_s);
}

// The comments subcollection under an item, e.g. "marketplace/<docId>/comments".
QString commentPath(const QString& collection, const QString& docId)
{
    return collection + u'/' + docId + u"/comments"_s;
}

}  // namespace

// init and cleanup give each test slot a fresh fixture, so no registry entry, clock time or stored
// data carries over from one test to the next.
class TestCommunityCloud : public QObject {
    Q_OBJECT
private:
    // Held by pointer so it can be rebuilt in init and destroyed in cleanup, where its destructor
    // unregisters the fakes.
    std::unique_ptr<CommunityFixture> fx;

    // Picks `paths` into the form through the file picker, waiting for the re-encoding.
    void pick(CommunityFormState& form, const QStringList& paths)
    {
        // The fake is loaded with the paths before pickImagesTask runs, so the task receives them
        // as the user's choice.
        fx->files.pick(paths);
        awaitTask(form.pickImagesTask());
    }
    QString addListing(const QVariantMap& data)
    {
        // Written straight to the back end, bypassing the forms, by whoever is signed in at the
        // time; it returns the new document's id.
        return awaitTask(fx->cloud.documents().add(u"marketplace"_s, data));
    }

private Q_SLOTS:
    void init() { fx = std::make_unique<CommunityFixture>(); }
    void cleanup() { fx.reset(); }

    void listingSubmissionUploadsThenWritesOnce()
    {
        const cloud::CloudUser alice = fx->cloud.signUp(u"alice@example.com"_s);
        ListingFormState form;
        QSignalSpy notices(&form, &CommunityFormState::notify);
        QSignalSpy submitted(&form, &CommunityFormState::submitted);
        QSignalSpy submitting(&form, &CommunityFormState::isSubmittingChanged);
        fillListing(form);
        QCOMPARE(form.price(), u"450.99"_s);   // the third decimal never arrives
        QCOMPARE(form.phone(), u"5550100000"_s);
        pick(form, fx->makePictures(2));
        QCOMPARE(form.imageCount(), 2);
        // The form asked the picker for a multiple selection.
        QCOMPARE(fx->files.requests.last().multiple, true);

        // Taken before submitting; the manual clock does not move during the submission, so the
        // file names and expireAt are derived from this value.
        const qint64 ms = fx->clock.nowMs();
        QVERIFY(awaitTask(form.submitTask()));
        QCOMPARE(texts(notices), QStringList{u"Listing submitted successfully."_s});
        QCOMPARE(submitted.size(), 1);
        QCOMPARE(submitting.size(), 2);  // on, then off
        QVERIFY(!form.isSubmitting());

        const auto listings = fx->all(u"marketplace"_s);
        QCOMPARE(listings.size(), 1);
        const QVariantMap doc = listings.first().data;
        QCOMPARE(listings.first().id, submitted.first().at(0).toString());
        QCOMPARE(doc.value(u"userId"_s).toString(), alice.uid);
        QCOMPARE(doc.value(u"title"_s).toString(), u"Direct Wheel Base"_s);
        QCOMPARE(doc.value(u"description"_s).toString(), u"Barely used."_s);
        QCOMPARE(doc.value(u"location"_s).toString(), u"TX 75001 USA"_s);
        // The price is stored as text, not as a number.
        QCOMPARE(doc.value(u"price"_s).metaType().id(), QMetaType::QString);
        QCOMPARE(doc.value(u"price"_s).toString(), u"450.99"_s);
        QCOMPARE(doc.value(u"contactEmail"_s).toString(), u"seller@grid.racing"_s);
        QCOMPARE(doc.value(u"contactPhone"_s).toString(), u"5550100000"_s);
        QCOMPARE(doc.value(u"category"_s).toString(), u"Pedals"_s);
        // No likes field is written at creation; the engagement row counts an absent field as
        // zero.
        QVERIFY(!doc.contains(u"likes"_s));
        QCOMPARE(doc.value(u"timestamp"_s).toDateTime(), fx->clock.now());
        // Thirty days is 30 * 24 * 3600 * 1000 = 2,592,000,000 ms added to the captured ms.
        QCOMPARE(doc.value(u"expireAt"_s).toDateTime().toMSecsSinceEpoch(), ms + 30LL * 24 * 3600 * 1000);

        // One shared millisecond value, indices 0 and 1, in pick order, stored as JPEG.
        const QStringList urls = doc.value(u"imageUrls"_s).toStringList();
        QCOMPARE(urls.size(), 2);
        QVERIFY2(QUrl(urls.at(0)).path().endsWith(u"/marketplace/%1/%2_0.jpg"_s.arg(alice.uid).arg(ms)), qPrintable(urls.at(0)));
        QVERIFY2(QUrl(urls.at(1)).path().endsWith(u"/marketplace/%1/%2_1.jpg"_s.arg(alice.uid).arg(ms)), qPrintable(urls.at(1)));
        // Sorted by name, so index 0 comes before index 1, and only these two files exist in the
        // user's folder.
        QCOMPARE(fx->storedFiles(u"marketplace/"_s + alice.uid), (QStringList{u"%1_0.jpg"_s.arg(ms), u"%1_1.jpg"_s.arg(ms)}));
        QImageReader reader(QUrl(urls.at(1)).toLocalFile());
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage second = reader.read();
        QCOMPARE(second.size(), QSize(64, 48));
        // makePictures gave picture 1 hue 50; the tolerance of 3 absorbs the JPEG loss.
        QVERIFY(qAbs(QColor(second.pixel(30, 20)).hue() - 50) <= 3);  // the second picture, not the first
    }

    void blankTitleIsStoredEmpty()
    {
        fx->cloud.signUp(u"alice@example.com"_s);
        ListingFormState form;
        fillListing(form, u"    "_s);
        pick(form, fx->makePictures(1));
        QVERIFY(awaitTask(form.submitTask()));
        // A title that is only spaces trims to empty, and the submission still succeeds.
        QCOMPARE(fx->all(u"marketplace"_s).first().data.value(u"title"_s).toString(), QString());
    }

    // A title is kept to 35 characters as users count them, and what is stored is what was kept:
    // never half an emoji.
    void titleIsStoredWholeAtItsLimit_data()
    {
        // Rows check the 35-character cut: 33 'a's plus the conjunct and the emoji make 35
        // characters as users count them, though they are more UTF-16 units. One character more is
        // dropped whole, and a trailing conjunct is never split from its sign.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        const QString a33(33, u'a');
        QTest::newRow("conjunct and emoji at 35") << a33 + u"क्😀"_s << a33 + u"क्😀"_s;
        QTest::newRow("emoji one over") << a33 + u"क्😀😀"_s << a33 + u"क्😀"_s;
        QTest::newRow("conjunct one over") << a33 + u"क्😀क्"_s << a33 + u"क्😀"_s;
    }
    void titleIsStoredWholeAtItsLimit()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        fx->cloud.signUp(u"alice@example.com"_s);
        ListingFormState form;
        fillListing(form, typed);
        // The cut already happens as the text is set, before any submission.
        QCOMPARE(form.title(), stored);
        pick(form, fx->makePictures(1));
        QVERIFY(awaitTask(form.submitTask()));
        QCOMPARE(fx->all(u"marketplace"_s).first().data.value(u"title"_s).toString(), stored);
    }

    // Every input stops where the back end's limit is, so that what a form submits is taken whole:
    // typed past the limit, the field keeps its first characters, and the submission stores them.
    void everyInputStopsAtTheBackEndsLimit_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // Typed with one 'b' more, it is 101 characters; the flag counts as one character, not as
        // its two regional indicators.
        const QString flagged = QString(98, u'a') + u"क्🇩🇪"_s;  // 100 characters
        QTest::newRow("listing location") << "location" << flagged + u"b"_s << flagged;
        // 25 digits typed, the first 20 kept.
        QTest::newRow("listing price") << "price" << QString(25, u'1') << QString(20, u'1');
        const QString mailbox = QString(246, u'a') + u"@grid.io"_s;  // 254 characters
        QTest::newRow("listing e-mail address") << "contactEmail" << mailbox + u"s"_s << mailbox;
        QTest::newRow("listing phone") << "contactPhone" << QString(25, u'5') << QString(20, u'5');
        // A 30-character prefix, 469 'p's and one flag make 500.
        const QString link = u"https://www.tradingpaints.com/"_s + QString(469, u'p') + u"🇩🇪"_s;  // 500 characters
        QTest::newRow("paint link") << "link" << link + u"q"_s << link;
    }
    void everyInputStopsAtTheBackEndsLimit()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        fx->cloud.signUp(u"alice@example.com"_s);
        // Only the paint form has a link, and it needs two pictures to submit.
        if (field == u"link"_s) {
            PaintFormState form;
            form.setTitle(u"Blue helmet"_s);
            form.setLink(typed);
            pick(form, fx->makePictures(2));
            QVERIFY(awaitTask(form.submitTask()));
            QCOMPARE(fx->all(u"paint_submissions"_s).first().data.value(field).toString(), stored);
            return;
        }
        ListingFormState form;
        fillListing(form);
        // Maps each data row's field name to the setter that fills it.
        const QHash<QString, void (ListingFormState::*)(const QString&)> setters{
            {u"location"_s, &ListingFormState::setLocation}, {u"price"_s, &ListingFormState::setPrice},
            {u"contactEmail"_s, &ListingFormState::setEmail}, {u"contactPhone"_s, &ListingFormState::setPhone}};
        (form.*setters.value(field))(typed);
        pick(form, fx->makePictures(1));
        QVERIFY(awaitTask(form.submitTask()));
        QCOMPARE(fx->all(u"marketplace"_s).first().data.value(field).toString(), stored);
    }

    void failedCheckWritesNothing()
    {
        fx->cloud.signUp(u"alice@example.com"_s);
        ListingFormState form;
        QSignalSpy notices(&form, &CommunityFormState::notify);
        fillListing(form);
        form.setPhone(u"5550100"_s);
        pick(form, fx->makePictures(1));
        // A failed check resolves the task to false instead of throwing.
        QVERIFY(!awaitTask(form.submitTask()));
        QCOMPARE(texts(notices), QStringList{u"Please enter a valid phone number."_s});
        // The form keeps its pictures and the raw phone afterwards, so the user can correct it
        // without picking again.
        QCOMPARE(fx->all(u"marketplace"_s).size(), 0);
        QCOMPARE(form.imageCount(), 1);
        QCOMPARE(form.phone(), u"5550100"_s);
    }

    void pickingKeepsOrReplacesTheSelection()
    {
        ListingFormState form;
        QSignalSpy notices(&form, &CommunityFormState::notify);
        pick(form, fx->makePictures(2, u"first"_s));
        const QList<QUrl> firstPick = form.imageSources();
        QCOMPARE(firstPick.size(), 2);

        // Seven is over the limit of six: the whole pick is refused and the earlier selection
        // stays.
        pick(form, fx->makePictures(7, u"many"_s));
        QCOMPARE(texts(notices), QStringList{u"You can upload up to 6 images."_s});
        QCOMPARE(form.imageSources(), firstPick);

        fx->files.cancel();  // a cancelled pick keeps the selection
        awaitTask(form.pickImagesTask());
        QCOMPARE(form.imageSources(), firstPick);

        // Has the suffix of a picture but holds text.
        QFile notAnImage(QDir(fx->pictures.path()).filePath(u"notes.png"_s));
        QVERIFY(notAnImage.open(QIODevice::WriteOnly));
        notAnImage.write("plain text");
        notAnImage.close();
        // One bad file refuses the whole pick, the valid picture with it.
        pick(form, {fx->makePictures(1, u"ok"_s).first(), notAnImage.fileName()});
        QCOMPARE(notices.size(), 2);
        QCOMPARE(texts(notices).last(), u"❌ \"notes.png\" is not a picture (JPEG, PNG, GIF, BMP or WebP)."_s);
        QCOMPARE(form.imageSources(), firstPick);

        // Exactly six fit, and a successful pick replaces the selection rather than adding to it.
        pick(form, fx->makePictures(6, u"six"_s));
        QCOMPARE(form.imageCount(), 6);
        form.removeImage(0);
        QCOMPARE(form.imageCount(), 5);
    }

    void failedUploadRemovesWhatItUploaded()
    {
        const cloud::CloudUser alice = fx->cloud.signUp(u"alice@example.com"_s);
        ListingFormState form;
        QSignalSpy notices(&form, &CommunityFormState::notify);
        ConsoleCapture console;
        fillListing(form);
        // selectedImages gives local paths, so the test can delete one before it is uploaded.
        pick(form, fx->makePictures(3));
        // The third picture is gone by the time it is uploaded.
        QVERIFY(QFile::remove(form.selectedImages().at(2)));
        // By now the first two pictures are uploaded; the test expects them removed again and no
        // document written.
        QVERIFY(!awaitTask(form.submitTask()));
        QCOMPARE(notices.size(), 1);
        QVERIFY2(texts(notices).first().startsWith(u"Error submitting listing."_s), qPrintable(texts(notices).first()));
        QVERIFY(console.contains(u"❌ Error uploading listing: "_s));
        QCOMPARE(fx->storedFiles(u"marketplace/"_s + alice.uid), QStringList());
        QCOMPARE(fx->all(u"marketplace"_s).size(), 0);
        QVERIFY(!form.isSubmitting());
        QCOMPARE(form.imageCount(), 3);
        // The form keeps the user's raw input; trimming only applies to what is stored.
        QCOMPARE(form.title(), u"  Direct Wheel Base "_s);
    }

    void refusedListingWriteIsReportedAndItsFilesGo()
    {
        const cloud::CloudUser alice = fx->cloud.signUp(u"alice@example.com"_s);
        // The device's clock runs a day ahead of the server's: its expireAt lies beyond 30 days
        // and a minute, which the back end refuses.
        ManualClock deviceClock(fx->clock.now().addDays(1));
        // Only the app's clock moves ahead; the back end keeps the fixture's clock, so the two
        // disagree.
        setAppClock(&deviceClock);
        ListingFormState form;
        QSignalSpy notices(&form, &CommunityFormState::notify);
        fillListing(form);
        pick(form, fx->makePictures(2));
        QVERIFY(!awaitTask(form.submitTask()));
        // Restored before leaving, so the app never points at the local deviceClock once this test
        // ends.
        setAppClock(&fx->clock);
        QCOMPARE(notices.size(), 1);
        QVERIFY2(texts(notices).first().startsWith(u"Error submitting listing. permission-denied"_s), qPrintable(texts(notices).first()));
        QCOMPARE(fx->all(u"marketplace"_s).size(), 0);
        // The back end refused the document after the pictures were uploaded, and they are gone
        // again.
        QCOMPARE(fx->storedFiles(u"marketplace/"_s + alice.uid), QStringList());
    }

    void signedOutSubmissionIsReported()
    {
        ListingFormState form;
        QSignalSpy notices(&form, &CommunityFormState::notify);
        fillListing(form);
        pick(form, fx->makePictures(1));
        QVERIFY(!awaitTask(form.submitTask()));
        QVERIFY(texts(notices).first().startsWith(u"Error submitting listing."_s));
    }

    void feedFiltersLiveResults()
    {
        const cloud::CloudUser bob = fx->userWithProfile(u"bob@example.com"_s, u"Bob"_s, u"Builder"_s);
        // It has the Pedals category and no expireAt, so the expiry filter keeps it.
        const QString bobOld = addListing({{u"userId"_s, bob.uid}, {u"title"_s, u"Old pedals"_s}, {u"category"_s, u"Pedals"_s},
                                           {u"timestamp"_s, cloud::FieldValue::serverTimestamp()}});
        // Each listing gets a later server timestamp, so newest-first order is clear.
        fx->clock.advance(1000);
        addListing({{u"userId"_s, bob.uid}, {u"title"_s, u"Expired rig"_s}, {u"timestamp"_s, cloud::FieldValue::serverTimestamp()},
                    {u"expireAt"_s, fx->clock.now().addSecs(60)}});
        fx->clock.advance(1000);
        const cloud::CloudUser alice = fx->cloud.signUp(u"alice@example.com"_s);  // no profile document
        const QString aliceNew = addListing({{u"userId"_s, alice.uid}, {u"title"_s, u"Wheel"_s}, {u"isFeatured"_s, true},
                                             {u"timestamp"_s, cloud::FieldValue::serverTimestamp()},
                                             {u"expireAt"_s, fx->clock.now().addDays(30)}});
        fx->clock.advance(2 * 60 * 1000);  // the rig's listing has expired

        CommunityFeedModel all, mine, featured;
        // The three models read the same collection and differ only in their filters.
        for (CommunityFeedModel* m : {&all, &mine, &featured}) {
            m->setProperty("collection", u"marketplace"_s);
            m->setProperty("expires", true);
        }
        mine.setProperty("mine", true);
        featured.setProperty("featuredOnly", true);
        for (CommunityFeedModel* m : {&all, &mine, &featured})
            m->start();
        // Still loading right after start: the first snapshot has not arrived yet.
        QVERIFY(all.loading());
        QTRY_COMPARE(all.rowCount(), 2);
        QCOMPARE(all.cardAt(0).value(u"docId"_s).toString(), aliceNew);  // newest first
        QCOMPARE(all.cardAt(1).value(u"docId"_s).toString(), bobOld);
        QCOMPARE(all.cardAt(1).value(u"authorName"_s).toString(), u"Bob Builder"_s);
        // The signed-in user has no profile: empty name and the default avatar.
        QCOMPARE(all.cardAt(0).value(u"authorName"_s).toString(), QString());
        QCOMPARE(all.cardAt(0).value(u"avatar"_s).toString(), u"file:///default-avatar.png"_s);
        QCOMPARE(all.cardAt(0).value(u"isMine"_s).toBool(), true);
        QCOMPARE(all.cardAt(1).value(u"isMine"_s).toBool(), false);
        QTRY_COMPARE(mine.rowCount(), 1);
        QCOMPARE(mine.cardAt(0).value(u"docId"_s).toString(), aliceNew);
        QTRY_COMPARE(featured.rowCount(), 1);

        all.setCategory(u"Pedals"_s);
        // Category and search filter the loaded rows at once, so plain comparisons suffice here.
        QCOMPARE(all.rowCount(), 1);
        all.setSearchQuery(u"WHEEL"_s);
        // The search "WHEEL" matches regardless of case, and it combines with the category: the
        // only Pedals listing is not a wheel.
        QCOMPARE(all.rowCount(), 0);
        QCOMPARE(all.passingCount(), 0);
        all.setCategory(u"All"_s);
        // The search stays active, so only "Wheel" is left.
        QCOMPARE(all.rowCount(), 1);

        // Live: a new listing shows without asking again.
        addListing({{u"userId"_s, alice.uid}, {u"title"_s, u"Wheel rim"_s}, {u"timestamp"_s, cloud::FieldValue::serverTimestamp()}});
        QTRY_COMPARE(all.rowCount(), 2);
    }

    void signedOutFeeds()
    {
        CommunityFeedModel market, paint;
        market.setProperty("collection", u"marketplace"_s);
        paint.setProperty("collection", u"paint_submissions"_s);
        paint.setProperty("subscribeSignedOut", false);
        market.start();
        paint.start();
        // Signed out, the marketplace feed still subscribes.
        QVERIFY(!market.signedIn());
        QVERIFY(market.subscribed());
        QVERIFY(!paint.subscribed());  // subscribes to nothing
        QVERIFY(!paint.loading());     // the text shows at once
        QCOMPARE(paint.rowCount(), 0);
    }

    void likes()
    {
        const cloud::CloudUser bob = fx->cloud.signUp(u"bob@example.com"_s);
        const QString id = addListing({{u"userId"_s, bob.uid}, {u"title"_s, u"Seat"_s}, {u"timestamp"_s, cloud::FieldValue::serverTimestamp()}});
        const cloud::CloudUser alice = fx->cloud.signUp(u"alice@example.com"_s);
        EngagementRowState row;
        row.setProperty("collection", u"marketplace"_s);
        row.setProperty("docId", id);
        QSignalSpy notices(&row, &EngagementRowState::notify);
        row.start();
        QTRY_VERIFY(row.hasData());
        QCOMPARE(row.likeCount(), 0);  // absent likes
        QVERIFY(!row.liked());

        row.toggleLike();
        QTRY_COMPARE(row.likeCount(), 1);
        QVERIFY(row.liked());
        // A second device of the same user likes too: one copy stays.
        awaitTask(fx->cloud.documents().update(u"marketplace/"_s + id, {{u"likes"_s, cloud::FieldValue::arrayUnion({alice.uid})}}));
        QCOMPARE(fx->all(u"marketplace"_s).first().data.value(u"likes"_s).toList(), QVariantList{alice.uid});
        // One toggle removes that single copy, and the count drops to zero.
        row.toggleLike();
        QTRY_COMPARE(row.likeCount(), 0);
        QVERIFY(!row.liked());
        QCOMPARE(fx->all(u"marketplace"_s).first().data.value(u"likes"_s).toList(), QVariantList());
        QCOMPARE(notices.size(), 0);
    }

    void failedLikeIsReported()
    {
        const cloud::CloudUser bob = fx->cloud.signUp(u"bob@example.com"_s);
        // No timestamp field; the row only needs the document to exist.
        const QString id = addListing({{u"userId"_s, bob.uid}, {u"title"_s, u"Seat"_s}});
        fx->cloud.signUp(u"alice@example.com"_s);
        EngagementRowState row;
        row.setProperty("collection", u"marketplace"_s);
        row.setProperty("docId", id);
        QSignalSpy notices(&row, &EngagementRowState::notify);
        row.start();
        QTRY_VERIFY(row.hasData());
        // The listing goes while the card still shows it: the like cannot be written.
        fx->cloud.signInAs(u"bob@example.com"_s);
        awaitTask(fx->cloud.documents().remove(u"marketplace/"_s + id));
        fx->cloud.signInAs(u"alice@example.com"_s);
        row.toggleLike();
        QTRY_COMPARE(notices.size(), 1);
        QVERIFY2(texts(notices).first().startsWith(u"❌ Could not update the like: "_s), qPrintable(texts(notices).first()));
        // The row's live listener sees the document go and drops its data.
        QTRY_VERIFY(!row.hasData());
    }

    void commentCountFollowsTheItem()
    {
        const cloud::CloudUser alice = fx->cloud.signUp(u"alice@example.com"_s);
        const QString id = addListing({{u"userId"_s, alice.uid}, {u"title"_s, u"Seat"_s}});
        awaitTask(fx->cloud.documents().add(commentPath(u"marketplace"_s, id),
                                            {{u"text"_s, u"hi"_s}, {u"userId"_s, alice.uid}, {u"timestamp"_s, cloud::FieldValue::serverTimestamp()}}));
        EngagementRowState row;
        row.setProperty("collection", u"marketplace"_s);
        row.setProperty("docId", id);
        row.start();
        // The count comes from the item's comments subcollection, waited for until the listener
        // reports it.
        QTRY_COMPARE(row.commentCount(), 1);
    }

    void comments()
    {
        const cloud::CloudUser bob = fx->cloud.signUp(u"bob@example.com"_s);  // no profile: "Unknown"
        const QString id = addListing({{u"userId"_s, bob.uid}, {u"title"_s, u"Seat"_s}});
        awaitTask(fx->cloud.documents().add(commentPath(u"marketplace"_s, id),
                                            {{u"text"_s, u"Still for sale?"_s}, {u"userId"_s, bob.uid}, {u"timestamp"_s, cloud::FieldValue::serverTimestamp()}}));
        // The reply written later sorts above this comment, newest first.
        fx->clock.advance(60 * 1000);
        const cloud::CloudUser alice = fx->userWithProfile(u"alice@example.com"_s, u"Ada"_s, u"Racer"_s);

        CommentsDialogState dialog;
        dialog.setProperty("collection", u"marketplace"_s);
        dialog.setProperty("docId", id);
        QSignalSpy sent(&dialog, &CommentsDialogState::sent);
        dialog.open();
        // Loading until the first snapshot arrives.
        QVERIFY(dialog.loading());
        QTRY_COMPARE(dialog.comments().size(), 1);
        QVariantMap row = dialog.comments().first().toMap();
        QCOMPARE(row.value(u"name"_s).toString(), u"Unknown"_s);
        QCOMPARE(row.value(u"avatar"_s).toString(), u"file:///default-avatar.png"_s);
        QCOMPARE(row.value(u"mine"_s).toBool(), false);  // no delete icon on others' comments

        // Trims to empty, so nothing is sent.
        dialog.send(u"   "_s);  // blank: nothing is sent
        QCOMPARE(sent.size(), 0);
        QCOMPARE(fx->all(commentPath(u"marketplace"_s, id)).size(), 1);

        // The surrounding spaces are trimmed before storing, as the checks below show.
        dialog.send(u"  Yes, it is.  "_s);
        QTRY_COMPARE(sent.size(), 1);
        QTRY_COMPARE(dialog.comments().size(), 2);
        row = dialog.comments().first().toMap();  // newest first
        QCOMPARE(row.value(u"text"_s).toString(), u"Yes, it is."_s);
        QCOMPARE(row.value(u"name"_s).toString(), u"Ada Racer"_s);
        QCOMPARE(row.value(u"mine"_s).toBool(), true);
        QCOMPARE(row.value(u"timeText"_s).toString(), community::formatCommunityDate(fx->clock.now()));
        const auto stored = fx->all(commentPath(u"marketplace"_s, id));
        // The stored order is not guaranteed by all(), so the test looks for the match rather than
        // indexing.
        bool found = false;
        for (const auto& comment : stored)
            found = found || (comment.data.value(u"userId"_s) == alice.uid && comment.data.value(u"text"_s) == u"Yes, it is."_s);
        QVERIFY(found);

        // A comment takes 500 characters as users count them; a longer one is cut there.
        const QString longest = QString(498, u'c') + u"क्🇩🇪"_s;
        fx->clock.advance(60 * 1000);
        dialog.send(longest + u"d"_s);
        QTRY_COMPARE(sent.size(), 2);
        QTRY_COMPARE(dialog.comments().size(), 3);
        QCOMPARE(dialog.comments().first().toMap().value(u"text"_s).toString(), longest);
        // Removes the newest one, the long comment just sent.
        dialog.removeComment(dialog.comments().first().toMap().value(u"id"_s).toString());
        QTRY_COMPARE(dialog.comments().size(), 2);

        // row still holds the earlier reply, so this removes the user's second comment, leaving
        // only the other user's.
        dialog.removeComment(row.value(u"id"_s).toString());
        QTRY_COMPARE(dialog.comments().size(), 1);
        QCOMPARE(fx->all(commentPath(u"marketplace"_s, id)).size(), 1);

        // Someone else's comment cannot be deleted: the back end refuses and the dialog says so.
        QSignalSpy notices(&dialog, &CommentsDialogState::notify);
        // The one left belongs to the other user.
        dialog.removeComment(dialog.comments().first().toMap().value(u"id"_s).toString());
        QTRY_COMPARE(notices.size(), 1);
        QVERIFY2(texts(notices).first().contains(u"permission-denied"_s), qPrintable(texts(notices).first()));
        QCOMPARE(fx->all(commentPath(u"marketplace"_s, id)).size(), 1);
    }

    void failingCommentListShowsAnError()
    {
        fx->cloud.signUp(u"alice@example.com"_s);
        CommentsDialogState dialog;
        dialog.setProperty("collection", u"marketplace"_s);
        // Makes the path "marketplace/a/b/comments", which the test expects the back end to reject
        // when the dialog listens to it.
        dialog.setProperty("docId", u"a/b"_s);  // no such collection path
        dialog.open();
        QTRY_VERIFY(!dialog.errorText().isEmpty());
        // Loading ends once the error arrives.
        QVERIFY(!dialog.loading());
        QVERIFY(dialog.errorText().startsWith(u"❌ Could not load the comments: "_s));
    }

    void shareHandsTheTextOver()
    {
        EngagementRowState row;
        row.setProperty("shareText", u"Check out this listing on Gridhawk!"_s);
        QSignalSpy notices(&row, &EngagementRowState::notify);
        // Handed to the share fake at once, with no wait for a result.
        row.share();
        QCOMPARE(fx->share.shared, QStringList{u"Check out this listing on Gridhawk!"_s});
        QCOMPARE(texts(notices), QStringList{u"Shared."_s});
    }

    void contactSeller()
    {
        SimMarketplacePageState page;
        QSignalSpy notices(&page, &CommunityPageState::notify);
        // The address produced by contactMailto is what the launcher must receive, compared in its
        // fully encoded form.
        const QString mailto = community::contactMailto(u"s@example.com"_s, u"Seat"_s);
        page.contactSeller(mailto);
        QCOMPARE(fx->launcher.opened.size(), 1);
        QCOMPARE(fx->launcher.opened.first().toString(QUrl::FullyEncoded), mailto);
        // The fake now reports failure, which the page turns into the notice below.
        fx->launcher.refuse = true;
        page.contactSeller(mailto);
        QCOMPARE(texts(notices), QStringList{u"Could not open email app."_s});
        // An empty address gets its own notice instead of the launch-failure one.
        page.contactSeller(QString());  // the stored address was not one
        QCOMPARE(fx->launcher.opened.size(), 2);
        QCOMPARE(texts(notices).last(), u"This listing has no valid contact e-mail address."_s);
    }

    void deleteRemovesCommentsAndFilesOwnerOnly()
    {
        const cloud::CloudUser alice = fx->cloud.signUp(u"alice@example.com"_s);
        ListingFormState form;
        fillListing(form);
        pick(form, fx->makePictures(2));
        QVERIFY(awaitTask(form.submitTask()));
        const QString id = fx->all(u"marketplace"_s).first().id;
        awaitTask(fx->cloud.documents().add(commentPath(u"marketplace"_s, id),
                                            {{u"text"_s, u"mine"_s}, {u"userId"_s, alice.uid}, {u"timestamp"_s, cloud::FieldValue::serverTimestamp()}}));
        // Signing up leaves the new user signed in, so the page's delete below is attempted by a
        // user who does not own the listing.
        const cloud::CloudUser bob = fx->cloud.signUp(u"bob@example.com"_s);
        awaitTask(fx->cloud.documents().add(commentPath(u"marketplace"_s, id),
                                            {{u"text"_s, u"bob's"_s}, {u"userId"_s, bob.uid}, {u"timestamp"_s, cloud::FieldValue::serverTimestamp()}}));

        SimMarketplacePageState page;
        QSignalSpy notices(&page, &CommunityPageState::notify);
        QVERIFY(!awaitTask(page.deleteItemTask(id)));
        QCOMPARE(notices.size(), 1);
        QVERIFY2(texts(notices).first().startsWith(u"❌ Could not delete the listing: permission-denied"_s), qPrintable(texts(notices).first()));
        QCOMPARE(fx->all(u"marketplace"_s).size(), 1);
        QCOMPARE(fx->all(commentPath(u"marketplace"_s, id)).size(), 2);
        // The refusal leaves the document, both comments and both pictures in place.
        QCOMPARE(fx->storedFiles(u"marketplace/"_s + alice.uid).size(), 2);
        // The back end refuses it too, whatever the app checks.
        QVERIFY_THROWS_EXCEPTION(cloud::CloudError, awaitTask(fx->cloud.documents().remove(u"marketplace/"_s + id)));

        fx->cloud.signInAs(u"alice@example.com"_s);
        // The owner's delete removes both comments, the other user's among them, and the pictures.
        QVERIFY(awaitTask(page.deleteItemTask(id)));
        QCOMPARE(fx->all(u"marketplace"_s).size(), 0);
        QCOMPARE(fx->all(commentPath(u"marketplace"_s, id)).size(), 0);
        QCOMPARE(fx->storedFiles(u"marketplace/"_s + alice.uid), QStringList());
        // Success adds no notice.
        QCOMPARE(notices.size(), 1);
    }

    void paintSubmission()
    {
        const cloud::CloudUser alice = fx->cloud.signUp(u"alice@example.com"_s);
        PaintFormState form;
        QSignalSpy notices(&form, &CommunityFormState::notify);
        // The paint form starts with this category.
        QCOMPARE(form.category(), u"Racing Helmets"_s);
        form.setTitle(u"Blue helmet"_s);
        form.setLink(u"   "_s);
        pick(form, fx->makePictures(1));
        QVERIFY(!awaitTask(form.submitTask()));
        // One picture is too few, whatever the link.
        QCOMPARE(texts(notices).last(), u"Please fill out all fields and upload at least 2 images."_s);

        // Replaces the single picture with two.
        pick(form, fx->makePictures(2));
        form.setLink(u"javascript:alert(1)"_s);
        QVERIFY(!awaitTask(form.submitTask()));
        // A script link is refused and nothing is written.
        QVERIFY(texts(notices).last().startsWith(u"The Trading Paints link must be a web address"_s));
        QCOMPARE(fx->all(u"paint_submissions"_s).size(), 0);

        // A blank link is accepted and stored empty.
        form.setLink(u"   "_s);
        const qint64 ms = fx->clock.nowMs();
        QVERIFY(awaitTask(form.submitTask()));
        QCOMPARE(texts(notices).last(), u"Post submitted successfully."_s);
        const QVariantMap doc = fx->all(u"paint_submissions"_s).first().data;
        QCOMPARE(doc.value(u"link"_s).toString(), QString());
        QCOMPARE(doc.value(u"title"_s).toString(), u"Blue helmet"_s);
        QCOMPARE(doc.value(u"description"_s).toString(), QString());
        QCOMPARE(doc.value(u"category"_s).toString(), u"Racing Helmets"_s);
        // Paint posts do not expire, unlike listings.
        QVERIFY(!doc.contains(u"expireAt"_s));
        QCOMPARE(fx->storedFiles(u"paint_submissions/"_s + alice.uid), (QStringList{u"%1_0.jpg"_s.arg(ms), u"%1_1.jpg"_s.arg(ms)}));

        // The owner's delete takes the post's comments and pictures with it.
        const QString id = fx->all(u"paint_submissions"_s).first().id;
        awaitTask(fx->cloud.documents().add(commentPath(u"paint_submissions"_s, id),
                                            {{u"text"_s, u"nice"_s}, {u"userId"_s, alice.uid}, {u"timestamp"_s, cloud::FieldValue::serverTimestamp()}}));
        PaintShopPageState page;
        // The owner is still signed in, so this delete succeeds.
        QVERIFY(awaitTask(page.deleteItemTask(id)));
        QCOMPARE(fx->all(u"paint_submissions"_s).size(), 0);
        QCOMPARE(fx->all(commentPath(u"paint_submissions"_s, id)).size(), 0);
        QCOMPARE(fx->storedFiles(u"paint_submissions/"_s + alice.uid), QStringList());
    }

    // A post needs two pictures: the program's own file dialog picks them in one go, typed into
    // its path field as a user does.
    void paintPostWithTwoPicturesThroughTheFileDialog()
    {
        // Widget dialogs instead of native ones, so the test can find the dialog's field and
        // buttons by object name.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        QQuickWindow window;
        window.resize(800, 600);
        window.show();
        QtFileSelectionService files(&window);
        // Replaces the fake picker for this test only.
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kFileSelection), &files);
        const cloud::CloudUser alice = fx->cloud.signUp(u"alice@example.com"_s);
        const QStringList pictures = fx->makePictures(2, u"livery"_s);

        PaintFormState form;
        QSignalSpy notices(&form, &CommunityFormState::notify);
        form.setTitle(u"Blue helmet"_s);
        form.setLink(u"https://paints.example/1"_s);
        bool picked = false;
        // Run detached so the test can keep driving the open dialog while the pick waits on it;
        // picked turns true when the pick has finished.
        auto pickTask = [](PaintFormState& form, bool& done) -> QCoro::Task<> {
            co_await form.pickImagesTask();
            done = true;
        };
        startDetached(pickTask(form, picked), u"pick"_s);
        // Waits until the service has opened its dialog.
        QTRY_VERIFY(files.openDialog());
        QFileDialog* dialog = files.openDialog();
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
        dialog->setDirectory(QFileInfo(pictures.first()).absolutePath());
        auto* field = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
        QVERIFY(field);
        // Quoted names separated by a space select several files at once in the dialog's name
        // field.
        field->setText(u"\"%1\" \"%2\""_s.arg(QFileInfo(pictures.at(0)).fileName(), QFileInfo(pictures.at(1)).fileName()));
        QPushButton* open = dialog->findChild<QDialogButtonBox*>(u"buttonBox"_s)->button(QDialogButtonBox::Open);
        // The Open button may enable only after the text change is processed.
        QTRY_VERIFY(open->isEnabled());
        open->click();
        QTRY_VERIFY(picked);
        QCOMPARE(form.imageCount(), 2);

        // On failure, the message shows every notice joined by '|'.
        QVERIFY2(awaitTask(form.submitTask()), qPrintable(texts(notices).join(u'|')));
        QCOMPARE(texts(notices).last(), u"Post submitted successfully."_s);
        const QList<cloud::DocumentSnapshot> posts = fx->all(u"paint_submissions"_s);
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().data.value(u"imageUrls"_s).toList().size(), 2);
        QCOMPARE(fx->storedFiles(u"paint_submissions/"_s + alice.uid).size(), 2);
        // Puts the fake back before the local service is destroyed, so the registry never points
        // at it afterwards.
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kFileSelection), &fx->files);
    }
};

// Creates the application object needed for the window, dialogs and event loop, then runs every
// slot in order.
QTEST_MAIN(TestCommunityCloud)
#include "tst_community_cloud.moc"
