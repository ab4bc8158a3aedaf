// The driver promo profile: the pure rules (what a load reads, what a save writes, the limits)
// and the editor's save, upload and removal against the real local cloud back end.

#include "app/account/promo_editor_state.h"
#include "app/account/promo_profile.h"
#include "app/globals.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/await_task.h"
#include "tests/support/cloud_fixture.h"
#include "tests/support/console_capture.h"
#include "tests/support/fake_file_selection.h"
#include "tests/support/isolated_telemetry_config.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace gridhawk;
using gridhawk::testing::awaitTask;
using gridhawk::testing::CloudFixture;

// Tests the promo profile in two halves: the pure functions in promo, then the editor against the
// local cloud back end. Qt Test runs init() and cleanup() around every test slot, the pure ones
// included, so each slot starts with a fresh cloud and a signed-up user whose users/ document
// holds only firstName.
class TestPromoProfile : public QObject {
    Q_OBJECT
private:
    // Holds the pictures that picture() writes; a second call with the same format overwrites the
    // same "picked.<ext>" file.
    QTemporaryDir m_dir;
    // Owned so that cleanup can tear them down in order: the editor is given a raw pointer to the
    // page, so it is reset before the page, and both are reset before the cloud they read.
    std::unique_ptr<CloudFixture> m_cloud;
    std::unique_ptr<TelemetryPageState> m_page;
    std::unique_ptr<PromoEditorState> m_editor;
    QString m_uid;

    // Waits for the document read and returns only its fields, which is what the save and upload
    // checks compare against.
    QVariantMap userDoc() { return awaitTask(m_cloud->documents().get(QStringLiteral("users/") + m_uid)).data; }
    // Turns a storage path such as "promo_banners/<uid>.jpg" into the file the back end wrote
    // under its storage folder.
    QString storedFile(const QString& path) { return m_cloud->backend().storageDir() + QLatin1Char('/') + path; }
    // Writes a 40 x 30 picture in `format` and returns its path; the extension is the lowered
    // format, so "JPG" gives "picked.jpg".
    QString picture(const char* format)
    {
        QImage image(40, 30, QImage::Format_ARGB32);
        // Half-transparent red, so a PNG carries an alpha channel that the stored JPEG cannot
        // keep.
        image.fill(QColor(255, 0, 0, 128));
        const QString file = m_dir.filePath(QStringLiteral("picked.") + QString::fromLatin1(format).toLower());
        image.save(file, format);
        return file;
    }
    // Runs the same load the page does when it opens and waits for it to finish.
    void load() { awaitTask(loadPromoData(m_page.get())); }

private Q_SLOTS:
    // ---- pure rules ----
    void documentWithoutPromoKeysLoadsDefaults()
    {
        // With no promo keys, the texts come back null rather than empty, and every show switch is
        // on.
        const promo::PromoProfile p = promo::fromDocument({{"firstName", "Ada"}});
        QVERIFY(p.title.isNull());
        QVERIFY(p.description.isNull());
        QVERIFY(p.avatar.isNull());
        QVERIFY(p.showYouTube && p.showTwitch && p.showFacebook && p.showInstagram && p.showDiscord);
        // Stored values are taken; a flag that is not true/false and a text that is not text are missing.
        const promo::PromoProfile q = promo::fromDocument(
            {{"promoTitle", ""}, {"promoLink", qint64(5)}, {"showTwitch", false}, {"showDiscord", "no"}});
        // An empty stored title is kept as an empty, non-null text, so it can be told apart from a
        // missing one.
        QVERIFY(!q.title.isNull() && q.title.isEmpty());
        // A link stored as a number is treated as missing.
        QVERIFY(q.link.isNull());
        QVERIFY(!q.showTwitch);
        // "no" is not a bool, so showDiscord keeps its default of true.
        QVERIFY(q.showDiscord);
    }

    // Each row gives the text, the character limit, the line limit and what limitText is expected
    // to keep.
    void limits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("held");
        QTest::newRow("40 fits") << QString(40, 'a') << 40 << 0 << QString(40, 'a');
        QTest::newRow("41st refused") << QString(41, 'a') << 40 << 0 << QString(40, 'a');
        QTest::newRow("3 lines kept") << "a\nb\nc" << 120 << 3 << "a\nb\nc";
        // Only the first three lines are kept, and the newline before "d" goes with it.
        QTest::newRow("4th line cut") << "a\nb\nc\nd" << 120 << 3 << "a\nb\nc";
        // Characters as the back ends count them: an emoji is one, never cut in half.
        QTest::newRow("40th an emoji") << QString(39, 'a') + QStringLiteral("🏁") << 40 << 0 << QString(39, 'a') + QStringLiteral("🏁");
        // 40 letters and a flag make 41 characters, so the whole flag is dropped, both of its
        // UTF-16 units.
        QTest::newRow("41st an emoji") << QString(40, 'a') + QStringLiteral("🏁") << 40 << 0 << QString(40, 'a');
        // 40 flags are 80 UTF-16 units but only 40 characters, so all of them fit.
        QTest::newRow("40 emoji fit") << QStringLiteral("🏁").repeated(40) << 40 << 0 << QStringLiteral("🏁").repeated(40);
        QTest::newRow("41st emoji refused") << QStringLiteral("🏁").repeated(41) << 40 << 0 << QStringLiteral("🏁").repeated(40);
    }
    void limits()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(int, lines);
        QFETCH(QString, held);
        QCOMPARE(promo::limitText(text, max, lines), held);
    }

    // The description row shows the order of the steps: trimmed first it keeps 120 "d"; cut to 120
    // first, the two spaces would have left 118 after the trim.
    void saveTrimsAndHoldsTheLimits()
    {
        promo::PromoProfile p;
        p.title = QStringLiteral("  Pro Sim Racer  ");
        p.description = QStringLiteral("  ") + QString(130, 'd');
        p.link = QString(150, 'l');
        p.youtube = QStringLiteral(" https://yt.example/ada ");
        p.showTwitch = false;
        // Builds the map a save writes, without touching the cloud.
        const QVariantMap u = promo::saveUpdate(p);
        QCOMPARE(u.value("promoTitle").toString(), QStringLiteral("Pro Sim Racer"));
        QCOMPARE(u.value("promoDescription").toString(), QString(120, 'd'));
        QCOMPARE(u.value("promoLink").toString().size(), 100);
        QCOMPARE(u.value("promoYoutube").toString(), QStringLiteral("https://yt.example/ada"));
        // An empty handle is written as "" rather than left out.
        QCOMPARE(u.value("promoDiscord").toString(), QString(""));
        QCOMPARE(u.value("showTwitch"), QVariant(false));
        QCOMPARE(u.value("showYouTube"), QVariant(true));
        // The picture fields are never part of a save, so saving the texts cannot clear an
        // uploaded avatar or banner.
        QVERIFY(!u.contains("promoAvatar"));
        QVERIFY(!u.contains("promoBanner"));
        // The 13 keys a save writes, no more.
        QCOMPARE(u.size(), 13);
    }

    // ---- against the local back end ----
    void init()
    {
        // Built without a clock, unlike the fixture in the picker tests.
        m_cloud = std::make_unique<CloudFixture>();
        m_uid = m_cloud->signUp(QStringLiteral("ada@example.com")).uid;
        // Only firstName is stored, so a later check can tell an update from a replace.
        awaitTask(m_cloud->documents().set(QStringLiteral("users/") + m_uid, {{"firstName", "Ada"}}));
        m_page = std::make_unique<TelemetryPageState>(testing::isolatedTelemetryConfig());
        m_editor = std::make_unique<PromoEditorState>();
        m_editor->setPageState(m_page.get());
    }
    void cleanup()
    {
        m_editor.reset();
        m_page.reset();
        m_cloud.reset();
    }

    void emptyProfileLoadsDefaultsWithSwitchesOn()
    {
        // A stale value is set first, to show that the load overwrites it with null instead of
        // leaving it in place.
        m_page->promoTitle = QStringLiteral("stale");
        load();
        QVERIFY(m_page->promoTitle.isNull());
        QVERIFY(m_page->showYouTube && m_page->showDiscord);
        // Copies the page's values into the editor's properties, where a null title reads as an
        // empty text.
        m_editor->fillFromPage();
        QVERIFY(m_editor->property("title").toString().isEmpty());
        QVERIFY(m_editor->property("showInstagram").toBool());
    }

    void saveAndReload()
    {
        load();
        // A successful save asks once for the editor to close.
        QSignalSpy closed(m_editor.get(), &PromoEditorState::closeRequested);
        m_editor->setProperty("title", QStringLiteral("  Ada Racing  "));
        m_editor->setProperty("description", QStringLiteral("Fast on Sundays"));
        m_editor->setProperty("twitch", QStringLiteral("https://twitch.example/ada"));
        m_editor->setProperty("showTwitch", false);
        awaitTask(m_editor->saveTask());
        QCOMPARE(closed.size(), 1);
        const QVariantMap doc = userDoc();
        QCOMPARE(doc.value("promoTitle").toString(), QStringLiteral("Ada Racing"));
        QCOMPARE(doc.value("showTwitch"), QVariant(false));
        QCOMPARE(doc.value("firstName").toString(), QStringLiteral("Ada"));  // an update, not a replace
        // Polled with QTRY, since the page's copy may be updated after the save's task has
        // finished.
        QTRY_COMPARE(m_page->promoTitle, QStringLiteral("Ada Racing"));
        QCOMPARE(m_page->promoTwitch, QStringLiteral("https://twitch.example/ada"));
        QVERIFY(!m_page->showTwitch);
        // A new page (the next opening) reads the same.
        TelemetryPageState next(testing::isolatedTelemetryConfig());
        awaitTask(loadPromoData(&next));
        QCOMPARE(next.promoTitle, QStringLiteral("Ada Racing"));
        QCOMPARE(next.promoDescription, QStringLiteral("Fast on Sundays"));
    }

    void saveWithoutUserDocumentFailsQuietlyAndStaysOpen()
    {
        // The save depends on this new account having no users/ document.
        m_cloud->signUp(QStringLiteral("nodoc@example.com"));
        testing::ConsoleCapture console;
        QSignalSpy closed(m_editor.get(), &PromoEditorState::closeRequested);
        m_editor->setProperty("title", QStringLiteral("Ghost"));
        awaitTask(m_editor->saveTask());
        // On failure the editor stays open, is no longer busy and keeps what was typed, so the
        // user can try again.
        QCOMPARE(closed.size(), 0);
        QVERIFY(!m_editor->busy());
        QCOMPARE(m_editor->property("title").toString(), QStringLiteral("Ghost"));
        // The failure is reported only on the console, not in a notice.
        QVERIFY(console.contains(QStringLiteral("❌ Promo profile not saved")));
    }

    void signedOutSaveAndUploadDoNothing()
    {
        m_cloud->signOut();
        QSignalSpy closed(m_editor.get(), &PromoEditorState::closeRequested);
        awaitTask(m_editor->saveTask());
        // Neither call raises a close request or stores a file while signed out.
        awaitTask(m_editor->uploadImageToFirestore(QStringLiteral("banner"), picture("PNG")));
        QCOMPARE(closed.size(), 0);
        QVERIFY(!QFileInfo::exists(storedFile(QStringLiteral("promo_banners/") + m_uid + QStringLiteral(".jpg"))));
        // These spies start after the save and the upload, so they count only what editPromo
        // sends.
        QSignalSpy notice(m_editor.get(), &PromoEditorState::noticeRequested);
        QSignalSpy opened(m_editor.get(), &PromoEditorState::openRequested);
        m_editor->editPromo();
        QCOMPARE(opened.size(), 0);
        QCOMPARE(notice.size(), 1);
        QCOMPARE(notice[0][0].toString(), QStringLiteral("You must be signed in to edit your promo."));
        // The notice's second argument is checked as 4000.
        QCOMPARE(notice[0][1].toInt(), 4000);
    }

    void uploadStoresAJpegAndItsAddress_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("field");
        QTest::newRow("avatar") << "avatar" << "promo_avatars/" << "promoAvatar";
        QTest::newRow("banner") << "banner" << "promo_banners/" << "promoBanner";
    }
    void uploadStoresAJpegAndItsAddress()
    {
        QFETCH(QString, kind);
        QFETCH(QString, folder);
        QFETCH(QString, field);
        // A PNG is picked, yet the stored file is expected to be a JPEG named after the uid.
        awaitTask(m_editor->uploadImageToFirestore(kind, picture("PNG")));
        QFile stored(storedFile(folder + m_uid + QStringLiteral(".jpg")));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(stored.read(3) == QByteArray("\xFF\xD8\xFF"));  // JPEG, whatever was picked
        const QString url = userDoc().value(field).toString();
        QVERIFY(QUrl(url).path().endsWith(folder + m_uid + QStringLiteral(".jpg")));
        // The page's copy of the address is polled, because it may arrive after the upload's task.
        QTRY_COMPARE(kind == "avatar" ? m_page->promoAvatar : m_page->promoBanner, url);
    }

    // The upload buttons pick through the system's file dialog: a picked picture is stored, a
    // cancelled pick changes nothing, and a dialog that cannot open says why.
    void uploadButtonPicksThroughTheFileDialog_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("notice");
        QTest::newRow("picked") << "picked" << QString();
        QTest::newRow("cancelled") << "cancelled" << QString();
        QTest::newRow("dialog failed") << "failed" << QStringLiteral("❌ no display to show it on");
        QTest::newRow("no dialog") << "none" << QStringLiteral("❌ Pictures cannot be picked on this system.");
    }
    // Each row builds its own fake dialog; for "none" no service is registered, so the editor
    // finds no way to pick.
    void uploadButtonPicksThroughTheFileDialog()
    {
        QFETCH(QString, outcome);
        QFETCH(QString, notice);
        testing::FakeFileSelection files;
        if (outcome != "none")
            PlatformRegistry::instance().registerService(QString::fromLatin1(service::kFileSelection), &files);
        if (outcome == "picked")
            files.pick({picture("PNG")});
        else if (outcome == "failed")
            files.fail(QStringLiteral("no display to show it on"));
        QSignalSpy notices(m_editor.get(), &PromoEditorState::noticeRequested);
        awaitTask(m_editor->pickImageTask(QStringLiteral("avatar")));
        // One dialog request unless there is no dialog at all.
        QCOMPARE(files.requests.size(), outcome == "none" ? 0 : 1);
        if (!files.requests.isEmpty())
            QVERIFY(files.requests[0].nameFilters.join(u' ').contains(QStringLiteral("*.gif")));
        QCOMPARE(userDoc().contains("promoAvatar"), outcome == "picked");
        // A dialog failure shows its own message after "❌ "; a cancelled pick shows nothing.
        QCOMPARE(notices.isEmpty() ? QString() : notices[0][0].toString(), notice);
        QVERIFY(!m_editor->busy());
    }

    // A text file named ".png" has to be refused by what it contains, not by its name.
    void pickedFileThatIsNoImageStoresNothing()
    {
        const QString file = m_dir.filePath(QStringLiteral("notes.png"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
        f.close();
        testing::ConsoleCapture console;
        QSignalSpy notice(m_editor.get(), &PromoEditorState::noticeRequested);
        awaitTask(m_editor->uploadImageToFirestore(QStringLiteral("avatar"), file));
        QVERIFY(!userDoc().contains("promoAvatar"));
        const QString refusal = QStringLiteral("\"notes.png\" is not a picture (JPEG, PNG, GIF, BMP or WebP).");
        // The console line and the notice carry the same refusal behind different prefixes.
        QVERIFY(console.contains(QStringLiteral("❌ Promo image not uploaded: ") + refusal));
        QCOMPARE(notice.size(), 1);
        QCOMPARE(notice[0][0].toString(), QStringLiteral("❌ ") + refusal);
        QVERIFY(!m_editor->busy());
    }

    void removeDeletesTheFileAndReopensWithUploadButton_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("field");
        QTest::newRow("avatar") << "avatar" << "promo_avatars/" << "promoAvatar";
        QTest::newRow("banner") << "banner" << "promo_banners/" << "promoBanner";
    }
    void removeDeletesTheFileAndReopensWithUploadButton()
    {
        QFETCH(QString, kind);
        QFETCH(QString, folder);
        QFETCH(QString, field);
        // A JPEG is picked, so the stored file exists before it is removed.
        awaitTask(m_editor->uploadImageToFirestore(kind, picture("JPG")));
        // Waits until the editor shows the uploaded address, so that the removal has something to
        // clear.
        QTRY_VERIFY(!(kind == "avatar" ? m_editor->avatarUrl() : m_editor->bannerUrl()).isEmpty());
        // A typed title that was never saved is expected to be gone after the reopen, since the
        // editor is refilled from the page.
        m_editor->setProperty("title", QStringLiteral("typed, not saved"));
        QSignalSpy reopen(m_editor.get(), &PromoEditorState::reopenRequested);
        awaitTask(m_editor->removeImageTask(kind));
        QCOMPARE(reopen.size(), 1);
        QVERIFY(!userDoc().contains(field));
        QVERIFY(!QFileInfo::exists(storedFile(folder + m_uid + QStringLiteral(".jpg"))));
        QVERIFY((kind == "avatar" ? m_editor->avatarUrl() : m_editor->bannerUrl()).isEmpty());  // "Upload ..." shows
        QVERIFY(m_editor->property("title").toString().isEmpty());  // refilled from the page's copies
        // Removing again (file already gone) still clears the field.
        awaitTask(m_editor->removeImageTask(kind));
        QCOMPARE(reopen.size(), 2);
    }
};

// The .moc include is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPromoProfile)
#include "tst_promo_profile.moc"
