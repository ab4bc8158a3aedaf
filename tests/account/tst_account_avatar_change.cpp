// A new avatar on the screen, over the real embedded back end: the dashboard on a real navigator,
// the account page pushed over it, two pictures uploaded one after the other to the same storage
// path. The profile's picture, the user's own chat row and (back on the dashboard) the account
// chip, round like every avatar, show each new picture as soon as it is stored, with no restart. Screenshots go to
// <build>/screenshots for a person to look at.

#include "app/account/account_page_state.h"
#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/shell/navigator.h"
#include "platform/core/app_config.h"
#include "platform/registry/platform_registry.h"
#include "tests/account/account_test_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/cloud_fixture.h"
#include "tests/support/navigator_root_qml.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

using namespace gridhawk;
using namespace gridhawk::testing;

namespace {

constexpr int kImageReady = 1;  // Image.Ready

// A picture of one colour, as a user would pick it.
QString writePicture(const QTemporaryDir& dir, const QString& name, const QColor& colour)
{
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    return image.save(path, "JPG", 95) ? path : QString();
}

bool near(QRgb pixel, const QColor& colour)
{
    return qAbs(qRed(pixel) - colour.red()) < 40 && qAbs(qGreen(pixel) - colour.green()) < 40
           && qAbs(qBlue(pixel) - colour.blue()) < 40;
}

}  // namespace

class TestAccountAvatarChange : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<CloudFixture> m_cloud;
    MemorySettingsStore m_settings;
    FakeCredentialStore m_credentials;
    FakeDeviceIdSource m_device{QStringLiteral("machine-a")};
    FakeFileSelection m_files;
    AppConfig m_config;
    QTemporaryDir m_dir;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QObject> m_root;

    // An item of a page by its object name, through the visual tree (list rows included).
    QQuickItem* item(const char* pageName, const char* name) const
    {
        auto* page = m_root->findChild<QQuickItem*>(QString::fromLatin1(pageName));
        QList<QQuickItem*> pending;
        if (page)
            pending << page;
        while (!pending.isEmpty()) {
            QQuickItem* next = pending.takeFirst();
            if (next->objectName() == QLatin1String(name))
                return next;
            pending << next->childItems();
        }
        return nullptr;
    }
    // The round picture inside the profile's avatar circle.
    QQuickItem* profilePicture() const
    {
        QQuickItem* circle = item("accountPage", "profileAvatar");
        if (!circle)
            return nullptr;
        for (QQuickItem* child : circle->findChildren<QQuickItem*>()) {
            if (child->inherits("gridhawk::RoundPicture"))
                return child;
        }
        return nullptr;
    }
    // The colour the window shows at the centre of `shown`.
    QRgb pixelAtCentreOf(QQuickItem* shown) const
    {
        const QImage frame = m_window->grabWindow();
        const QPointF centre = shown->mapToScene(QPointF(shown->width() / 2, shown->height() / 2));
        return frame.pixel(centre.toPoint());
    }
    bool showsColour(QQuickItem* image, const QString& source, const QColor& colour) const
    {
        return image && image->property("source").toUrl().toString() == source
               && image->property("status").toInt() == kImageReady && near(pixelAtCentreOf(image), colour);
    }
    void saveScreenshot(const QString& name)
    {
        const QString folder = QStringLiteral(GRIDHAWK_BINARY_DIR "/screenshots");
        QDir().mkpath(folder);
        QVERIFY(m_window->grabWindow().save(QDir(folder).filePath(name)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        setAssetsDir(QStringLiteral(GRIDHAWK_BINARY_DIR "/data/app_assets"));
        setAppConfig(&m_config);
        setSettingsStore(&m_settings);
        setCredentialStore(&m_credentials);
        setDeviceIdSource(&m_device);
        registerAllQmlTypes();
        m_cloud = std::make_unique<CloudFixture>();
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kFileSelection), &m_files);
        m_engine = std::make_unique<QQmlEngine>();
        m_window = std::make_unique<QQuickWindow>();
        QString error;
        m_root = showNavigatorRoot(*m_engine, *m_window, QSize(1280, 900), &error);
        QVERIFY2(m_root, qPrintable(error));
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        Navigator::instance().push(QUrl(QStringLiteral("qrc:/qml/shell/DashboardPage.qml")));
        QTRY_VERIFY(item("dashboardPage", "accountAvatar"));
    }

    void cleanupTestCase()
    {
        m_root.reset();
        Navigator::instance().attach(nullptr);
        m_window.reset();
        m_engine.reset();
        m_cloud.reset();
        PlatformRegistry::instance().clear();
        setAppConfig(nullptr);
        setSettingsStore(nullptr);
        setCredentialStore(nullptr);
        setDeviceIdSource(nullptr);
    }

    void newPictureShowsAtOnceEverywhere()
    {
        const QString red = writePicture(m_dir, QStringLiteral("red.jpg"), Qt::red);
        const QString blue = writePicture(m_dir, QStringLiteral("blue.jpg"), Qt::blue);
        QVERIFY(!red.isEmpty() && !blue.isEmpty());

        // Sign up on the account page the dashboard opens; say something in the chat.
        auto* dashboardState = m_root->findChild<QObject*>(QStringLiteral("dashboardPage"))->property("pageState").value<QObject*>();
        QVERIFY(dashboardState);
        QMetaObject::invokeMethod(dashboardState, "open", Q_ARG(QString, QStringLiteral("account")));
        QTRY_VERIFY(m_root->findChild<QQuickItem*>(QStringLiteral("accountPage")));
        auto* state = m_root->findChild<QQuickItem*>(QStringLiteral("accountPage"))->property("accountState").value<AccountPageState*>();
        QVERIFY(state);
        fillSignUp(*state, QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        state->setTermsAccepted(true);
        awaitTask(state->submitFormTask());
        QVERIFY(state->signedIn());
        const QString uid = m_cloud->auth().currentUser()->uid;
        awaitTask(m_cloud->documents().add(QStringLiteral("world_chat_messages"),
                                           {{QStringLiteral("message"), QStringLiteral("new picture soon")},
                                            {QStringLiteral("gifUrl"), QString()},
                                            {QStringLiteral("userId"), uid},
                                            {QStringLiteral("username"), QStringLiteral("Ada Racer")},
                                            {QStringLiteral("timestamp"), cloud::FieldValue::serverTimestamp()}}));
        QTRY_VERIFY(item("dashboardPage", "chatAvatar"));
        QQuickItem* chatAvatar = item("dashboardPage", "chatAvatar");

        // Two pictures in turn at the same storage path: each shows at once on the profile and in
        // the chat row, under its own address.
        QStringList addresses;
        for (const auto& [file, colour] : {std::pair{red, QColor(Qt::red)}, std::pair{blue, QColor(Qt::blue)}}) {
            m_files.pick({file});
            awaitTask(state->pickImageTask());
            const QString address = state->profileAvatarUrl();
            QVERIFY(!addresses.contains(address));
            addresses << address;
            QCOMPARE(QUrl(address).adjusted(QUrl::RemoveQuery),
                     QUrl::fromLocalFile(m_cloud->backend().storageDir() + QStringLiteral("/avatars/") + uid + QStringLiteral(".jpg")));
            QTRY_VERIFY2(showsColour(profilePicture(), address, colour),
                         qPrintable(QStringLiteral("profile shows %1 from %2")
                                        .arg(QColor(pixelAtCentreOf(profilePicture())).name(),
                                             profilePicture()->property("source").toString())));
            QTRY_COMPARE(chatAvatar->property("source").toString(), address);
            QTRY_COMPARE(chatAvatar->property("status").toInt(), kImageReady);
        }
        saveScreenshot(QStringLiteral("account_avatar_changed.png"));

        // Back on the dashboard the account chip shows the second picture.
        Navigator::instance().pop();
        QTRY_COMPARE(Navigator::instance().depth(), 1);
        QQuickItem* chip = item("dashboardPage", "accountAvatar");
        QTRY_VERIFY2(showsColour(chip, addresses.last(), Qt::blue),
                     qPrintable(QStringLiteral("chip shows %1 from %2").arg(QColor(pixelAtCentreOf(chip)).name(), chip->property("source").toString())));
        // Round as every avatar: the chip's white shows at the corners of the picture's square.
        const QImage frame = m_window->grabWindow();
        for (const QPointF corner : {QPointF(1, 1), QPointF(chip->width() - 2, 1), QPointF(1, chip->height() - 2),
                                     QPointF(chip->width() - 2, chip->height() - 2)}) {
            const QRgb shown = frame.pixel(chip->mapToScene(corner).toPoint());
            QVERIFY2(near(shown, Qt::white), qPrintable(QColor(shown).name()));
        }
        saveScreenshot(QStringLiteral("dashboard_avatar_changed.png"));
    }
};

QTEST_MAIN(TestAccountAvatarChange)
#include "tst_account_avatar_change.moc"
