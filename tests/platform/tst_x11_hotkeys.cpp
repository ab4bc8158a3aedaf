// System-wide hotkeys on a real X server (Xvfb): key grabs on the root window, key presses sent by
// xdotool through the XTEST extension, and a grab held by another client.

#include "platform/core/async.h"
#include "platform/files/file_selection.h"
#include "platform/hotkeys/x11_hotkey_service.h"
#include "tests/support/key_press_counter.h"
#include "tests/support/run_task.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>
#include <xcb/xcb.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
// Xlib's short macro names clash with Qt's.
#undef Bool
#undef True
#undef False
#undef None
#undef Status
#undef KeyPress
#undef KeyRelease

using namespace gridhawk;
using namespace gridhawk::testing;


class TestX11Hotkeys : public QObject {
    Q_OBJECT
private:
    // Detectable auto-repeat is a setting of each client of the server: this program's
    // connection, whose key events the service reads.
    static bool setDetectableAutoRepeat(bool on)
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !x11->display())
            return false;
        int supported = 0;
        const int now = XkbSetDetectableAutoRepeat(x11->display(), on ? 1 : 0, &supported);
        XSync(x11->display(), 0);
        return supported && (now != 0) == on;
    }

    // Sends keys as a user's keyboard would, e.g. "shift+z".
    static void type(const QString& keys)
    {
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}), 0);
    }


private Q_SLOTS:
    void initTestCase()
    {
        if (!X11HotkeyService::isSupported())
            QSKIP("needs an X11 display (the suite runs under Xvfb)");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs xdotool");
    }

    void logicalAndPhysicalKeysAreDelivered()
    {
        X11HotkeyService service;
        int shiftZ = 0;
        int shiftX = 0;
        const HotKey z = HotKey::logical(Qt::Key_Z, Qt::ShiftModifier);
        const HotKey x = HotKey::physical(Qt::Key_X, Qt::ShiftModifier);
        runTask(service.registerHotKey(z, [&] { ++shiftZ; }));
        runTask(service.registerHotKey(x, [&] { ++shiftX; }));
        QCOMPARE(service.registeredIdentifiers(), (QStringList{z.identifier, x.identifier}));

        type(QStringLiteral("shift+z"));
        QTRY_COMPARE(shiftZ, 1);
        type(QStringLiteral("shift+x"));
        QTRY_COMPARE(shiftX, 1);

        // Without its modifier the key is the user's, not ours. The X server delivers events in
        // order, so once the Shift+X typed after it has arrived, a Z would have arrived too.
        type(QStringLiteral("z"));
        type(QStringLiteral("shift+x"));
        QTRY_COMPARE(shiftX, 2);
        QCOMPARE(shiftZ, 1);
    }

    // A key held down is one press, however often the server repeats it: as release and press
    // pairs with one time stamp, or, with detectable auto-repeat, as presses alone. Once
    // released, the next press counts again.
    void aHeldKeyIsOnePress_data()
    {
        QTest::addColumn<bool>("detectable");
        QTest::newRow("repeats as release and press") << false;
        QTest::newRow("detectable auto-repeat: presses alone") << true;
    }
    void aHeldKeyIsOnePress()
    {
        QFETCH(bool, detectable);
        QVERIFY(setDetectableAutoRepeat(detectable));
        auto plainRepeat = qScopeGuard([] { setDetectableAutoRepeat(false); });
        X11HotkeyService service;
        int shiftZ = 0;
        int shiftX = 0;
        const HotKey z = HotKey::logical(Qt::Key_Z, Qt::ShiftModifier);
        runTask(service.registerHotKey(z, [&] { ++shiftZ; }));
        runTask(service.registerHotKey(HotKey::physical(Qt::Key_X, Qt::ShiftModifier), [&] { ++shiftX; }));
        KeyPressCounter counter(service.keyCodeFor(z));
        KeyPressCounter::switchAutoRepeat(true);

        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("shift+z")}), 0);
        auto release = qScopeGuard([] {
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("shift+z")});
        });
        // The server repeats the held key; wait until it has done so several times.
        QTRY_VERIFY_WITH_TIMEOUT(counter.presses >= 6, 15000);
        // Still held: the repeats came as the row says.
        QCOMPARE(counter.releases == 0, detectable);
        release.dismiss();
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("shift+z")}), 0);
        // Events arrive in order: once this Shift+X is in, every repeat of Z is too.
        type(QStringLiteral("shift+x"));
        QTRY_COMPARE(shiftX, 1);
        QCOMPARE(shiftZ, 1);

        type(QStringLiteral("shift+z"));
        QTRY_COMPARE(shiftZ, 2);
    }

    // Held down while its registration was removed, released unseen, and registered again: the
    // next press is a press, not the repeat of a key the service still takes as held.
    void aKeyReleasedWhileUnregisteredCountsAgain()
    {
        KeyPressCounter::switchAutoRepeat(false);
        auto repeatAgain = qScopeGuard([] { KeyPressCounter::switchAutoRepeat(true); });
        X11HotkeyService service;
        int first = 0;
        int second = 0;
        const HotKey z = HotKey::logical(Qt::Key_Z, Qt::ShiftModifier);
        runTask(service.registerHotKey(z, [&] { ++first; }));
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("shift+z")}), 0);
        auto release = qScopeGuard([] {
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("shift+z")});
        });
        QTRY_COMPARE(first, 1);
        runTask(service.unregister(z.identifier));
        // A key registered meanwhile marks when the release has come and gone unseen.
        int marker = 0;
        runTask(service.registerHotKey(HotKey::physical(Qt::Key_X, Qt::ShiftModifier), [&] { ++marker; }));
        release.dismiss();
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("shift+z")}), 0);
        type(QStringLiteral("shift+x"));
        QTRY_COMPARE(marker, 1);

        const HotKey again = HotKey::logical(Qt::Key_Z, Qt::ShiftModifier);
        runTask(service.registerHotKey(again, [&] { ++second; }));
        type(QStringLiteral("shift+z"));
        QTRY_COMPARE(second, 1);
        QCOMPARE(first, 1);
    }

    void lockKeysDoNotHideTheHotkey()
    {
        X11HotkeyService service;
        int presses = 0;
        runTask(service.registerHotKey(HotKey::logical(Qt::Key_Z, Qt::ShiftModifier), [&] { ++presses; }));
        {
            type(QStringLiteral("Num_Lock"));
            // Leaves the lock as it was even when a check below fails.
            auto restore = qScopeGuard([] { QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Num_Lock")}); });
            type(QStringLiteral("shift+z"));
            QTRY_COMPARE(presses, 1);
        }
        {
            type(QStringLiteral("Caps_Lock"));
            auto restore = qScopeGuard([] { QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Caps_Lock")}); });
            type(QStringLiteral("shift+z"));
            QTRY_COMPARE(presses, 2);
        }
    }

    void unregisteredKeysAreNoLongerDelivered()
    {
        X11HotkeyService service;
        int z = 0;
        int x = 0;
        const HotKey zKey = HotKey::logical(Qt::Key_Z, Qt::ShiftModifier);
        runTask(service.registerHotKey(zKey, [&] { ++z; }));
        runTask(service.registerHotKey(HotKey::physical(Qt::Key_X, Qt::ShiftModifier), [&] { ++x; }));

        runTask(service.unregister(zKey.identifier));
        QCOMPARE(service.registeredIdentifiers().size(), 1);
        type(QStringLiteral("shift+z"));
        type(QStringLiteral("shift+x"));
        QTRY_COMPARE(x, 1);
        QCOMPARE(z, 0);

        runTask(service.unregisterAll());
        QVERIFY(service.registeredIdentifiers().isEmpty());
        // A key registered afterwards marks when the released one would have arrived.
        int marker = 0;
        runTask(service.registerHotKey(HotKey::logical(Qt::Key_Q, Qt::ShiftModifier), [&] { ++marker; }));
        type(QStringLiteral("shift+x"));
        type(QStringLiteral("shift+q"));
        QTRY_COMPARE(marker, 1);
        QCOMPARE(x, 1);
        runTask(service.unregisterAll());

        // Released grabs can be taken by another program again.
        xcb_connection_t* other = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(other));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
        xcb_generic_error_t* error = xcb_request_check(
            other, xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_SHIFT, service.keyCodeFor(zKey),
                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        QVERIFY(!error);
        xcb_disconnect(other);
    }

    void keyHeldByAnotherProgramFailsTheRegistration()
    {
        X11HotkeyService service;
        // Another client of the same server grabs Shift+Q first.
        xcb_connection_t* other = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(other));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
        const HotKey q = HotKey::logical(Qt::Key_Q, Qt::ShiftModifier);
        const uint8_t code = service.keyCodeFor(q);
        QVERIFY(code != 0);
        free(xcb_request_check(other, xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_SHIFT, code,
                                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));

        int presses = 0;
        QVERIFY_THROWS_EXCEPTION(HotkeyError, runTask(service.registerHotKey(q, [&] { ++presses; })));
        QVERIFY(service.registeredIdentifiers().isEmpty());

        // None of its lock variants was left grabbed: once the other program lets go, the key
        // can be registered and works.
        xcb_disconnect(other);
        runTask(service.registerHotKey(q, [&] { ++presses; }));
        type(QStringLiteral("shift+q"));
        QTRY_COMPARE(presses, 1);
    }

    // A window of the program with a text field ("chatInput") that has the focus, and an item
    // that takes no text ("notText").
    static QQuickItem* showTextField(QQuickView& view)
    {
        auto* component = new QQmlComponent(view.engine(), &view);
        component->setData(R"(
import QtQuick
import QtQuick.Controls
Column {
    width: 300; height: 120
    TextField { objectName: "chatInput"; width: 300 }
    Rectangle { objectName: "notText"; width: 300; height: 40; activeFocusOnTab: true }
}
)", QUrl(QStringLiteral("qrc:/test/Field.qml")));
        auto* root = qobject_cast<QQuickItem*>(component->create());
        if (!root)
            return nullptr;
        view.setContent(QUrl(), component, root);
        view.show();
        view.requestActivate();
        if (!QTest::qWaitForWindowActive(&view))
            return nullptr;
        auto* field = root->findChild<QQuickItem*>(QStringLiteral("chatInput"));
        field->forceActiveFocus();
        return field->hasActiveFocus() ? root : nullptr;
    }

    // Held down in one of the program's text fields, Shift+Z repeats there as any held key does:
    // one "Z" for each press the server sends, and no push-to-talk.
    void heldKeyRepeatsInOwnTextField_data()
    {
        QTest::addColumn<bool>("detectable");
        QTest::newRow("repeats as release and press") << false;
        QTest::newRow("detectable auto-repeat: presses alone") << true;
    }
    void heldKeyRepeatsInOwnTextField()
    {
        QFETCH(bool, detectable);
        QVERIFY(setDetectableAutoRepeat(detectable));
        auto plainRepeat = qScopeGuard([] { setDetectableAutoRepeat(false); });
        X11HotkeyService service;
        int presses = 0;
        const HotKey z = HotKey::logical(Qt::Key_Z, Qt::ShiftModifier);
        runTask(service.registerHotKey(z, [&] { ++presses; }));
        QQuickView view;
        QQuickItem* root = showTextField(view);
        QVERIFY(root);
        auto* field = root->findChild<QQuickItem*>(QStringLiteral("chatInput"));
        KeyPressCounter counter(service.keyCodeFor(z));
        KeyPressCounter::switchAutoRepeat(true);

        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("shift+z")}), 0);
        auto release = qScopeGuard([] {
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("shift+z")});
        });
        QTRY_VERIFY_WITH_TIMEOUT(counter.presses >= 6, 15000);
        release.dismiss();
        // Z first: a repeat that the server sends between the two releases is then never one
        // without Shift (a lower-case "z" on a loaded machine).
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("z")}), 0);
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("shift")}), 0);
        // Events arrive in order: once this "a" is in, every repeat of Z is too.
        type(QStringLiteral("a"));
        QTRY_VERIFY(field->property("text").toString().endsWith(QLatin1Char('a')));
        QCOMPARE(field->property("text").toString(), QString(counter.presses, QLatin1Char('Z')) + QLatin1Char('a'));
        QCOMPARE(presses, 0);
        // Released, the key is the letter again, and elsewhere the hotkey.
        type(QStringLiteral("shift+z"));
        QTRY_VERIFY(field->property("text").toString().endsWith(QStringLiteral("aZ")));
        root->findChild<QQuickItem*>(QStringLiteral("notText"))->forceActiveFocus();
        type(QStringLiteral("shift+z"));
        QTRY_COMPARE(presses, 1);
    }

    // Typed into one of the program's own text fields, in its active window, the key is the
    // user's letter; everywhere else it stays the hotkey.
    void ownTextFieldTypesTheLetter()
    {
        X11HotkeyService service;
        int presses = 0;
        runTask(service.registerHotKey(HotKey::logical(Qt::Key_Z, Qt::ShiftModifier), [&] { ++presses; }));
        QQuickView view;
        QQuickItem* root = showTextField(view);
        QVERIFY(root);
        auto* field = root->findChild<QQuickItem*>(QStringLiteral("chatInput"));

        type(QStringLiteral("shift+z"));
        type(QStringLiteral("a"));
        QTRY_COMPARE(field->property("text").toString(), QStringLiteral("Za"));
        QCOMPARE(presses, 0);
        // Where the system keeps the key from the program's windows (Windows), the service types it.
        typeIntoFocusedField(HotKey::logical(Qt::Key_Z, Qt::ShiftModifier));
        QCOMPARE(field->property("text").toString(), QStringLiteral("ZaZ"));

        // The focus on something that takes no text: the hotkey.
        root->findChild<QQuickItem*>(QStringLiteral("notText"))->forceActiveFocus();
        type(QStringLiteral("shift+z"));
        QTRY_COMPARE(presses, 1);
        // The program's window not active (another program has the focus): the hotkey.
        field->forceActiveFocus();
        view.hide();
        QTRY_VERIFY(!view.isActive());
        type(QStringLiteral("shift+z"));
        QTRY_COMPARE(presses, 2);
        QCOMPARE(field->property("text").toString(), QStringLiteral("ZaZ"));
    }

    // The program's widgets file dialog is a text input of the program too: a path with capitals
    // typed into it comes out whole. While the user types, its path field offers the folder's
    // entries in a list of its own window, which then has the focus and holds the keyboard: the
    // keys come to that window, not through the system-wide grab, and the list hands them on.
    void fileDialogTypesTheLetter_data()
    {
        QTest::addColumn<bool>("capitalWhileListShows");
        QTest::newRow("path typed at once") << false;
        QTest::newRow("capital typed while the entries list shows") << true;
    }
    void fileDialogTypesTheLetter()
    {
        QFETCH(bool, capitalWhileListShows);
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        X11HotkeyService service;
        int presses = 0;
        runTask(service.registerHotKey(HotKey::logical(Qt::Key_Z, Qt::ShiftModifier), [&] { ++presses; }));
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pictures.tGBZFv")));
        const QString path = dir.filePath(QStringLiteral("pictures.tGBZFv/Zgear.jpg"));
        QFile picture(path);
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.close();

        QQuickWindow window;
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QtFileSelectionService files(&window);
        std::optional<FileSelectionResult> result;
        QSignalSpy opened(&files, &QtFileSelectionService::dialogOpened);
        auto pick = [](QtFileSelectionService& files, std::optional<FileSelectionResult>& result) -> QCoro::Task<> {
            auto task = files.pickFiles({QStringLiteral("Select Images"), {}, false});
            result = co_await std::move(task);
        };
        startDetached(pick(files, result), QStringLiteral("pick"));
        QTRY_COMPARE(opened.count(), 1);
        QFileDialog* dialog = files.openDialog();
        QVERIFY(dialog);
        dialog->setDirectory(dir.path());
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(field);
        QTRY_VERIFY(field->hasFocus());

        auto typeText = [](const QString& text) {
            QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text}), 0);
        };
        const qsizetype capital = path.indexOf(QStringLiteral("Z"));
        if (capitalWhileListShows) {
            typeText(path.left(capital));
            QTRY_COMPARE(field->text(), path.left(capital));
            QVERIFY(field->completer());
            QTRY_VERIFY(field->completer()->popup()->isVisible());
            QTRY_COMPARE(QGuiApplication::focusWindow(), field->completer()->popup()->windowHandle());
            typeText(path.mid(capital));
        } else {
            typeText(path);
        }
        QTRY_COMPARE(field->text(), path);
        QCOMPARE(presses, 0);
        type(QStringLiteral("Return"));
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->paths, QStringList{path});
        QCOMPARE(presses, 0);
    }

    void keysNoKeyboardMakesAreRefused()
    {
        X11HotkeyService service;
        QVERIFY_THROWS_EXCEPTION(HotkeyError,
                                 runTask(service.registerHotKey(HotKey::logical(Qt::Key_Launch0, {}), [] {})));
        const HotKey z = HotKey::logical(Qt::Key_Z, Qt::ShiftModifier);
        runTask(service.registerHotKey(z, [] {}));
        QVERIFY_THROWS_EXCEPTION(HotkeyError, runTask(service.registerHotKey(z, [] {})));
    }
};

QTEST_MAIN(TestX11Hotkeys)
#include "tst_x11_hotkeys.moc"
