// The app's lifecycle on a real window of a real X server (Xvfb): the navigator's window is
// minimised and restored the way a window manager does it (WM_STATE and the input focus, set by
// another client), with crew chief pages open.

#include "app/crew_chief/crew_chief_page_state.h"
#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/shell/app_lifecycle.h"
#include "app/shell/navigator.h"
#include "platform/window/x11_window_state.h"
#include "tests/support/console_capture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/memory_settings_store.h"
#include "tests/support/navigator_root_qml.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <xcb/xcb.h>

using namespace gridhawk;
using namespace gridhawk::testing;

namespace {

constexpr uint32_t kNormalState = 1;
constexpr uint32_t kIconicState = 3;

// Another client of the X server doing what a window manager does to the app's window.
class PlayedWindowManager {
public:
    PlayedWindowManager() : m_c(xcb_connect(nullptr, nullptr)) {}
    ~PlayedWindowManager() { xcb_disconnect(m_c); }
    bool ok() const { return !xcb_connection_has_error(m_c); }

    void minimise(xcb_window_t window)
    {
        // The manager takes the focus away, unmaps the window and marks it iconic.
        xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
        xcb_unmap_window(m_c, window);
        setWmState(window, kIconicState);
        xcb_flush(m_c);
    }
    void restore(xcb_window_t window)
    {
        xcb_map_window(m_c, window);
        setWmState(window, kNormalState);
        xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_flush(m_c);
    }
    // Another program gets the focus; the window stays on screen.
    void focusElsewhere()
    {
        xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
        xcb_flush(m_c);
    }
    void focus(xcb_window_t window)
    {
        xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_flush(m_c);
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
        free(reply);
        return a;
    }
    void setWmState(xcb_window_t window, uint32_t state)
    {
        const xcb_atom_t wmState = atom("WM_STATE");
        const uint32_t data[2] = {state, XCB_WINDOW_NONE};
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, wmState, wmState, 32, 2, data);
    }
    xcb_connection_t* m_c;
};

}  // namespace

class TestAppLifecycle : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (!x11::isAvailable())
            QSKIP("needs an X11 display (the suite runs under Xvfb)");
        registerAllQmlTypes();
    }

    void minimiseAndRestorePrintEachLineOnce()
    {
        ManualClock clock;
        setAppClock(&clock);
        MemorySettingsStore settings;
        setSettingsStore(&settings);
        auto reset = qScopeGuard([] {
            setSettingsStore(nullptr);
            setAppClock(nullptr);
        });

        // The navigator's window is the app's window.
        QQmlEngine engine;
        QQuickWindow window;
        window.resize(400, 300);
        QString error;
        std::unique_ptr<QQuickItem> root = makeNavigatorRoot(engine, window, &error);
        QVERIFY2(root, qPrintable(error));
        auto detach = qScopeGuard([] { Navigator::instance().attach(nullptr); });
        window.show();
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(AppLifecycle::instance().state(), AppLifecycle::State::Resumed);

        // The dashboard's hidden page, a visited page and one more: three open pages.
        std::vector<std::unique_ptr<CrewChiefPageState>> pages;
        for (int i = 0; i < 3; ++i) {
            pages.push_back(std::make_unique<CrewChiefPageState>());
            pages.back()->openPage();
        }
        PlayedWindowManager wm;
        QVERIFY(wm.ok());
        const auto id = xcb_window_t(window.winId());

        ConsoleCapture console;
        const QString background = QStringLiteral("⏸️ App moved to background. Crew Chief is still running.");
        const QString resumed = QStringLiteral("▶️ App resumed. Crew Chief continues.");
        wm.minimise(id);
        QTRY_COMPARE(window.visibility(), QWindow::Minimized);
        QTRY_COMPARE(AppLifecycle::instance().state(), AppLifecycle::State::Background);
        QCOMPARE(console.lines(), QStringList{background});

        wm.restore(id);
        QTRY_COMPARE(AppLifecycle::instance().state(), AppLifecycle::State::Resumed);
        QCOMPARE(console.lines(), (QStringList{background, resumed}));

        // Losing and regaining the focus on screen: inactive prints nothing, resumed once.
        wm.focusElsewhere();
        QTRY_COMPARE(AppLifecycle::instance().state(), AppLifecycle::State::Inactive);
        wm.focus(id);
        QTRY_COMPARE(AppLifecycle::instance().state(), AppLifecycle::State::Resumed);
        QCOMPARE(console.lines(), (QStringList{background, resumed, resumed}));

        // With every page closed the changes print nothing.
        for (auto& page : pages)
            page->closePage();
        console.clear();
        wm.minimise(id);
        QTRY_COMPARE(AppLifecycle::instance().state(), AppLifecycle::State::Background);
        wm.restore(id);
        QTRY_COMPARE(AppLifecycle::instance().state(), AppLifecycle::State::Resumed);
        QCOMPARE(console.lines(), QStringList());
        window.hide();
    }
};

QTEST_MAIN(TestAppLifecycle)
#include "tst_app_lifecycle.moc"
