// Renders the marketplace and the paint showcase with items, and their dialogs, into
// <build>/screenshots for a person to look at. The checks make sure each picture shows what it is
// named after.

#include "app/account/community/community_page_state.h"
#include "app/qml_registration.h"
#include "app/shell/app_theme.h"
#include "tests/community/community_fixture.h"
#include "tests/support/screen_checks.h"

#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

#include <memory>

using namespace gridhawk;
using namespace gridhawk::testing;
using namespace Qt::Literals::StringLiterals;

// Each test slot builds its own CommunityFixture and adds items. It then loads one page into the
// shared view, waits for the feed to fill, and saves and checks pictures of the page and its
// dialogs.
class TestCommunityScreenshots : public QObject {
    Q_OBJECT
private:
    // Output folder, set once in initTestCase.
    QString m_dir;
    // One view (and so one QML engine) for the whole test: the app's singletons live in one engine.
    std::unique_ptr<QQuickView> m_view;

    // There is no single signal for "everything drawn", so this pumps events 15 times with 20 ms
    // waits, about 300 ms in all, before grabbing the window.
    QImage render(QQuickView& view)
    {
        // Let pictures decode and the cards' reads answer on the event loop.
        for (int i = 0; i < 15; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(20);
        }
        return view.grabWindow();
    }
    // Both the grab and the write are checked, so an empty grab or an unwritable folder fails the
    // test.
    void save(const QImage& image, const QString& name)
    {
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QDir(m_dir).filePath(name)));
    }
    // Counts distinct colours on a 7-pixel grid: a 1280×1000 grab samples 183 × 143 = 26169
    // pixels. A blank or flat page gives few colours, which is why callers require more than 100.
    static int colours(const QImage& image)
    {
        QSet<QRgb> set;
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                set.insert(image.pixel(x, y));
        return static_cast<int>(set.size());
    }
    // Stamps the listing with the signed-in user (currentUser() is dereferenced, so someone must
    // be signed in) and a server timestamp. It stores the chosen number of pictures and waits for
    // the new document's id.
    QString addItem(CommunityFixture& fx, const QString& collection, QVariantMap data, int pictures)
    {
        data.insert(u"userId"_s, fx.cloud.auth().currentUser()->uid);
        data.insert(u"timestamp"_s, cloud::FieldValue::serverTimestamp());
        data.insert(u"imageUrls"_s, fx.storedPictures(pictures, collection, collection));
        // One minute between listings, so their times differ.
        fx.clock.advance(60 * 1000);
        return awaitTask(fx.cloud.documents().add(collection, data));
    }
    void load(QQuickView& view, const QString& page)
    {
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1280, 1000);
        view.setSource(QUrl(page));
        // On failure the message is the first QML error, or empty if the view reported none.
        QVERIFY2(view.status() == QQuickView::Ready, qPrintable(view.errors().isEmpty() ? QString() : view.errors().first().toString()));
        view.show();
        // Grabbing a window that is not yet exposed would give an empty picture.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
    // Calls the page's QML feed(tab) function and reads the count of that grid's model; returns -1
    // while the page gives no item back.
    int gridCount(QQuickView& view, int tab)
    {
        QVariant feed;
        QMetaObject::invokeMethod(view.rootObject(), "feed", Q_RETURN_ARG(QVariant, feed), Q_ARG(QVariant, tab));
        auto* item = feed.value<QQuickItem*>();
        return item ? item->property("model").value<QObject*>()->property("count").toInt() : -1;
    }

    // Opens the named combo box's list, keeps its picture and checks every entry can be read.
    void checkPopupList(QQuickView& view, const QString& name, const QString& picture)
    {
        // Searches the whole view for the item with this objectName; the name is also the failure
        // message.
        QQuickItem* box = testing::findItem(view.contentItem(), [&](QQuickItem* i) { return i->objectName() == name; });
        QVERIFY2(box, qPrintable(name));
        auto* popup = box->property("popup").value<QObject*>();
        QMetaObject::invokeMethod(popup, "open");
        QTRY_VERIFY(popup->property("opened").toBool());
        auto* list = popup->property("contentItem").value<QQuickItem*>();
        // More than one entry shows that the list has been filled before its picture is taken.
        QTRY_VERIFY(list->property("count").toInt() > 1);
        const QImage image = render(view);
        save(image, picture);
        // The check's result is kept and compared only after closing, so the popup is closed even
        // when the comparison fails and returns early.
        const QString unreadable = testing::unreadablePopupEntry(popup);
        QMetaObject::invokeMethod(popup, "close");
        QTRY_VERIFY(!popup->property("visible").toBool());
        QCOMPARE(unreadable, QString());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // GRIDHAWK_BINARY_DIR is a string macro joined at compile time with the folder name.
        m_dir = QStringLiteral(GRIDHAWK_BINARY_DIR "/screenshots");
        // mkpath also creates missing parents and succeeds when the folder already exists.
        QDir().mkpath(m_dir);
        registerAllQmlTypes();
        m_view = std::make_unique<QQuickView>();
        // The program's own style and fonts, so the pictures show what users see.
        applyAppTheme(*m_view->engine());
    }
    // Destroys the view, and with it its engine, before the application object goes.
    void cleanupTestCase() { m_view.reset(); }
    // Each test's page goes before its cloud fixture does.
    void cleanup() { m_view->setSource(QUrl()); }

    void marketplace()
    {
        CommunityFixture fx;
        // addItem stamps each listing with whoever is signed in at the time. Bob's uid is also put
        // in the seat's likes.
        const cloud::CloudUser bob = fx.userWithProfile(u"bob@example.com"_s, u"Bob"_s, u"Builder"_s);
        const QString seat = addItem(fx, u"marketplace"_s,
                                     {{u"title"_s, u"Racing seat, barely used"_s}, {u"price"_s, u"180"_s}, {u"location"_s, u"Austin, TX 73301, USA"_s},
                                      {u"contactEmail"_s, u"bob@example.com"_s}, {u"contactPhone"_s, u"5125550100"_s},
                                      {u"category"_s, u"Seat"_s}, {u"likes"_s, QVariantList{bob.uid}}}, 3);
        fx.userWithProfile(u"ada@example.com"_s, u"Ada"_s, u"Racer"_s);
        addItem(fx, u"marketplace"_s,
                {{u"title"_s, u"Direct drive wheel base"_s}, {u"price"_s, u"450.99"_s}, {u"location"_s, u"Leeds, UK"_s},
                 {u"contactEmail"_s, u"ada@grid.racing"_s}, {u"contactPhone"_s, u"447700900123"_s},
                 {u"category"_s, u"Wheel Base"_s}, {u"description"_s, u"12 Nm, quick release included."_s}}, 2);
        // One comment in the seat's comments subcollection ("marketplace/<id>/comments"); the
        // dialog below waits for exactly this one.
        awaitTask(fx.cloud.documents().add(u"marketplace/"_s + seat + u"/comments"_s,
                                           {{u"text"_s, u"Does it fit a GT rig?"_s}, {u"userId"_s, fx.cloud.auth().currentUser()->uid},
                                            {u"timestamp"_s, cloud::FieldValue::serverTimestamp()}}));

        QQuickView& view = *m_view;
        load(view, u"qrc:/qml/account/SimMarketplacePage.qml"_s);
        // Both listings must be on tab 0 before the page is photographed.
        QTRY_COMPARE(gridCount(view, 0), 2);
        QImage page = render(view);
        QVERIFY(colours(page) > 100);
        save(page, u"marketplace_all.png"_s);
        checkPopupList(view, u"categoryFilter"_s, u"marketplace_filter.png"_s);

        QObject* comments = view.rootObject()->property("commentsDialog").value<QObject*>();
        QVERIFY(comments);
        // openFor takes the collection name and the document id of the seat.
        QMetaObject::invokeMethod(comments, "openFor", Q_ARG(QVariant, u"marketplace"_s), Q_ARG(QVariant, seat));
        QTRY_COMPARE(comments->property("opened").toBool(), true);
        auto* state = comments->property("state").value<QObject*>();
        // The dialog's state must have read the single comment before the picture is taken.
        QTRY_COMPARE(state->property("comments").toList().size(), 1);
        save(render(view), u"marketplace_comments.png"_s);
        QMetaObject::invokeMethod(comments, "close");

        // Given to fx.files before pickImagesTask is awaited below, so that task has pictures to
        // answer with.
        fx.files.pick(fx.makePictures(2, u"form"_s));
        QObject* form = view.rootObject()->property("listingForm").value<QObject*>();
        auto* pageState = view.rootObject()->property("marketState").value<SimMarketplacePageState*>();
        // buildUploadModal runs before form() is read and filled in.
        pageState->buildUploadModal();
        auto* formState = qobject_cast<ListingFormState*>(pageState->form());
        formState->setTitle(u"Load cell pedals"_s);
        formState->setPrice(u"220"_s);
        // Awaited before the form opens, so the picked pictures are already in the form's picture.
        awaitTask(formState->pickImagesTask());
        QMetaObject::invokeMethod(form, "open");
        QTRY_COMPARE(form->property("opened").toBool(), true);
        save(render(view), u"marketplace_form.png"_s);
        // Checks the category list of the open form, not the page's filter.
        checkPopupList(view, u"categoryInput"_s, u"marketplace_form_category.png"_s);
    }

    void paintShop()
    {
        CommunityFixture fx;
        fx.userWithProfile(u"ada@example.com"_s, u"Ada"_s, u"Racer"_s);
        addItem(fx, u"paint_submissions"_s,
                {{u"title"_s, u"Blue lightning helmet"_s}, {u"link"_s, u"https://paints.example/1"_s},
                 {u"category"_s, u"Racing Helmets"_s}, {u"description"_s, u"Matte finish"_s}}, 2);
        addItem(fx, u"paint_submissions"_s,
                {{u"title"_s, u"Sunset GT3"_s}, {u"link"_s, u"not a link"_s}, {u"category"_s, u"Ferrari 296 GT3"_s}}, 2);
        QQuickView& view = *m_view;
        load(view, u"qrc:/qml/account/PaintShopPage.qml"_s);
        QTRY_COMPARE(gridCount(view, 0), 2);
        QImage page = render(view);
        QVERIFY(colours(page) > 100);
        save(page, u"paint_shop.png"_s);
    }
};

QTEST_MAIN(TestCommunityScreenshots)
#include "tst_community_screenshots.moc"
