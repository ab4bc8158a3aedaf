// The share service the host registers: on Linux the text lands on the clipboard and the user is
// told so.

#include "host/registration_list.h"
#include "platform/registry/platform_registry.h"
#include "platform/share/share_service.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

using namespace gridhawk;

// Finds the share entry in the host's registration list, builds it against a window and a local
// owner object, and checks two things: the shared text replaces whatever was on the clipboard, and
// the returned notice is non-empty and mentions the clipboard.
class TestShareService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registeredShareServicePutsTextOnTheClipboard()
    {
        QQuickWindow window;
        QObject owner;
        QObject* made = nullptr;
        for (const auto& entry : host::registrationList()) {
            if (entry.name == QLatin1String(service::kShare)) {
                QVERIFY(entry.create);
                // The loop does not stop at the first match, so if several entries carry the share
                // name, the last one built is the one tested.
                made = entry.create(window, &owner);
            }
        }
        auto* share = qobject_cast<ShareService*>(made);
        QVERIFY(share);
        // Seeding a different text first means the comparison below can only pass if the share
        // call itself wrote the clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        const QString notice = share->shareText(QStringLiteral("Check out this paint: https://paints.example/1"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Check out this paint: https://paints.example/1"));
        QVERIFY(!notice.isEmpty());
        QVERIFY(notice.contains(QStringLiteral("clipboard")));
    }
};

QTEST_MAIN(TestShareService)
#include "tst_share_service.moc"
