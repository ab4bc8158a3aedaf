/*
 * Sets up one test's world for the community pages and tears it down again. The constructor
 * registers the three recording fakes with the platform registry and installs the manual clock and
 * the config as the app's globals. The destructor unregisters the fakes and clears those globals,
 * so exactly one fixture should be alive at a time. The helpers then make coloured pictures and
 * upload them under the signed-in user's folder, create a user with a profile, and read documents
 * and stored files back for assertions.
 */
#pragma once

// The community pages' surroundings for tests: the real local cloud back end (with the manual
// clock), a file picker, share sheet and URL launcher that record what they are asked, and
// pictures to pick.

#include "app/globals.h"
#include "platform/core/app_config.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/await_task.h"
#include "tests/support/cloud_fixture.h"
#include "tests/support/fake_file_selection.h"
#include "tests/support/fake_share_service.h"
#include "tests/support/fake_url_launcher.h"
#include "tests/support/manual_clock.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace gridhawk::testing {

struct CommunityFixture {
    // A fixed UTC starting time with a millisecond part, so nowMs values stay the same between
    // runs until a test advances the clock.
    ManualClock clock{QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0, 250), Qt::UTC)};
    // Declared after clock on purpose: members are built in declaration order, and the back end is
    // handed the clock's address when it is constructed.
    CloudFixture cloud{&clock};
    FakeFileSelection files;
    FakeShareService share;
    FakeUrlLauncher launcher;
    AppConfig config;
    QTemporaryDir pictures;

    CommunityFixture()
    {
        auto& registry = PlatformRegistry::instance();
        registry.registerService(QString::fromLatin1(service::kFileSelection), &files);
        registry.registerService(QString::fromLatin1(service::kShare), &share);
        registry.registerService(QString::fromLatin1(service::kUrlLauncher), &launcher);
        setAppClock(&clock);
        setAppConfig(&config);
        // The feeds and comment rows fall back to this address when an author has no profile; the
        // tests compare avatars against it.
        config.set(QStringLiteral("community.defaultAvatarUrl"), QStringLiteral("file:///default-avatar.png"));
        setAssetsDir(QStringLiteral(GRIDHAWK_SOURCE_DIR "/assets"));
    }
    // Undoes the constructor's registrations so the registry and app globals never point at this
    // fixture's members once it is destroyed; the assets folder is left set.
    ~CommunityFixture()
    {
        auto& registry = PlatformRegistry::instance();
        registry.registerService(QString::fromLatin1(service::kFileSelection), nullptr);
        registry.registerService(QString::fromLatin1(service::kShare), nullptr);
        registry.registerService(QString::fromLatin1(service::kUrlLauncher), nullptr);
        setAppClock(nullptr);
        setAppConfig(nullptr);
    }

    // `count` PNG pictures of different colours; their paths.
    QStringList makePictures(int count, const QString& prefix = QStringLiteral("pic"))
    {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            // Picture i gets hue (i * 50) % 360: 0, 50, 100 and so on, so picture 1 is the hue-50
            // one checked after re-encoding, and picture 8 wraps to 40.
            QImage image(64, 48, QImage::Format_ARGB32);
            image.fill(QColor::fromHsv((i * 50) % 360, 200, 220));
            // The prefix keeps several batches apart in the one temporary folder, e.g.
            // "first0.png" next to "many0.png".
            const QString path = QDir(pictures.path()).filePath(QStringLiteral("%1%2.png").arg(prefix).arg(i));
            image.save(path);
            paths.append(path);
        }
        return paths;
    }

    // `count` pictures stored as the signed-in user's pictures of `collection`, named as the forms
    // name them; their download addresses.
    QVariantList storedPictures(int count, const QString& collection, const QString& prefix = QStringLiteral("pic"))
    {
        QVariantList urls;
        const QStringList paths = makePictures(count, prefix);
        // Needs a signed-in user, since currentUser() is dereferenced. It yields e.g.
        // "marketplace/<uid>/".
        const QString folder = collection + QLatin1Char('/') + cloud.auth().currentUser()->uid + QLatin1Char('/');
        for (int i = 0; i < paths.size(); ++i)
            urls.append(cloud.storePicture(folder + QStringLiteral("%1_%2.jpg").arg(clock.nowMs()).arg(i), paths.at(i)));
        return urls;
    }

    // A user with a profile document and the default avatar stored as sign-up stores it, left
    // signed in.
    cloud::CloudUser userWithProfile(const QString& email, const QString& first, const QString& last)
    {
        const cloud::CloudUser user = cloud.signUp(email);
        QFile face(QStringLiteral(GRIDHAWK_SOURCE_DIR "/assets/avatar1.png"));
        face.open(QIODevice::ReadOnly);
        const QString stored = QStringLiteral("avatars/") + user.uid + QStringLiteral(".jpg");
        // The avatar is stored at "avatars/<uid>.jpg". The upload is awaited so that its download
        // address exists for the profile written below.
        awaitTask(cloud.storage().putBytes(stored, face.readAll(), QStringLiteral("image/png")));
        // Feeds and comments join these names, e.g. "Bob" and "Builder" show as "Bob Builder".
        cloud.seed(QStringLiteral("users/") + user.uid,
                   {{QStringLiteral("firstName"), first}, {QStringLiteral("lastName"), last},
                    {QStringLiteral("avatar"), awaitTask(cloud.storage().downloadUrl(stored)).toString()}});
        return user;
    }

    // Every document of a collection or a comments subcollection, with no filter, in whatever
    // order the query returns them.
    QList<cloud::DocumentSnapshot> all(const QString& collection)
    {
        cloud::Query query;
        query.collectionPath = collection;
        return awaitTask(cloud.documents().query(query));
    }
    QStringList storedFiles(const QString& folder)
    {
        // Lists only the files directly in the folder, sorted by name. A folder that does not
        // exist gives an empty list, which is how the tests check that uploads were removed.
        return QDir(cloud.backend().storageDir() + QLatin1Char('/') + folder).entryList(QDir::Files, QDir::Name);
    }
};

// Collects argument 0 of each captured emission as text, in emission order. Every spied signal
// must carry at least one argument.
inline QStringList texts(const QSignalSpy& spy)
{
    QStringList out;
    for (const QList<QVariant>& args : spy)
        out << args.at(0).toString();
    return out;
}

}  // namespace gridhawk::testing
