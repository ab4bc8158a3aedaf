// Every picture the program uploads, through each picker's own path over the real embedded cloud
// back end: the account avatar, the promo avatar and banner, the world chat's attachment, and the
// listing and paint forms. A file that is no picture, a JPEG cut short and a 6000 x 6000 camera
// photo; an animated GIF kept with its frames, up to 10 MB; the sign-up form's preview.

#include "app/account/account_page_state.h"
#include "app/account/community/listing_form_state.h"
#include "app/account/promo_editor_state.h"
#include "app/globals.h"
#include "app/pictures/picked_picture.h"
#include "app/qml_registration.h"
#include "app/shell/dashboard/world_chat_card_state.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/core/app_config.h"
#include "platform/registry/platform_registry.h"
#include "tests/account/account_test_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/cloud_fixture.h"
#include "tests/support/fake_file_selection.h"
#include "tests/support/isolated_telemetry_config.h"
#include "tests/support/manual_clock.h"

#include <QDirIterator>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <memory>

using namespace gridhawk;
using namespace gridhawk::testing;

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// ImageMagick draws what Qt cannot write (GIF) or what would cost the test its memory (a camera
// photo of 36 megapixels).
bool magick(const QStringList& arguments)
{
    QProcess convert;
    convert.start(QStringLiteral("convert"), arguments);
    return convert.waitForFinished(120'000) && convert.exitStatus() == QProcess::NormalExit && convert.exitCode() == 0;
}

}  // namespace

class TestPicturePickers : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_fixtures;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<CloudFixture> m_cloud;
    std::unique_ptr<FakeFileSelection> m_files;
    MemorySettingsStore m_settings;
    FakeCredentialStore m_credentials;
    FakeDeviceIdSource m_device{QStringLiteral("machine-a")};
    AppConfig m_config;
    QString m_uid;

    QString fixture(const QString& name) const { return m_fixtures.filePath(name); }
    QString storageDir() const { return m_cloud->backend().storageDir(); }
    // Every stored file, relative to the storage folder.
    QStringList storedFiles() const
    {
        QStringList found;
        QDirIterator it(storageDir(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(storageDir()).relativeFilePath(it.next());
        found.sort();
        return found;
    }
    QVariantMap userDoc() { return awaitTask(m_cloud->documents().get(QStringLiteral("users/") + m_uid)).data; }

    struct Outcome {
        QString notice;     // what the user was told ("" for nothing)
        QStringList stored;  // files the picker stored, relative to the storage folder
    };

    // Picks `file` through `picker`'s own path and submits where the picker only selects.
    Outcome pickThrough(const QString& picker, const QString& file)
    {
        Outcome out;
        m_files->pick({file});
        if (picker == QLatin1String("avatar")) {
            AccountPageState page;
            QSignalSpy notices(&page, &AccountPageState::notify);
            awaitTask(page.pickImageTask());
            out.notice = spiedTexts(notices).join(QLatin1Char('|'));
        } else if (picker.startsWith(QLatin1String("promo "))) {
            TelemetryPageState page(isolatedTelemetryConfig());
            PromoEditorState editor;
            editor.setPageState(&page);
            QSignalSpy notices(&editor, &PromoEditorState::noticeRequested);
            awaitTask(editor.uploadImageToFirestore(picker.mid(6), file));
            out.notice = spiedTexts(notices).join(QLatin1Char('|'));
        } else if (picker == QLatin1String("chat")) {
            WorldChatCardState chat;
            awaitTask(chat.attachTask());
            out.notice = chat.noticeText();
        } else {
            std::unique_ptr<CommunityFormState> form;
            if (picker == QLatin1String("listing")) {
                auto listing = std::make_unique<ListingFormState>();
                listing->setTitle(QStringLiteral("Wheel base"));
                listing->setDescription(QStringLiteral("Barely used."));
                listing->setLocation(QStringLiteral("Leeds"));
                listing->setPrice(QStringLiteral("450"));
                listing->setEmail(QStringLiteral("seller@grid.racing"));
                listing->setPhone(QStringLiteral("(555) 010-0000"));
                listing->setCategory(QStringLiteral("Pedals"));
                form = std::move(listing);
            } else {
                auto paint = std::make_unique<PaintFormState>();
                paint->setTitle(QStringLiteral("Blue helmet"));
                paint->setLink(QStringLiteral("https://paints.example/1"));
                form = std::move(paint);
                m_files->pick({file, file});  // a post needs two pictures
            }
            QSignalSpy notices(form.get(), &CommunityFormState::notify);
            awaitTask(form->pickImagesTask());
            if (form->imageCount() > 0)
                awaitTask(form->submitTask());
            out.notice = spiedTexts(notices).join(QLatin1Char('|'));
        }
        out.stored = storedFiles();
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_fixtures.isValid());
        registerAllQmlTypes();
        QVERIFY(writeFile(fixture(QStringLiteral("fake.jpg")), "These are my lap notes, not a picture.\n"));
        QImage photo(640, 480, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb(x % 256, y % 256, (x ^ y) % 256));
        QVERIFY(photo.save(fixture(QStringLiteral("whole.jpg")), "JPEG", 90));
        const QByteArray whole = contentOf(fixture(QStringLiteral("whole.jpg")));
        QVERIFY(writeFile(fixture(QStringLiteral("cut.jpg")), whole.left(whole.size() / 2)));
        // A camera photo: 6000 x 6000 of noise at full quality, close to 40 MB.
        QVERIFY(magick({QStringLiteral("-size"), QStringLiteral("6000x6000"), QStringLiteral("xc:gray"),
                        QStringLiteral("+noise"), QStringLiteral("Random"), QStringLiteral("-quality"),
                        QStringLiteral("100"), fixture(QStringLiteral("camera.jpg"))}));
        QVERIFY(QFileInfo(fixture(QStringLiteral("camera.jpg"))).size() > 30 * 1024 * 1024);
        // Three frames of different colours.
        QVERIFY(magick({QStringLiteral("-size"), QStringLiteral("120x80"), QStringLiteral("xc:red"),
                        QStringLiteral("xc:blue"), QStringLiteral("xc:lime"), QStringLiteral("-set"),
                        QStringLiteral("delay"), QStringLiteral("20"), QStringLiteral("-loop"), QStringLiteral("0"),
                        fixture(QStringLiteral("animated.gif"))}));
        QVERIFY(magick({QStringLiteral("-size"), QStringLiteral("120x80"), QStringLiteral("xc:orange"),
                        fixture(QStringLiteral("still.gif"))}));
    }

    void init()
    {
        setSettingsStore(&m_settings);
        setCredentialStore(&m_credentials);
        setDeviceIdSource(&m_device);
        setAppConfig(&m_config);
        setAssetsDir(QStringLiteral(GRIDHAWK_SOURCE_DIR "/assets"));
        m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC));
        setAppClock(m_clock.get());
        m_cloud = std::make_unique<CloudFixture>(m_clock.get());
        m_files = std::make_unique<FakeFileSelection>();
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kFileSelection), m_files.get());
        m_uid = m_cloud->signUp(QStringLiteral("ada@example.com")).uid;
        m_cloud->seed(QStringLiteral("users/") + m_uid, {{"firstName", "Ada"}, {"lastName", "Racer"}});
    }
    void cleanup()
    {
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kFileSelection), nullptr);
        m_files.reset();
        m_cloud.reset();
        setAppClock(nullptr);
        setSettingsStore(nullptr);
        setCredentialStore(nullptr);
        setDeviceIdSource(nullptr);
        setAppConfig(nullptr);
    }

    void everyPickerReadsThePictureFirst_data()
    {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("notice");  // "" when the picture is taken
        QTest::addColumn<int>("storedSide");   // the stored picture's longer side; 0: kept as picked
        const QString notPicture = QStringLiteral("❌ \"fake.jpg\" is not a picture (JPEG, PNG, GIF, BMP or WebP).");
        const QString cut = QStringLiteral("❌ \"cut.jpg\" is not a whole picture: the file is cut short or damaged.");
        struct Picker {
            const char* name;
            int side;
            bool keepsWhatFits;  // a picture within `side` is stored as picked
        };
        for (const Picker& p : {Picker{"avatar", 512, false}, Picker{"promo avatar", 512, false},
                                Picker{"promo banner", 1280, false}, Picker{"listing", 1920, false},
                                Picker{"paint", 1920, false}, Picker{"chat", 1024, true}}) {
            const QString name = QString::fromLatin1(p.name);
            QTest::addRow("%s: text named .jpg", p.name) << name << "fake.jpg" << notPicture << 0;
            QTest::addRow("%s: JPEG cut short", p.name) << name << "cut.jpg" << cut << 0;
            QTest::addRow("%s: whole JPEG", p.name) << name << "whole.jpg" << "" << (p.keepsWhatFits ? 0 : qMin(p.side, 640));
            // Close to 40 MB picked; the chat's 10 MB limit is on the shrunk copy it uploads.
            QTest::addRow("%s: 6000 x 6000 photo", p.name) << name << "camera.jpg" << "" << p.side;
        }
    }
    void everyPickerReadsThePictureFirst()
    {
        QFETCH(QString, picker);
        QFETCH(QString, file);
        QFETCH(QString, notice);
        QFETCH(int, storedSide);
        const bool refused = !notice.isEmpty();
        const Outcome out = pickThrough(picker, fixture(file));
        if (refused) {
            QCOMPARE(out.notice, notice);
            QCOMPARE(out.stored, QStringList());
            const QVariantMap doc = userDoc();
            QVERIFY(!doc.contains("avatar") && !doc.contains("promoAvatar") && !doc.contains("promoBanner"));
            return;
        }
        QVERIFY2(!out.notice.startsWith(QStringLiteral("❌")), qPrintable(out.notice));
        QVERIFY2(!out.stored.isEmpty(), qPrintable(out.notice));
        for (const QString& stored : out.stored) {
            QImageReader reader(storageDir() + QLatin1Char('/') + stored);
            const QSize size = reader.size();
            if (storedSide == 0) {
                QCOMPARE(contentOf(storageDir() + QLatin1Char('/') + stored), contentOf(fixture(file)));
            } else {
                QCOMPARE(reader.format(), QByteArray("jpeg"));
                QCOMPARE(qMax(size.width(), size.height()), storedSide);
                QVERIFY(!reader.read().isNull());
            }
        }
    }

    // The promo card's pictures: an animation keeps its frames (under the ".jpg" name the profile
    // uses), a still picture becomes a JPEG.
    void promoAnimationIsKeptWithItsFrames_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("field");
        QTest::newRow("avatar") << "avatar" << "promo_avatars/%1.jpg" << "promoAvatar";
        QTest::newRow("banner") << "banner" << "promo_banners/%1.jpg" << "promoBanner";
    }
    void promoAnimationIsKeptWithItsFrames()
    {
        QFETCH(QString, kind);
        QFETCH(QString, path);
        QFETCH(QString, field);
        TelemetryPageState page(isolatedTelemetryConfig());
        PromoEditorState editor;
        editor.setPageState(&page);
        const QString stored = storageDir() + QLatin1Char('/') + path.arg(m_uid);

        awaitTask(editor.uploadImageToFirestore(kind, fixture(QStringLiteral("animated.gif"))));
        QCOMPARE(contentOf(stored), contentOf(fixture(QStringLiteral("animated.gif"))));
        QImageReader reader(stored);
        QCOMPARE(reader.format(), QByteArray("gif"));
        QCOMPARE(reader.imageCount(), 3);
        QVERIFY(QUrl(userDoc().value(field).toString()).path().endsWith(path.arg(m_uid)));

        awaitTask(editor.uploadImageToFirestore(kind, fixture(QStringLiteral("still.gif"))));
        QCOMPARE(QImageReader(stored).format(), QByteArray("jpeg"));
    }

    // A JPEG is whole up to its end-of-image marker, a GIF up to its last block.
    void wholeness_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("JPEG") << "whole.jpg" << QByteArray("jpeg");
        QTest::newRow("GIF") << "animated.gif" << QByteArray("gif");
    }
    void wholeness()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, format);
        const QByteArray whole = contentOf(fixture(file));
        QVERIFY(pictures::isWhole(whole, format));
        QVERIFY(pictures::isWhole(whole + QByteArray(16, '\0'), format));  // what follows the end is not read
        for (const qsizetype cut : {qsizetype(1), qsizetype(2), whole.size() / 2, whole.size() - 12})
            QVERIFY2(!pictures::isWhole(whole.left(cut), format), qPrintable(QString::number(cut)));
    }

    // A JPEG cut where one of its segments ends and the next begins has nothing broken to find:
    // every segment read is whole, and only the end-of-image marker is missing.
    void jpegCutAtASegmentBoundaryIsNotWhole_data()
    {
        QTest::addColumn<QByteArray>("cutBefore");  // the marker the file stops before
        QTest::newRow("before the quantisation tables") << QByteArray("\xFF\xDB");
        QTest::newRow("before the start of scan") << QByteArray("\xFF\xDA");
        QTest::newRow("before the end of image") << QByteArray("\xFF\xD9");
    }
    void jpegCutAtASegmentBoundaryIsNotWhole()
    {
        QFETCH(QByteArray, cutBefore);
        const QByteArray whole = contentOf(fixture(QStringLiteral("whole.jpg")));
        const qsizetype at = whole.lastIndexOf(cutBefore);
        QVERIFY(at > 2);
        const QString cutFile = fixture(QStringLiteral("boundary.jpg"));
        QVERIFY(writeFile(cutFile, whole.left(at)));
        QVERIFY(!pictures::isWhole(whole.left(at), "jpeg"));
        try {
            pictures::preparePictureNow(cutFile, pictures::kAvatar);
            QFAIL("a cut JPEG was taken");
        } catch (const pictures::PictureError& refused) {
            QCOMPARE(refused.text(), QStringLiteral("\"boundary.jpg\" is not a whole picture: the file is cut short or damaged."));
        }
    }

    // A picked name that is no regular file is refused before a byte is read: a device reports
    // size 0 and never ends, a pipe nobody writes blocks the read for ever.
    void notARegularFileIsRefusedUnread_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::newRow("endless device") << QStringLiteral("/dev/zero") << QStringLiteral("zero");
        QTest::newRow("link to an endless device") << QStringLiteral("zero-link.jpg") << QStringLiteral("zero-link.jpg");
        QTest::newRow("pipe") << QStringLiteral("pipe.jpg") << QStringLiteral("pipe.jpg");
        QTest::newRow("folder") << QStringLiteral("folder.jpg") << QStringLiteral("folder.jpg");
    }
    void notARegularFileIsRefusedUnread()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        if (!file.startsWith(QLatin1Char('/')))
            file = fixture(file);
        if (name == QLatin1String("zero-link.jpg"))
            QVERIFY(QFile::exists(file) || QFile::link(QStringLiteral("/dev/zero"), file));
        if (name == QLatin1String("pipe.jpg") && !QFileInfo::exists(file))
            QVERIFY(QProcess::execute(QStringLiteral("mkfifo"), {file}) == 0);
        if (name == QLatin1String("folder.jpg"))
            QVERIFY(QDir().mkpath(file));
        for (const bool pdf : {false, true}) {
            try {
                if (pdf)
                    pictures::readPdfNow(file);
                else
                    pictures::preparePictureNow(file, pictures::kAvatar);
                QFAIL("a file that is not a regular file was read");
            } catch (const pictures::PictureError& refused) {
                QCOMPARE(refused.text(), QStringLiteral("\"%1\" is not a file.").arg(name));
            }
        }
    }

    // An animation kept as picked is stored byte for byte, so the program itself refuses one over
    // 10 MB, naming it, before anything is uploaded; one of exactly 10 MB is stored.
    void animationOverTenMegabytesIsRefused_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("notice");
        QTest::newRow("10 MB") << qint64(10 * 1024 * 1024) << QString();
        QTest::newRow("10 MB + 1 byte") << qint64(10 * 1024 * 1024 + 1)
                                        << QStringLiteral("❌ \"big.gif\" is an animation larger than 10 MB.");
    }
    void animationOverTenMegabytesIsRefused()
    {
        QFETCH(qint64, size);
        QFETCH(QString, notice);
        // The three frames with a comment block that brings the file to `size`: still one whole
        // animation to every reader.
        const QByteArray animation = contentOf(fixture(QStringLiteral("animated.gif")));
        QVERIFY(animation.size() > 13 && (animation.at(10) & 0x80));
        const qsizetype header = 13 + (qsizetype(3) << ((animation.at(10) & 7) + 1));
        QByteArray comment("\x21\xFE");
        qint64 left = size - animation.size() - 3;  // the introducer, label and terminator
        while (left > 0) {
            int block = int(qMin<qint64>(255, left - 1));
            if (left - (block + 1) == 1)
                --block;  // a lone byte left over would be an empty block: the comment's end
            comment += char(block);
            comment += QByteArray(block, 'x');
            left -= block + 1;
        }
        comment += '\0';
        const QByteArray big = animation.left(header) + comment + animation.mid(header);
        QCOMPARE(qint64(big.size()), size);
        QVERIFY(writeFile(fixture(QStringLiteral("big.gif")), big));
        QCOMPARE(QImageReader(fixture(QStringLiteral("big.gif"))).imageCount(), 3);

        TelemetryPageState page(isolatedTelemetryConfig());
        PromoEditorState editor;
        editor.setPageState(&page);
        QSignalSpy notices(&editor, &PromoEditorState::noticeRequested);
        awaitTask(editor.uploadImageToFirestore(QStringLiteral("banner"), fixture(QStringLiteral("big.gif"))));
        const QString stored = storageDir() + QStringLiteral("/promo_banners/") + m_uid + QStringLiteral(".jpg");
        if (notice.isEmpty()) {
            QCOMPARE(contentOf(stored), big);
            return;
        }
        QCOMPARE(spiedTexts(notices), QStringList{notice});
        QVERIFY(!QFile::exists(stored));
        QVERIFY(!userDoc().contains("promoBanner"));
    }

    // The sign-up form shows the picked photo as it will be uploaded: a 6000 x 6000 photo of
    // close to 40 MB is more than a round picture reads, its 512 x 512 copy is not.
    void signUpPreviewShowsTheScaledCopy()
    {
        m_cloud->signOut();
        AccountPageState page;
        m_files->pick({fixture(QStringLiteral("camera.jpg"))});
        awaitTask(page.pickImageTask());
        const QUrl preview = page.formAvatarSource();
        QVERIFY2(preview.isLocalFile(), qPrintable(preview.toString()));
        QCOMPARE(QImageReader(preview.toLocalFile()).size(), QSize(512, 512));

        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import Gridhawk 1.0\nRoundPicture { width: 100; height: 100 }", QUrl());
        const std::unique_ptr<QObject> round(component.create());
        QVERIFY2(round, qPrintable(component.errorString()));
        round->setProperty("source", preview);
        QTRY_COMPARE(round->property("status").toInt(), 1);  // Ready
    }
};

QTEST_MAIN(TestPicturePickers)
#include "tst_picture_pickers.moc"
