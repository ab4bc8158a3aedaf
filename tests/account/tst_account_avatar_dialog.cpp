// The account page's camera badge on a real window with the real file-selection service: a click
// shows the file dialog (once a missing dialog module crashed the program here), and closing the
// dialog leaves the page as it was.

#include "app/qml_registration.h"
#include "platform/files/file_selection.h"
#include "platform/registry/platform_registry.h"
#include "tests/account/account_test_fixture.h"

#include <QFileDialog>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

using namespace gridhawk;

class TestAccountAvatarDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        registerAllQmlTypes();
        // The widgets dialog every desktop gets; a desktop's own one cannot be answered by a test.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    }

    void cameraBadgeShowsTheFileDialog()
    {
        testing::AccountFixture fixture;
        QQuickView view;
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1280, 900);
        QtFileSelectionService files(&view);
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kFileSelection), &files);
        view.setSource(QUrl(QStringLiteral("qrc:/qml/account/AccountPage.qml")));
        QVERIFY2(view.status() == QQuickView::Ready, qPrintable(view.errors().isEmpty() ? QString() : view.errors().first().toString()));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        auto* avatar = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("formAvatar"));
        QVERIFY(avatar);
        QTRY_VERIFY(avatar->isVisible() && avatar->width() > 0);
        // The camera badge at the lower right of the picture, clicked as a user clicks it.
        const QPointF badge = avatar->mapToScene(QPointF(avatar->width() - 10, avatar->height() - 10));
        QTest::mouseClick(&view, Qt::LeftButton, {}, badge.toPoint());
        QTRY_VERIFY(files.openDialog() != nullptr);
        QFileDialog* dialog = files.openDialog();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Choose a picture"));
        QTRY_VERIFY(dialog->isVisible());

        dialog->reject();
        QTRY_VERIFY(files.openDialog() == nullptr);
        QVERIFY(avatar->isVisible());
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kFileSelection), &fixture.files);
    }
};

QTEST_MAIN(TestAccountAvatarDialog)
#include "tst_account_avatar_dialog.moc"
