// Renders the account page in its three faces (sign-up, sign-in, profile) and saves them to
// <build>/screenshots for a person to look at. The checks make sure each picture shows what it
// is named after.

#include "app/qml_registration.h"
#include "tests/account/account_test_fixture.h"
#include "tests/support/screen_checks.h"

#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

using namespace gridhawk;

class TestAccountScreenshots : public QObject {
    Q_OBJECT
private:
    QString m_dir;

    // True once no picture of the page is still loading.
    static bool imagesLoaded(QQuickView& view)
    {
        const QList<QQuickItem*> items = view.rootObject()->findChildren<QQuickItem*>();
        return std::none_of(items.cbegin(), items.cend(), [](QQuickItem* item) { return gridhawk::testing::pictureLoading(item); });
    }
    QImage render(QQuickView& view)
    {
        // The page's images decode on the event loop: wait for them, not for a fixed time.
        [&] { QTRY_VERIFY(imagesLoaded(view)); }();
        return view.grabWindow();
    }
    void save(const QImage& image, const QString& name)
    {
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QDir(m_dir).filePath(name)));
    }
    static bool hasManyColours(const QImage& image)
    {
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                colours.insert(image.pixel(x, y));
        return colours.size() > 50;
    }
    QString text(QQuickView& view, const char* objectName)
    {
        auto* item = view.rootObject()->findChild<QObject*>(QLatin1String(objectName));
        return item ? item->property("text").toString() : QString();
    }

    // An item of the visual tree by object name (what a Loader makes is no QObject child of the page).
    static QQuickItem* itemNamed(QQuickItem* root, const QString& name)
    {
        QList<QQuickItem*> pending{root};
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeFirst();
            if (item->objectName() == name)
                return item;
            pending.append(item->childItems());
        }
        return nullptr;
    }
    static QString itemText(QQuickView& view, const char* objectName)
    {
        QQuickItem* item = itemNamed(view.rootObject(), QLatin1String(objectName));
        return item ? item->property("text").toString() : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_dir = QStringLiteral(GRIDHAWK_BINARY_DIR "/screenshots");
        QDir().mkpath(m_dir);
        registerAllQmlTypes();
    }

    void signUpSignInAndProfile()
    {
        testing::AccountFixture fixture;
        fixture.config.set(QStringLiteral("site.supportEmail"), QStringLiteral("support@example.com"));
        QQuickView view;
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1280, 900);
        view.setSource(QUrl(QStringLiteral("qrc:/qml/account/AccountPage.qml")));
        QVERIFY2(view.status() == QQuickView::Ready, qPrintable(view.errors().isEmpty() ? QString() : view.errors().first().toString()));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto* state = view.rootObject()->property("accountState").value<AccountPageState*>();
        QVERIFY(state);

        QImage signUp = render(view);
        QCOMPARE(text(view, "titleLabel"), QStringLiteral("Gridhawk Sign Up 🔒 support@example.com"));
        QVERIFY(hasManyColours(signUp));
        save(signUp, QStringLiteral("account_sign_up.png"));

        // The names stop at 50 characters as users count them, typed or given, and show their
        // count as the other limited fields do. (Checked in this view: the page's helpers are
        // registered for the first QML engine only.)
        QCOMPARE(itemText(view, "firstNameFieldCounter"), QStringLiteral("0/50"));
        QVERIFY(!itemNamed(view.rootObject(), QStringLiteral("phoneFieldCounter"))->isVisible());  // no limit, no count
        // 49 letters and a flag are 50 characters (53 UTF-16 units); the letter after is cut.
        const QString fifty = QString(49, QLatin1Char('a')) + QStringLiteral("🇩🇪");
        state->firstNameField()->setText(fifty + QStringLiteral("b"));
        QCOMPARE(state->firstNameField()->text(), fifty);
        QCOMPARE(itemText(view, "firstNameFieldCounter"), QStringLiteral("50/50"));
        QQuickItem* lastName = itemNamed(view.rootObject(), QStringLiteral("lastNameFieldInput"));
        QVERIFY(lastName);
        view.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        lastName->forceActiveFocus();
        for (const QChar c : QString(48, QLatin1Char('R')) + QStringLiteral("acer"))
            QTest::keyClick(&view, c.toLatin1());
        QCOMPARE(state->lastNameField()->text(), QString(48, QLatin1Char('R')) + QStringLiteral("ac"));
        QCOMPARE(lastName->property("text").toString(), state->lastNameField()->text());
        QCOMPARE(itemText(view, "lastNameFieldCounter"), QStringLiteral("50/50"));
        save(render(view), QStringLiteral("account_sign_up_name_limits.png"));

        QCoro::waitFor(state->submitFormTask());
        QCOMPARE(state->emailField()->errorText(), QStringLiteral("Enter a valid email"));
        save(render(view), QStringLiteral("account_sign_up_errors.png"));

        QObject* terms = view.rootObject()->findChild<QObject*>(QStringLiteral("termsDialog"));
        QVERIFY(terms);
        QMetaObject::invokeMethod(terms, "open");
        QTRY_VERIFY(terms->property("opened").toBool());
        save(render(view), QStringLiteral("account_terms_dialog.png"));
        QMetaObject::invokeMethod(terms, "close");
        QTRY_VERIFY(!terms->property("visible").toBool());

        state->toggleMode();
        QImage signIn = render(view);
        QCOMPARE(text(view, "titleLabel"), QStringLiteral("Gridhawk Sign In 🔐 support@example.com"));
        QVERIFY(signIn != signUp);
        save(signIn, QStringLiteral("account_sign_in.png"));

        // The shared server's longest refusal of a sign-in, as the notification bar shows it.
        const QString wait = QStringLiteral("too-many-requests: too many failed sign-ins; try again in 1440 minutes, or reset the password by e-mail to sign in now");
        fixture.auth.signInRefusal = wait;
        state->emailField()->setText(QStringLiteral("ada@example.com"));
        state->passwordField()->setText(QStringLiteral("secret1"));
        QCoro::waitFor(state->submitFormTask());
        auto* bar = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("notificationBar"));
        QVERIFY(bar);
        QTRY_COMPARE(bar->property("text").toString(), QStringLiteral("❌ ") + wait);
        // A view has no overlay layer of its own: the bar goes where the program's window draws it.
        bar->setParentItem(view.contentItem());
        QTRY_VERIFY(bar->isVisible() && bar->width() > 0);
        save(render(view), QStringLiteral("account_sign_in_wait.png"));
        fixture.auth.signInRefusal.clear();

        const QString uid = fixture.addUser(QStringLiteral("ada@example.com"), QStringLiteral("secret1"), QStringLiteral("machine-a"));
        fixture.documents.documents[QStringLiteral("users/") + uid].insert(
            QStringLiteral("avatar"), QUrl::fromLocalFile(QStringLiteral(GRIDHAWK_SOURCE_DIR "/assets/avatar1.png")).toString());
        Q_EMIT fixture.auth.authStateChanged(fixture.auth.user);
        // The profile read answers on the event loop.
        QTRY_VERIFY(state->profileLoaded());
        QTRY_COMPARE(text(view, "titleLabel"), QStringLiteral("My Account 🏁🏇 support@example.com"));
        QImage profile = render(view);
        QCOMPARE(text(view, "profileName"), QStringLiteral("Ada Racer"));
        save(profile, QStringLiteral("account_profile.png"));

        QObject* confirm = view.rootObject()->findChild<QObject*>(QStringLiteral("deleteDialog"));
        QVERIFY(confirm);
        QMetaObject::invokeMethod(confirm, "open");
        QTRY_VERIFY(confirm->property("opened").toBool());
        save(render(view), QStringLiteral("account_delete_dialog.png"));
    }
};

QTEST_MAIN(TestAccountScreenshots)
#include "tst_account_screenshots.moc"
